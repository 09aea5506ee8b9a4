// What a call costs as the log grows: a call finished with a 1 MB and with a
// 500 MB "Log.txt", each timed against its floor, one line appended to the
// same file and flushed. A call adds one line, so its cost should not grow
// with the log: the two sizes should cost about the same.
//
//   CallLogAppend_FinishCall/MB  the call window's log shown (LoadOrStart)
//                                and the call finished (FinishCall), through
//                                core alone, no window; the run's first
//                                showing, which reads the log once, is
//                                counted apart (first_showing_ms)
//   CallLogAppend_Floor/MB       open the log for appending, write one call's
//                                line, fsync, close
//
// Every timed append, the call's and the floor's, follows the same pause in
// which nothing is written (PauseBeforeAppend): a call ends seconds, mostly
// minutes, after the log was last written, and the fsync of an appended line
// costs more then than right after another one. On the virtual machine here
// it took 0.28 ms back to back, 0.41 ms after a pause of 3 ms, 0.45 ms after
// 20 ms and 0.55 ms after a second, whatever the pause was spent on
// (sleeping, computing, reading a large file) and whatever the file's size;
// its processor time grew as much (the floor's 0.12 ms to 0.29 ms), so cold
// caches count as well as the disk. Without the pause the floor ran its
// flushes back to back, while the first showing of each repetition of the
// 500 MB call (reading the log) was such a pause before its first call: the
// call seemed to grow with the log.
//
// bench/run.sh makes the two logs, <data>/append-1/Log.txt and
// <data>/append-500/Log.txt; each benchmark adds its lines to them.
//
// A log the load rule changes cannot be appended to: it is rewritten as it
// loads, streamed from the old file into the new one.
//
//   CallLogRewrite_FinishCall/MB  a call finished (FinishCall) with a log of
//                                 MB megabytes that ends in a lone carriage
//                                 return, as another program may leave it;
//                                 the showing before it, which reads the log
//                                 once, is counted apart (showing_ms), and so
//                                 is the memory the call takes beyond what the
//                                 process held before it (peak_growth_mb, the
//                                 peak resident size, reset before the call)
//   CallLogRewrite_CopyFloor/MB   the same log copied as cp copies it, then
//                                 flushed
//
// bench/run.sh makes <data>/rewrite-1024/Log.txt; each call first gets a lone
// carriage return added at its end (untimed), so that every call rewrites.
#include "bench/BenchSupport.h"
#include "support/FakeMessageBoxes.h"

#include "core/CallData.h"
#include "core/CallLog.h"
#include "core/FinishCall.h"
#include "core/RegionalSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tellaro::bench {

namespace {

using SteadyClock = std::chrono::steady_clock;

std::string AppendLogPath(const benchmark::State& state)
{
    return Folder("append-" + std::to_string(state.range(0))) + "Log.txt";
}

// A call's line, as long as the one FinishCall writes for the call below.
const std::string CallLine = "0123456789,Benchmark,20.000,15/12/26\r\n";

// Untimed, before every timed append: past the few milliseconds in which
// most of the flush's rise comes, short enough that a run stays quick.
constexpr std::chrono::milliseconds PauseBeforeAppend { 20 };

// False, with the benchmark skipped, when bench/run.sh made no log there.
bool LogIsThere(benchmark::State& state, const std::string& path)
{
    if (std::filesystem::exists(path))
        return true;
    state.SkipWithError(("no log at " + path + " (bench/run.sh makes it)").c_str());
    return false;
}

// A call as the dial request leaves it: not connected, 2 minutes 30 seconds
// at 6 with a minimum charge of 20, to be logged in the log at `path`.
TCallData BenchCall(const std::string& path)
{
    TCallData data;
    data.CurrentRate = 6;
    data.MinimumCharge = "20";
    data.LogNumber = "0123456789";
    data.CallName = "Benchmark";
    data.StartDate = "15/12/26";
    data.LogPath = path;
    data.Secs = 30;
    data.Mins = 2;
    return data;
}

void CallLogAppend_FinishCall(benchmark::State& state)
{
    const std::string path = AppendLogPath(state);
    if (!LogIsThere(state, path))
        return;
    const RegionalSettings regional;
    test::FakeMessageBoxes boxes;
    CallLog log;
    // The first showing of a run reads the log once, whatever Tellaro wrote
    // before; from then on a call costs its line. That read is reported on
    // its own, not as part of a call.
    const auto firstShowing = SteadyClock::now();
    log.LoadOrStart(path);
    state.counters["first_showing_ms"] = Seconds(SteadyClock::now() - firstShowing) * 1000;
    for (auto _ : state) {
        TCallData data = BenchCall(path);
        boxes.shown.clear();
        std::this_thread::sleep_for(PauseBeforeAppend);
        const auto start = SteadyClock::now();
        log.LoadOrStart(path);
        FinishCall(data, log, regional, boxes);
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
        if (boxes.shown.size() != 1 || !log.UnsavedCalls().empty()) {
            state.SkipWithError("the call was not logged");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void CallLogAppend_Floor(benchmark::State& state)
{
    const std::string path = AppendLogPath(state);
    for (auto _ : state) {
        std::this_thread::sleep_for(PauseBeforeAppend);
        const auto start = SteadyClock::now();
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const bool written = fd >= 0
            && ::write(fd, CallLine.data(), CallLine.size()) == static_cast<ssize_t>(CallLine.size())
            && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
        if (!written) {
            state.SkipWithError(("cannot append to " + path).c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

std::string RewriteLogPath(const benchmark::State& state)
{
    return Folder("rewrite-" + std::to_string(state.range(0))) + "Log.txt";
}

// A line of /proc/self/status in kilobytes ("VmHWM:", "VmRSS:"); 0 where the
// system does not tell it.
double StatusKilobytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0)
            return std::strtod(line.c_str() + name.size(), nullptr);
    return 0;
}

void CallLogRewrite_FinishCall(benchmark::State& state)
{
    const std::string path = RewriteLogPath(state);
    if (!LogIsThere(state, path))
        return;
    const RegionalSettings regional;
    test::FakeMessageBoxes boxes;
    CallLog log;
    double showing = 0;
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::app) << '\r';
        TCallData data = BenchCall(path);
        boxes.shown.clear();
        const auto shown = SteadyClock::now();
        log.LoadOrStart(path);
        showing = std::max(showing, Seconds(SteadyClock::now() - shown) * 1000);
        // The peak resident size starts again from the present one.
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = StatusKilobytes("VmRSS:");
        state.ResumeTiming();
        const auto start = SteadyClock::now();
        FinishCall(data, log, regional, boxes);
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
        growth = std::max(growth, (StatusKilobytes("VmHWM:") - before) / 1024);
        if (boxes.shown.size() != 1 || !log.UnsavedCalls().empty()) {
            state.SkipWithError("the call was not logged");
            break;
        }
    }
    state.counters["showing_ms"] = showing;
    state.counters["peak_growth_mb"] = growth;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void CallLogRewrite_CopyFloor(benchmark::State& state)
{
    const std::string path = RewriteLogPath(state);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        bytes = CopyAndSync(path, path + ".copy");
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
        std::filesystem::remove(path + ".copy");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(CallLogRewrite_FinishCall)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(CallLogRewrite_CopyFloor)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(CallLogAppend_FinishCall)
    ->Arg(1)
    ->Arg(500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(CallLogAppend_Floor)
    ->Arg(1)
    ->Arg(500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace tellaro::bench
