// The in-process benchmarks (big book, scrolling, long log, dial) with their
// floors, run by Google Benchmark. The windows are real but drawn off screen:
// QT_QPA_PLATFORM=offscreen is set unless the caller chose a platform.
//
//   tellaro_bench --data=DIR [Google Benchmark flags]
//
// bench/run.sh passes --benchmark_repetitions and
// --benchmark_enable_random_interleaving so that each figure and its floor
// alternate in one run.
#include "bench/BenchSupport.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tellaro::bench {

namespace {
std::string g_dataFolder;
}

const std::string& DataFolder()
{
    return g_dataFolder;
}

void SetDataFolder(const std::string& folder)
{
    g_dataFolder = folder;
    if (!g_dataFolder.empty() && g_dataFolder.back() != '/')
        g_dataFolder += '/';
}

std::string Folder(const std::string& name)
{
    return g_dataFolder + name + "/";
}

long long ReadSyscalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return -1;
}

} // namespace tellaro::bench

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0)
            tellaro::bench::SetDataFolder(argv[i] + 7);
        else
            args.push_back(argv[i]);
    }
    if (tellaro::bench::DataFolder().empty()) {
        std::fprintf(
            stderr, "usage: %s --data=DIR [benchmark flags]\n(bench/run.sh prepares DIR)\n", argv[0]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    app.setQuitOnLastWindowClosed(false);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
