#pragma once

#include "core/Errors.h"

#include <exception>
#include <iostream>
#include <string>

namespace tellaro::tools {

// A command line the tool cannot run: what is wrong, and the command it was
// for (empty when no command was recognised), so the hint names its --help.
struct UsageError
{
    std::string message;
    std::string command;
};

// Runs a tool's command and turns what it throws into the exit status
// `failed`, said on standard error as one sentence after the tool's name: a
// wrong command line with the usage and where to read more; a file that
// could not be opened or made with its name and the system's message (a
// failed read or write says the system's message alone); anything else by
// its message. Otherwise the command's own status.
template <class Command> int RunTool(const char* name, const char* usage, int failed, Command&& command)
{
    try {
        return command();
    } catch (const UsageError& e) {
        std::cerr << name << ": " << e.message << "\n";
        std::cerr << usage << "Try \"" << name << " " << (e.command.empty() ? "" : e.command + " ")
                  << "--help\" for more.\n";
    } catch (const FileError& e) {
        const std::string system = FileErrorMessage(e.Code());
        const std::string what = e.what();
        std::cerr << name << ": " << WithFullStop(what == system ? what : what + ": " + system) << "\n";
    } catch (const std::exception& e) {
        std::cerr << name << ": " << WithFullStop(e.what()) << "\n";
    }
    return failed;
}

} // namespace tellaro::tools
