#pragma once

// POSIX only (fork and exec through ChildProcess). On Windows it declares
// nothing; the tool tests are skipped there, with the reason.
#ifndef _WIN32

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tellaro::test {

// What a tool run left: its exit code (1000 + the signal when a signal
// ended it), standard output and standard error.
struct ToolRun
{
    int status = -1;
    std::string out;
    std::string err;
};

struct ToolOptions
{
    // Where the tool starts; a folder of no meaning to it unless given.
    std::filesystem::path folder = std::filesystem::temp_directory_path();
    // NAME=VALUE: the tool's whole environment, besides PATH; LC_ALL is C
    // unless given here.
    std::vector<std::string> environment;
    // Standard output goes to this file instead of ToolRun::out (/dev/full:
    // a full disk).
    std::string outFile;
    // The most address space the tool may take, in bytes (0: no limit), so
    // that a tool that reads without end fails its case at once instead of
    // taking the machine's memory.
    std::uint64_t addressSpaceLimit = 0;
};

// The one way the tests run a program as a user runs it: with only the
// environment given, its output and errors caught apart. The child ends
// after the usual time limit of a ChildProcess, so a hanging tool fails its
// case instead of the whole run.
inline ToolRun RunTool(
    const std::string& program, const std::vector<std::string>& args, ToolOptions options = {})
{
    TempFolder scratch;
    const std::string outPath = options.outFile.empty() ? scratch.File("out") : options.outFile;
    const std::string errPath = scratch.File("err");
    std::vector<std::string> environment = options.environment;
    if (std::none_of(environment.begin(), environment.end(),
            [](const std::string& e) { return e.starts_with("LC_ALL="); }))
        environment.push_back("LC_ALL=C");
    environment.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    ChildProcess child([&] {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::chdir(options.folder.c_str()) != 0)
            ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (options.addressSpaceLimit != 0) {
            const struct rlimit limit = { options.addressSpaceLimit, options.addressSpaceLimit };
            ::setrlimit(RLIMIT_AS, &limit);
        }
        std::string name = program;
        std::vector<std::string> copy = args;
        std::vector<char*> argv { name.data() };
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    });
    child.Wait();
    ToolRun run;
    run.status = child.ExitCode() >= 0 ? child.ExitCode() : 1000 + child.Signal();
    if (options.outFile.empty())
        run.out = scratch.Read("out");
    run.err = scratch.Read("err");
    return run;
}

} // namespace tellaro::test

#endif // _WIN32
