#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// What the program is asked to do by its arguments.
enum class ProgramCommand
{
    Start, // open the windows, with a phone link when one was given
    Help, // --help, -h: the usage on standard output
    Version, // --version: the version on standard output
    CheckLines, // --check-lines: the lines' readiness on standard output
    UsageError, // an unknown option, or a command with more after it
};

struct CommandLine
{
    ProgramCommand command = ProgramCommand::Start;
    // Start: the first argument, handed to the phone-link reading as it is
    // (a phone link, or whatever else the desktop passed); empty for none.
    std::string link;
    // UsageError: what is wrong.
    std::string error;
};

// Reads the arguments after the program's name. The first one decides: an
// option (it starts with '-') is one of the commands, which take nothing
// after them; anything else is the phone link of a start, and what follows
// it is left alone, as the desktop passes one link.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// The usage, the options and the environment variables, as --help prints it.
std::string UsageText();

// "Tellaro 0.1.0" and a line feed: the build's project version.
std::string VersionText();

// What standard error shows for a UsageError: the error, the usage's first
// lines and where to read more.
std::string UsageErrorText(const CommandLine& commandLine);

// The exit status of a wrong command line.
inline constexpr int UsageErrorStatus = 2;

// Writes text to standard output and flushes it; false when it could not be
// written (a full disk, a closed pipe), which standard error then says.
bool PrintOut(std::string_view text);

} // namespace tellaro
