// Starts a program and reports, on one line of standard output:
//   map_ms=<time from just before fork to the MapNotify of its first
//           top-level window, in milliseconds>
//   cpu_at_map_ms=<CPU time the program had used by then>
// and with --hold SECONDS, after waiting that long with the window up:
//   hwm_kb=<peak resident memory, VmHWM>
//   cpu_ms=<CPU time (all threads, from schedstat) spent between --settle
//           seconds after the map and the end of the hold>
//   cpu_ticks_ms=<the same from utime+stime of /proc/PID/stat, 10 ms steps>
// The program is then sent SIGTERM (SIGKILL if it lingers). Every wait is
// bounded; on a timeout or an early exit the line starts with "error=".
//
// The map is seen through the X server itself (SubstructureNotify on the
// root window, no polling), so the program being timed and its floor are
// measured the same way, and neither needs to cooperate.
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

long ReadHwmKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// utime + stime of all threads, in clock ticks.
long long ReadCpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Fields after the name start at 3 (state); utime is 14, stime 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// Time on the CPU of every live thread, in nanoseconds.
long long ReadCpuNs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return -1;
    long long total = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        long long ns = 0;
        if (schedstat >> ns)
            total += ns;
    }
    ::closedir(dir);
    return total;
}

void Stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

int Usage(const char* self)
{
    std::fprintf(stderr,
        "usage: %s [--hold SECONDS] [--settle SECONDS] [--timeout SECONDS] -- PROGRAM [ARGS...]\n", self);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    double hold = 0, settle = 0, timeout = 30;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (first + 1 >= argc)
            return Usage(argv[0]);
        if (arg == "--hold")
            hold = std::atof(argv[++first]);
        else if (arg == "--settle")
            settle = std::atof(argv[++first]);
        else if (arg == "--timeout")
            timeout = std::atof(argv[++first]);
        else
            return Usage(argv[0]);
    }
    if (first >= argc)
        return Usage(argv[0]);

    // A server busy with the clients of the previous run may refuse a
    // connection for a moment: try a few times.
    xcb_connection_t* x = nullptr;
    int connectError = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        x = xcb_connect(nullptr, nullptr);
        connectError = xcb_connection_has_error(x);
        if (connectError == 0)
            break;
        xcb_disconnect(x);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (connectError != 0) {
        std::printf("error=no X display (xcb error %d)\n", connectError);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* error = xcb_request_check(x, cookie)) {
        std::free(error);
        std::printf("error=cannot watch the root window\n");
        return 1;
    }
    const int xfd = xcb_get_file_descriptor(x);

    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::printf("error=fork failed\n");
        return 1;
    }
    if (pid == 0) {
        ::close(xfd);
        // The timer's standard output carries its result line alone: what the
        // program prints goes with the timer's errors.
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execv(argv[first], argv + first);
        std::_Exit(127);
    }

    // Wait for the first mapped top-level window that is not an override-
    // redirect popup.
    const Clock::time_point deadline
        = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    double mapMs = -1;
    while (mapMs < 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect && mapMs < 0)
                    mapMs = Ms(Clock::now() - start);
            }
            std::free(event);
        }
        if (mapMs >= 0)
            break;
        if (xcb_connection_has_error(x)) {
            std::printf("error=X connection lost\n");
            Stop(pid);
            return 1;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::printf("error=the program ended before mapping a window (status %d)\n", status);
            return 1;
        }
        const double left = Ms(deadline - Clock::now());
        if (left <= 0) {
            std::printf("error=no window within %.0f s\n", timeout);
            Stop(pid);
            return 1;
        }
        pollfd pfd { xfd, POLLIN, 0 };
        ::poll(&pfd, 1, static_cast<int>(left < 50 ? left + 1 : 50));
    }

    std::printf("map_ms=%.3f cpu_at_map_ms=%.3f", mapMs, ReadCpuNs(pid) / 1e6);
    if (hold > 0) {
        const Clock::time_point mapped = Clock::now();
        const auto at = [&](double seconds) {
            return mapped
                + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        };
        if (settle > 0 && settle < hold)
            std::this_thread::sleep_until(at(settle));
        const long long ns0 = ReadCpuNs(pid);
        const long long ticks0 = ReadCpuTicks(pid);
        const Clock::time_point t0 = Clock::now();
        std::this_thread::sleep_until(at(hold));
        const long long ns1 = ReadCpuNs(pid);
        const long long ticks1 = ReadCpuTicks(pid);
        const double wallMs = Ms(Clock::now() - t0);
        const long hwm = ReadHwmKb(pid);
        const long tick = ::sysconf(_SC_CLK_TCK);
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            std::printf("\nerror=the program ended during the hold\n");
            return 1;
        }
        std::printf(" hwm_kb=%ld cpu_ms=%.3f cpu_ticks_ms=%.1f wall_ms=%.1f", hwm, (ns1 - ns0) / 1e6,
            (ticks1 - ticks0) * 1000.0 / static_cast<double>(tick), wallMs);
    }
    std::printf("\n");
    std::fflush(stdout);
    Stop(pid);
    xcb_disconnect(x);
    return 0;
}
