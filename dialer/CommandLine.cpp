/*
 * Turns the program's arguments into a CommandLine and builds the texts that answer them. Reading
 * prints nothing and ends nothing: the result only names a command, with a link or an error beside
 * it. The text functions return whole strings that end in a line feed, and PrintOut writes what it
 * is given without adding one. No state is shared between the functions.
 */
#include "dialer/CommandLine.h"

#include "dialer/BaresipAddress.h"

#include <cstdio>

#ifndef TELLARO_VERSION
#error "TELLARO_VERSION names the project's version (dialer/CMakeLists.txt)"
#endif

namespace tellaro {

namespace {

// Both UsageText and UsageErrorText put their next text straight after this, so its last line feed
// must stay.
const char* const Usage = "usage: tellaro [tel:NUMBER | callto:NUMBER]\n"
                          "       tellaro --help | --version | --check-lines\n";

} // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    if (arguments.empty())
        return line;
    const std::string& first = arguments.front();
    // The empty test must come first, as front() on an empty string is undefined. An empty first
    // argument gives the same result as no arguments: Start with an empty link.
    if (first.empty() || first.front() != '-') {
        line.link = first;
        return line;
    }
    // Options match whole and by case: "--Help", "--version=1" or a lone "-" ends as an unknown
    // option.
    if (first == "--help" || first == "-h")
        line.command = ProgramCommand::Help;
    else if (first == "--version")
        line.command = ProgramCommand::Version;
    else if (first == "--check-lines")
        line.command = ProgramCommand::CheckLines;
    else {
        line.command = ProgramCommand::UsageError;
        line.error = "unknown option \"" + first + "\"";
        return line;
    }
    // Replaces the command chosen above: "--version x y" becomes a UsageError that quotes only
    // "x". An unknown option has already returned, so it keeps its own error.
    if (arguments.size() > 1) {
        line.command = ProgramCommand::UsageError;
        line.error = first + " takes nothing after it (\"" + arguments[1] + "\")";
    }
    return line;
}

std::string UsageText()
{
    // The platform's lines below are pieces of one literal, joined without an operator, so the
    // expression stays whole when they drop out.
    return std::string("Tellaro: a telephone dialler that works out what each call costs\n\n") + Usage
        + "\n"
          "  (nothing)         start Tellaro on the files of its program folder (the\n"
          "                    folder of the program file); another copy, also when\n"
          "                    one runs already\n"
          "  tel:NUMBER        show the number in the main window of the copy that runs\n"
          "  callto:NUMBER     on this program folder (or of a new one): the entry with\n"
          "                    that number, or a new record holding it. Nothing is\n"
          "                    dialled until Dial is pressed. A link that is neither is\n"
          "                    answered with a message.\n"
          "  --help, -h        print this text and end\n"
          "  --version         print the version and end\n"
          "  --check-lines     print, for each line of the port box (COM1 to COM4,\n"
          "                    \"Phone app\", \"SIP (baresip)\", the mobile modems), whether\n"
          "                    it is ready to dial and, when not, why; then end. Nothing\n"
          "                    is dialled, and no window opens.\n"
          "\n"
          "Environment:\n"
          "  "
        + BaresipAddress::Variable
        + "=HOST:PORT\n"
          "                    baresip's control port (default 127.0.0.1:4444); HOST is\n"
          "                    127.x.x.x, [::1] or localhost\n"
#ifndef _WIN32
          "  TELLARO_MODEMMANAGER_BUS=session\n"
          "                    look for ModemManager on the session bus instead of the\n"
          "                    system bus\n"
          "  DISPLAY, WAYLAND_DISPLAY\n"
          "                    the desktop the windows are shown on\n"
          "  XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS,\n"
          "  XDG_CURRENT_DESKTOP\n"
          "                    where the desktop's program for tel: links (\"Phone app\")\n"
          "                    is looked up, as xdg-mime does\n"
#endif
          "  QT_SCALE_FACTOR   Qt's scale of the windows, e.g. 2\n"
          "\n"
          "Exit status: 0 done; 1 --check-lines could not check a line (each says why),\n"
          "or the output could not be written; 2 the command line is wrong.\n";
}

std::string VersionText()
{
    return std::string("Tellaro ") + TELLARO_VERSION + "\n";
}

std::string UsageErrorText(const CommandLine& commandLine)
{
    return "tellaro: " + commandLine.error + "\n" + Usage + "Try \"tellaro --help\" for more.\n";
}

bool PrintOut(std::string_view text)
{
    // The result is kept, not returned at once, so that the flush runs even after a short write.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Buffered text may fail only when flushed, so a full count from fwrite proves little. The
    // stream's error flag stays set, so an earlier failed write to standard output also gives
    // false.
    if (std::fflush(stdout) == 0 && written && !std::ferror(stdout))
        return true;
    std::fputs("tellaro: The output could not be written.\n", stderr);
    return false;
}

} // namespace tellaro
