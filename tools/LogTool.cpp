// tellaro-log: totals, clean records and a chart from Tellaro's call log.
//
//   tellaro-log summary [--top N] [FOLDER|FILE]
//   tellaro-log export --csv|--json [FOLDER|FILE]
//   tellaro-log chart --svg FILE [FOLDER|FILE]
//
// The reading itself is CallLogReader's, the program's own rules; this file
// only takes the arguments and picks the output.
//
// Exit status: 0 done, 1 lines that could not be read were skipped, 2 the log
// cannot be read or the command is wrong.

#include "tools/CallLogSummary.h"
#include "tools/CallRecordWriter.h"
#include "tools/CostChart.h"
#include "tools/MachineRegion.h"
#include "tools/MappedFile.h"
#include "tools/PieceReader.h"

#include "core/AtomicFile.h"
#include "core/CallLogReader.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/ProgramFolder.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tellaro;
using namespace tellaro::logtool;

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
      "beside this tool, in the program folder.\n"
      "\n"
      "Options for reading it:\n"
      "  --decimal SEP          the costs' decimal separator, e.g. \",\" or \".\"\n"
      "  --date-format PATTERN  the dates' form in the program's pattern letters:\n"
      "                         d dd day, M MM month, MMM MMMM month name, yy yyyy\n"
      "                         year, quoted text and other characters as they are\n"
      "                         (\"/\" a slash); e.g. dd.MM.yy, M/d/yy, yyyy-MM-dd\n"
      "\n"
      "Without them, costs and dates are read in this machine's regional form,\n"
      "taken from the C library's locale (LC_ALL, LC_NUMERIC, LC_TIME, LANG): the\n"
      "decimal separator from localeconv(), the short date form from\n"
      "nl_langinfo(D_FMT). In the C or POSIX locale, or when the locale named is\n"
      "not installed, the program's own defaults: \".\" and \"m/d/yy\". A day or a\n"
      "month reads as one or two digits and a year as two or four (yy: 19yy from\n"
      "69 on, 20yy below). The program takes its form from the desktop's\n"
      "settings; when the two differ, give the options.\n";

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
               "the most expensive calls. Amounts have three decimals and the decimal\n"
               "separator the log was read with; dates are ISO dates (2024-03-15).\n\n"
               "  --top N   numbers and calls shown in the last two tables (default 10,\n"
               "            0 for all)\n\n";
    } else if (command == "export") {
        text = "usage: tellaro-log export --csv|--json [OPTIONS] [FOLDER|FILE]\n\n"
               "Writes one record per call to standard output: number, name, cost as a\n"
               "decimal with a point and three decimals, ISO date; texts in UTF-8.\n\n"
               "  --csv    CSV by RFC 4180: the heading Number,Name,Cost,Date, lines ending\n"
               "           in CR LF, fields with commas, quotes or line ends in quotes\n"
               "  --json   a JSON array of {\"number\", \"name\", \"cost\", \"date\"} objects\n\n";
    } else {
        text = "usage: tellaro-log chart --svg FILE [OPTIONS] [FOLDER|FILE]\n\n"
               "Draws the cost per month as a bar chart into FILE, an SVG picture any\n"
               "browser shows (\"-\" for standard output): one bar per month from the\n"
               "first call to the last, with its amount, the month and its calls below\n"
               "it, and a cost axis. Amounts in the machine's currency form.\n\n"
               "  --svg FILE   the picture to write (replaced whole, or left as it was\n"
               "               when it cannot be written)\n\n";
    }
    return text + ReadingHelp + ExitHelp;
}

struct UsageError
{
    std::string message;
    std::string command;
};

struct Options
{
    std::string command;
    bool help = false;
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

// The log file a FOLDER or FILE argument names; the program folder's log
// without one.
std::string LogPath(const std::optional<std::string>& target)
{
    if (!target)
        return ProgramFolder() + "Log.txt";
    std::error_code error;
    if (std::filesystem::is_directory(*target, error))
        return (std::filesystem::path(*target) / "Log.txt").string();
    return *target;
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

    const std::string path = LogPath(options.target);
    std::uint64_t skipped = 0;
    const auto unreadable = [&](const UnreadableLogLine& line) {
        ++skipped;
        std::cerr << Name << ": " << path << ":" << line.Line << ": skipped: " << line.Reason << "\n";
    };

    // The calls' texts are views into the log's bytes: they are kept to the
    // end. Read where they lie, mapped, never copied: the reader takes the
    // lines of the file's bytes as the call window loads them.
    MappedFile::ExitWhenCutShort(
        std::string(Name) + ": " + path + " was cut short while it was read.\n", ExitFailed);
    const MappedFile mapped(path);
    const std::string_view log = mapped.Bytes();
    // Read on every processor the machine has, the results as reading in
    // order gives them.
    const PieceReader pieces = PieceReader::ForThisMachine(reader);
    if (options.command == "summary") {
        CallLogSummary summary(log, options.top);
        summary.AddAll(pieces, unreadable);
        std::cout << summary.Text(regional.DecimalSeparator);
    } else if (options.command == "export") {
        CallRecordWriter writer(std::cout, *options.format);
        writer.AddAll(log, pieces, unreadable);
        writer.Finish();
    } else {
        CostChart chart;
        chart.AddAll(log, pieces, unreadable);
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
              << " could not be read and " << (skipped == 1 ? "was" : "were")
              << " skipped (read with the decimal separator \"" << regional.DecimalSeparator
              << "\" and the date form \"" << reader.DatePattern()
              << "\"; --decimal and --date-format set others)\n";
    return ExitSkipped;
}

} // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    try {
        return Run(ParseArguments(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const UsageError& e) {
        std::cerr << Name << ": " << e.message << "\n";
        std::cerr << Usage << "Try \"tellaro-log " << (e.command.empty() ? "" : e.command + " ")
                  << "--help\" for more.\n";
        return ExitFailed;
    } catch (const FileError& e) {
        // A failed read or write says only the system's message; opening and
        // creating name the file, and the system's message follows.
        const std::string system = FileErrorMessage(e.Code());
        const std::string what = e.what();
        std::cerr << Name << ": " << WithFullStop(what == system ? what : what + ": " + system) << "\n";
        return ExitFailed;
    } catch (const std::exception& e) {
        std::cerr << Name << ": " << WithFullStop(e.what()) << "\n";
        return ExitFailed;
    }
}
