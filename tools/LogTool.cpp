// tellaro-log: totals, clean records and a chart from Tellaro's call log or
// its journal.
//
//   tellaro-log summary [--top N] [--journal] [FOLDER|FILE]
//   tellaro-log export --csv|--json [--journal] [FOLDER|FILE]
//   tellaro-log chart --svg FILE [--journal] [FOLDER|FILE]
//
// The reading is the program's own (core's CallLogReader and JournalReader),
// the reports the report library's; this file only takes the arguments and
// picks the output.
//
// Exit status: 0 done, 1 lines that could not be read were skipped, 2 the log
// cannot be read or the command is wrong.

#include "tools/MachineRegion.h"
#include "tools/StandardOutput.h"
#include "tools/ToolMain.h"

#include "report/CallRecordWriter.h"
#include "report/CallSummary.h"
#include "report/CostChart.h"
#include "report/ReportCalls.h"

#include "core/AtomicFile.h"
#include "core/CallLog.h"
#include "core/CallLogReader.h"
#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/JournalFormat.h"
#include "core/ProgramFile.h"
#include "core/ProgramFolder.h"

#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tellaro;
using namespace tellaro::logtool;
using namespace tellaro::report;
using tools::UsageError;

constexpr int ExitDone = 0;
constexpr int ExitSkipped = 1;
constexpr int ExitFailed = 2;

const char* const Name = "tellaro-log";

const char* const Usage = "usage: tellaro-log summary [--top N] [OPTIONS] [FOLDER|FILE]\n"
                          "       tellaro-log export --csv|--json [OPTIONS] [FOLDER|FILE]\n"
                          "       tellaro-log chart --svg FILE [OPTIONS] [FOLDER|FILE]\n"
                          "       tellaro-log [COMMAND] --help\n";

const char* const ReadingHelp
    = "The log is \"Log.txt\" in FOLDER, or FILE itself; with neither, the \"Log.txt\"\n"
      "beside this tool, in the program folder. The journal \"calls.csv\" (every call\n"
      "with its time, length, line and outcome) is read instead with --journal, or\n"
      "when FILE is named \"calls.csv\".\n"
      "\n"
      "Options for reading it:\n"
      "  --journal              the journal \"calls.csv\" in FOLDER (or the program\n"
      "                         folder), or FILE as a journal\n"
      "  --decimal SEP          the costs' decimal separator, e.g. \",\" or \".\"\n"
      "  --date-format PATTERN  the dates' form in the program's pattern letters:\n"
      "                         d dd day, M MM month, MMM MMMM month name, yy yyyy\n"
      "                         year, quoted text and other characters as they are\n"
      "                         (\"/\" a slash); e.g. dd.MM.yy, M/d/yy, yyyy-MM-dd\n"
      "\n"
#ifdef _WIN32
      "Without them, costs and dates are read in this machine's regional form,\n"
      "taken from the user's regional settings of Windows: the decimal\n"
      "separator and the short date form. A day or a\n"
#else
      "Without them, costs and dates are read in this machine's regional form,\n"
      "taken from the C library's locale (LC_ALL, LC_NUMERIC, LC_TIME, LANG): the\n"
      "decimal separator from localeconv(), the short date form from\n"
      "nl_langinfo(D_FMT). In the C or POSIX locale, or when the locale named is\n"
      "not installed, the program's own defaults: \".\" and \"m/d/yy\". A day or a\n"
#endif
      "month reads as one or two digits and a year as two or four (yy: 19yy from\n"
      "69 on, 20yy below). The program takes its form from the desktop's\n"
      "settings; when the two differ, give the options. The journal's costs and\n"
      "times have one form everywhere: these options do not apply to it.\n";

const char* const ExitHelp = "\nExit status: 0 done; 1 lines that could not be read were skipped (each is\n"
                             "named on standard error, the results hold the other lines); 2 the log\n"
                             "cannot be read, the output cannot be written, or the command is wrong.\n";

std::string GeneralHelp()
{
    return std::string("tellaro-log: totals, clean records and a chart from Tellaro's call log\n\n") + Usage
        + "\nCommands:\n"
          "  summary   calls and cost per month, per number and overall; the most\n"
          "            expensive calls\n"
          "  export    one record per call as CSV (RFC 4180) or JSON\n"
          "  chart     a bar chart of the cost per month as an SVG picture\n"
          "\n"
        + ReadingHelp + ExitHelp;
}

std::string CommandHelp(const std::string& command)
{
    std::string text;
    if (command == "summary") {
        text = "usage: tellaro-log summary [--top N] [OPTIONS] [FOLDER|FILE]\n\n"
               "Prints, as aligned text: the number of calls, the total cost and the\n"
               "dates of the first and last call; calls and cost per month; per number,\n"
               "the calls, the cost and the name of its latest call, highest cost first;\n"
               "the most expensive calls; from a journal also the lengths (h:mm:ss) and\n"
               "the calls per line and per outcome. Amounts have three decimals and the\n"
               "decimal separator the log was read with; dates are ISO dates (2024-03-15).\n\n"
               "  --top N   numbers and calls shown in the last two tables (default 10,\n"
               "            0 for all)\n\n";
    } else if (command == "export") {
        text = "usage: tellaro-log export --csv|--json [OPTIONS] [FOLDER|FILE]\n\n"
               "Writes one record per call to standard output: number, name, cost as a\n"
               "decimal with a point and three decimals, ISO date; from a journal also\n"
               "the start, the length in seconds, the line and the outcome; texts in\n"
               "UTF-8.\n\n"
               "  --csv    CSV by RFC 4180: the heading Number,Name,Cost,Date (and\n"
               "           Start,Seconds,Line,Outcome), lines ending in CR LF, fields with\n"
               "           commas, quotes or line ends in quotes\n"
               "  --json   a JSON array of {\"number\", \"name\", \"cost\", \"date\"} objects\n"
               "           (and \"start\", \"seconds\", \"line\", \"outcome\")\n\n";
    } else {
        text = "usage: tellaro-log chart --svg FILE [OPTIONS] [FOLDER|FILE]\n\n"
               "Draws the cost per month as a bar chart into FILE, an SVG picture any\n"
               "browser shows (\"-\" for standard output): one bar per month from the\n"
               "first call to the last, with its amount, the month and its calls (and\n"
               "from a journal its length) below it, and a cost axis. Amounts in the\n"
               "machine's currency form.\n\n"
               "  --svg FILE   the picture to write (replaced whole, or left as it was\n"
               "               when it cannot be written)\n\n";
    }
    return text + ReadingHelp + ExitHelp;
}

struct Options
{
    std::string command;
    bool help = false;
    bool journal = false;
    std::optional<std::string> decimal;
    std::optional<std::string> dateFormat;
    std::size_t top = 10;
    std::optional<CallRecordWriter::Format> format;
    std::optional<std::string> svg;
    std::optional<std::string> target;
};

std::size_t ParseTop(const std::string& text, const std::string& command)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError { "--top wants a number of rows, not \"" + text + "\"", command };
    return static_cast<std::size_t>(std::stoul(text));
}

Options ParseArguments(const std::vector<std::string>& args)
{
    Options options;
    if (args.empty())
        throw UsageError { "no command given", {} };
    options.command = args[0];
    if (options.command == "--help" || options.command == "-h" || options.command == "help") {
        options.help = true;
        options.command = args.size() > 1 ? args[1] : std::string();
        if (!options.command.empty() && options.command != "summary" && options.command != "export"
            && options.command != "chart")
            throw UsageError { "unknown command \"" + options.command + "\"", {} };
        return options;
    }
    if (options.command != "summary" && options.command != "export" && options.command != "chart")
        throw UsageError { "unknown command \"" + options.command + "\"", {} };
    const std::string& command = options.command;

    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        const auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw UsageError { arg + " wants a value", command };
            return args[++i];
        };
        const auto only = [&](const char* forCommand) {
            if (command != forCommand)
                throw UsageError { arg + " belongs to \"" + forCommand + "\", not \"" + command + "\"",
                    command };
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--journal") {
            options.journal = true;
        } else if (arg == "--decimal") {
            options.decimal = value();
        } else if (arg == "--date-format") {
            options.dateFormat = value();
        } else if (arg == "--top") {
            only("summary");
            options.top = ParseTop(value(), command);
        } else if (arg == "--csv" || arg == "--json") {
            only("export");
            const auto format
                = arg == "--csv" ? CallRecordWriter::Format::Csv : CallRecordWriter::Format::Json;
            if (options.format && *options.format != format)
                throw UsageError { "give one of --csv and --json", command };
            options.format = format;
        } else if (arg == "--svg") {
            only("chart");
            options.svg = value();
        } else if (arg == "--") {
            for (++i; i < args.size(); ++i) {
                if (options.target)
                    throw UsageError { "one log at a time: \"" + args[i] + "\" is one too many", command };
                options.target = args[i];
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError { "unknown option \"" + args[i] + "\"", command };
        } else if (options.target) {
            throw UsageError { "one log at a time: \"" + arg + "\" is one too many", command };
        } else {
            options.target = arg;
        }
    }
    if (options.help)
        return options;
    if (command == "export" && !options.format)
        throw UsageError { "export wants --csv or --json", command };
    if (command == "chart" && !options.svg)
        throw UsageError { "chart wants --svg FILE", command };
    if (options.decimal && options.decimal->empty())
        throw UsageError { "--decimal wants a separator", command };
    if (options.decimal && options.decimal->find_first_of("0123456789-E") != std::string::npos)
        throw UsageError { "--decimal \"" + *options.decimal + "\" cannot separate decimals", command };
    return options;
}

// The file a FOLDER or FILE argument names: the log, or the journal; the
// program folder's without one.
std::string LogPath(const std::optional<std::string>& target, bool journal)
{
    const std::string name = journal ? JournalFileName : std::string(CallLog::FileName);
    if (!target)
        return ProgramFolder() + name;
    if (!IsFolder(*target))
        return *target;
    const char last = target->empty() ? '\0' : target->back();
    return last == '/' || last == PathSeparator ? *target + name : *target + PathSeparator + name;
}

int Run(const Options& options)
{
    RegionalSettings regional = ReadMachineRegionalSettings();
    if (options.help) {
        std::cout << (options.command.empty() ? GeneralHelp() : CommandHelp(options.command))
                  << "\nOn this machine now: the decimal separator \"" << regional.DecimalSeparator
                  << "\" and the date form \"" << CallLogReader(regional).DatePattern() << "\".\n";
        return ExitDone;
    }

    if (options.decimal)
        regional.DecimalSeparator = *options.decimal;
    if (options.dateFormat) {
        regional.ShortDatePattern = *options.dateFormat;
        regional.DateSeparator = "/";
    }
    const CallLogReader reader(regional);
    if (!reader.DatePatternComplete())
        throw UsageError { "the date form \"" + reader.DatePattern() + "\" needs a day, a month and a year",
            options.command };

    const std::string path = LogPath(options.target, options.journal);
    const CallFileKind kind
        = options.journal || NameOf(path) == JournalFileName ? CallFileKind::Journal : CallFileKind::Log;
    std::uint64_t skipped = 0;
    const auto unreadable = [&](const UnreadableLogLine& line) {
        ++skipped;
        std::cerr << Name << ": " << path << ":" << line.Line << ": skipped: " << line.Reason << "\n";
    };
    // The calls' texts are views into the file's bytes.
    const std::string bytes = ReadCallFile(path);
    const auto read = [&](const ReportCallSink& call) {
        try {
            ReadReportCalls(kind, bytes, reader, call, unreadable);
        } catch (const FileError&) {
            throw;
        } catch (const Error& e) {
            // A journal's first line that is no header.
            throw Error(path + ": " + e.what());
        }
    };
    if (options.command == "summary") {
        // A call takes at least 16 bytes of the file ("1,A,0.000,1/1/24"
        // and its line end): room for as many numbers as it can hold calls.
        CallSummary summary(options.top, bytes.size() / 16);
        read([&](const ReportCall& call) { summary.Add(call); });
        std::cout << summary.Text(regional.DecimalSeparator);
    } else if (options.command == "export") {
        CallRecordWriter writer(std::cout, *options.format, kind == CallFileKind::Journal);
        read([&](const ReportCall& call) { writer.Add(call); });
        writer.Finish();
    } else {
        CostChart chart;
        read([&](const ReportCall& call) { chart.Add(call); });
        const std::string svg = chart.Svg(regional);
        if (*options.svg == "-")
            std::cout << svg;
        else
            WriteFileAtomically(*options.svg, svg);
    }
    std::cout.flush();
    if (!std::cout)
        throw Error("The output could not be written");

    if (skipped == 0)
        return ExitDone;
    std::cerr << Name << ": " << skipped << (skipped == 1 ? " line" : " lines") << " of " << path
              << " could not be read and " << (skipped == 1 ? "was" : "were") << " skipped";
    if (kind == CallFileKind::Log)
        std::cerr << " (read with the decimal separator \"" << regional.DecimalSeparator
                  << "\" and the date form \"" << reader.DatePattern()
                  << "\"; --decimal and --date-format set others)";
    std::cerr << "\n";
    return ExitSkipped;
}

} // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    UseBinaryStandardOutput();
    return tools::RunTool(Name, Usage, ExitFailed,
        [&] { return Run(ParseArguments(std::vector<std::string>(argv + 1, argv + argc))); });
}
