// Stands in for a modem in the end-to-end tests: opens a pseudo-terminal,
// sets its port end raw as an administrator sets up a modem port, links it
// under the name given (the program folder's "COM3"), and appends every byte
// the program writes to it to a file, until it is terminated.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void Stop(int)
{
    g_stop = 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LINK OUTPUT\n", argv[0]);
        return 2;
    }
    int modem = -1;
    int port = -1;
    char name[256] = {};
    if (::openpty(&modem, &port, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    termios settings {};
    ::tcgetattr(port, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(port, TCSANOW, &settings);
    ::unlink(argv[1]);
    if (::symlink(name, argv[1]) != 0) {
        std::perror("symlink");
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror("fopen");
        return 1;
    }
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    std::printf("%s\n", name);
    std::fflush(stdout);
    while (!g_stop) {
        pollfd pfd {modem, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(modem, buffer, sizeof buffer);
        if (n > 0) {
            std::fwrite(buffer, 1, static_cast<size_t>(n), out);
            std::fflush(out);
        }
    }
    std::fclose(out);
    ::unlink(argv[1]);
    return 0;
}
