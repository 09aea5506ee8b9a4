// tellaro-tariff: check a tariff file, price a call with it, make one from a
// provider's rate deck.
//
//   tellaro-tariff check FILE
//   tellaro-tariff price FILE NUMBER START SECONDS [--weekend] [--mobile]
//   tellaro-tariff import DECK.csv [--unit currency|hundredths]
//   tellaro-tariff reprice [--folder DIR] [--csv] TARIFF...
//
// The reading, the checks and the pricing are the program's own (core's
// TariffReader and Tariff); this file takes the arguments and prints.
//
// Exit status: 0 done; 1 lines of a deck or of the journal were skipped; 2 a
// broken file, a deck or journal that cannot be used, or wrong use.

#include "tools/JournalReprice.h"
#include "tools/RateDeckImport.h"
#include "tools/TariffPriceReport.h"
#include "tools/ToolMain.h"

#include "core/Calendar.h"
#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "core/JournalFormat.h"
#include "core/LocalTime.h"
#include "core/ProgramFolder.h"
#include "core/SystemTimeZone.h"
#include "core/TariffError.h"
#include "core/TariffReader.h"

#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tellaro;
using tools::UsageError;

constexpr int ExitDone = 0;
constexpr int ExitSkipped = 1;
constexpr int ExitFailed = 2;

// Stands before the messages on standard error and is also handed to RunTool.
const char* const Name = "tellaro-tariff";

const char* const Usage = "usage: tellaro-tariff check FILE\n"
                          "       tellaro-tariff price FILE NUMBER START SECONDS [--weekend] [--mobile]\n"
                          "       tellaro-tariff import DECK.csv [--unit currency|hundredths]\n"
                          "       tellaro-tariff reprice [--folder DIR] [--csv] TARIFF...\n"
                          "       tellaro-tariff [COMMAND] --help\n";

const char* const ExitHelp = "\nExit status: 0 done; 1 lines of a deck or of the journal were skipped (each\n"
                             "is named on standard error); 2 a broken tariff, a deck or a journal that\n"
                             "cannot be used, or a wrong command.\n";

std::string GeneralHelp()
{
    // The first piece has to be a std::string: Usage is a pointer, and two pointers cannot be
    // joined with +.
    return std::string("tellaro-tariff: check, try and make Tellaro's tariff files\n\n") + Usage
        + "\nCommands:\n"
          "  check    read a tariff file as the program does and name every error\n"
          "  price    what a call costs under a tariff file, and how it came to that\n"
          "  import   a tariff file from a provider's rate deck (CSV)\n"
          "  reprice  what the calls of the journal would have cost under other tariffs\n"
          "\n"
          "The program prices the calls of the normal line with \"rates.tariff\" and\n"
          "those of the carrier with \"rates2.tariff\", in the program folder; without\n"
          "one, the five-line \"rates.dat\" or \"rates2.dat\" prices them as before.\n"
        + ExitHelp;
}

// The text for "import" is what remains when no other name matches. ParseArguments lets through
// only the names IsCommand knows, so a command added there needs a branch here, or its help would
// be that of "import".
std::string CommandHelp(const std::string& command)
{
    if (command == "check")
        return "usage: tellaro-tariff check FILE\n\n"
               "Reads FILE as the program reads \"rates.tariff\" and \"rates2.tariff\" and\n"
               "makes every check the program makes: prints each error as FILE:LINE: what\n"
               "is wrong (FILE: for the file as a whole) and ends with 2, or, when there is\n"
               "none, one line with the counts of zones, prefixes, rows and holiday rules.\n"
            + std::string(ExitHelp);
    if (command == "price")
        return "usage: tellaro-tariff price FILE NUMBER START SECONDS [--weekend] [--mobile]\n\n"
               "Prices a call to NUMBER (as the phone book holds it, without the carrier\n"
               "prefix) answered at START, a local time YYYY-MM-DDTHH:MM:SS in this\n"
               "machine's time zone (TZ), that lasted SECONDS. A time the clocks pass twice\n"
               "is the first; a time they skip is read as the clock before the change\n"
               "would have shown it.\n\n"
               "The first line is the cost in currency units with three decimals, as the\n"
               "call log writes it; then the zone, the blocks, the blocks grouped by the\n"
               "row that priced them (from, to, the row's line, its rate, the blocks, their\n"
               "seconds and amount), the fee, the minimum when it applied, and the\n"
               "rounding. Amounts after the first line are in the tariff's unit.\n\n"
               "  --weekend   every block as on a Saturday, as the Weekend box prices\n"
               "  --mobile    the zone \"mobile\", as the Mobile box prices\n"
            + std::string(ExitHelp);
    if (command == "reprice")
        return "usage: tellaro-tariff reprice [--folder DIR] [--csv] TARIFF...\n\n"
               "Prices every answered call of the journal \"calls.csv\" again under each\n"
               "TARIFF file, as the program prices a call when it ends: the zone from the\n"
               "call's number, the moment from its start (the instant its UTC offset names;\n"
               "the bands by this machine's time zone, TZ), the length from its seconds. The\n"
               "Weekend and Mobile boxes, which the journal does not keep, do not apply.\n\n"
               "Prints, per month of the calls' starts and in total, the answered calls, the\n"
               "cost the journal recorded and the cost under each tariff, the cheapest of\n"
               "each row marked with \"*\". Costs have three decimals, four when a tariff\n"
               "rounds to four. A line of the journal that cannot be read, and a call a\n"
               "tariff cannot price, is named on standard error with its line and left out\n"
               "of every total.\n\n"
               "  --folder DIR   the journal of the program folder DIR (default: the folder\n"
               "                 of this tool, the program folder)\n"
               "  --csv          one row per call instead: Start,Name,Number,Seconds,\n"
               "                 Recorded, a column per tariff, Cheapest\n"
            + std::string(ExitHelp);
    return "usage: tellaro-tariff import DECK.csv [--unit currency|hundredths]\n\n"
           "Writes a tariff file on standard output from a provider's rate deck: CSV\n"
           "with a header row, separated by commas or semicolons, its columns found by\n"
           "name in any case:\n"
           "  prefix        prefix, prefixes, code, dial code\n"
           "  destination   destination, description, name\n"
           "  rate          rate, price, per minute, cost (per minute), price / min\n"
           "  blocks        increment(s), billing or interval as A/B (or N for N/N);\n"
           "                first and next increment; or minimum duration and increment\n"
           "  fee           connection, connect fee, setup fee, surcharge\n"
           "Each destination becomes a zone with one row for every day and hour. A\n"
           "prefix such as 44 or +44 is written +44 and 0044, as international numbers\n"
           "are dialled; one that starts with 0 as it is. Lines that cannot be read are\n"
           "named on standard error and skipped.\n\n"
           "  --unit U   the unit of the deck's amounts, currency (the default) or\n"
           "             hundredths\n"
        + std::string(ExitHelp);
}

// The arguments of a command without its options; the options set.
struct Arguments
{
    // Empty only when help was asked for without naming a command.
    std::string command;
    bool help = false;
    // In the order given. Unless help is set, their number has been checked against the command,
    // so the commands index them without a test.
    std::vector<std::string> operands;
    bool weekend = false;
    bool mobile = false;
    // Unset when the option was not given; Import then takes currency.
    std::optional<TariffUnit> unit;
    // Unset means the folder of the program. When set it is not empty, which Reprice relies on.
    std::optional<std::string> folder;
    bool csv = false;
};

// The one list of commands ParseArguments checks against. Run and CommandHelp have their own
// branches for these names and must be kept in step with it.
bool IsCommand(const std::string& command)
{
    return command == "check" || command == "price" || command == "import" || command == "reprice";
}

// Goes through the words in three steps: the command, then options and operands in whatever order
// they come, then the checks on the whole. Wrong use is thrown as a UsageError with the message
// and the command it concerns, left empty when no valid command is known yet. No file is opened
// here, so a wrong command line has no effect beyond its message.
Arguments ParseArguments(const std::vector<std::string>& args)
{
    Arguments parsed;
    if (args.empty())
        throw UsageError { "no command given", {} };
    parsed.command = args[0];
    // The help word may be followed by a command: "help price" asks for the text of "price". Words
    // after that are not looked at.
    if (parsed.command == "--help" || parsed.command == "-h" || parsed.command == "help") {
        parsed.help = true;
        parsed.command = args.size() > 1 ? args[1] : std::string();
        if (!parsed.command.empty() && !IsCommand(parsed.command))
            throw UsageError { "unknown command \"" + parsed.command + "\"", {} };
        return parsed;
    }
    const std::string& command = parsed.command;
    if (!IsCommand(command))
        throw UsageError { "unknown command \"" + command + "\"", {} };
    bool operandsOnly = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Refuses an option given to a command it does not belong to, and names both in the
        // message. It is called before the option's value is read, so the wrong command is
        // reported first.
        const auto only = [&](const char* forCommand) {
            if (command != forCommand)
                throw UsageError { arg + " belongs to \"" + forCommand + "\", not \"" + command + "\"",
                    command };
        };
        // A lone "-" and an empty argument are operands. After "--" everything is, so a file named
        // "--csv" can still be given. The test for empty has to precede the look at the first
        // character.
        if (operandsOnly || arg == "-" || arg.empty() || arg[0] != '-') {
            parsed.operands.push_back(arg);
        } else if (arg == "--") {
            operandsOnly = true;
        } else if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (arg == "--weekend") {
            only("price");
            parsed.weekend = true;
        } else if (arg == "--mobile") {
            only("price");
            parsed.mobile = true;
        } else if (arg == "--csv") {
            only("reprice");
            parsed.csv = true;
        } else if (arg == "--folder" || arg.starts_with("--folder=")) {
            only("reprice");
            // The value may be the next argument or follow '='. As a separate argument it is taken
            // whatever it looks like: "--folder --csv" names a folder called "--csv". The
            // increment keeps the loop from reading it a second time.
            if (arg == "--folder") {
                if (i + 1 >= args.size())
                    throw UsageError { "--folder wants a folder", command };
                parsed.folder = args[++i];
            } else {
                // Nine is the length of "--folder=".
                parsed.folder = arg.substr(9);
            }
            // Covers both ways of writing the option. Reprice looks at the last character of the
            // folder and needs at least one.
            if (parsed.folder->empty())
                throw UsageError { "--folder wants a folder", command };
        } else if (arg == "--unit" || arg.starts_with("--unit=")) {
            only("import");
            std::string value;
            if (arg == "--unit") {
                if (i + 1 >= args.size())
                    throw UsageError { "--unit wants currency or hundredths", command };
                value = args[++i];
            } else {
                // Seven is the length of "--unit=".
                value = arg.substr(7);
            }
            // An empty value, as in "--unit=", is refused by the last branch. If the option is
            // repeated, the last one holds.
            if (value == "currency")
                parsed.unit = TariffUnit::Currency;
            else if (value == "hundredths")
                parsed.unit = TariffUnit::Hundredths;
            else
                throw UsageError { "--unit wants currency or hundredths, not \"" + value + "\"", command };
        } else {
            throw UsageError { "unknown option \"" + arg + "\"", command };
        }
    }
    // Comes before the count of operands, so "price --help" needs no file. An unknown option is
    // still refused, because the loop above has read every argument by then.
    if (parsed.help)
        return parsed;
    if (command == "reprice") {
        if (parsed.operands.empty())
            throw UsageError { "\"reprice\" takes one or more tariff files", command };
        return parsed;
    }
    // Too many operands are refused just like too few. "reprice" has returned already, as it takes
    // one or more.
    const std::size_t wanted = command == "price" ? 4 : 1;
    if (parsed.operands.size() != wanted) {
        // Stays null for "price", whose message lists four operands and not one thing.
        const char* what = command == "check" ? "a tariff file"
            : command == "import"             ? "a rate deck"
                                              : nullptr;
        throw UsageError { what != nullptr ? std::string("\"") + command + "\" takes " + what
                                           : "\"price\" takes FILE NUMBER START SECONDS",
            command };
    }
    if (parsed.weekend && parsed.mobile)
        throw UsageError { "--weekend and --mobile cannot be given together, as the two boxes cannot be set "
                           "together",
            command };
    return parsed;
}

// START: YYYY-MM-DDTHH:MM:SS, a date of the years a tariff prices.
std::optional<LocalDateTime> ReadStart(const std::string& text)
{
    // The length is tested first, which makes every fixed position used here and below valid.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':'
        || text[16] != ':')
        return std::nullopt;
    // Only digits count, so a sign or a blank inside a number gives -1. That is below the lowest
    // year, hour, minute and second allowed; a month or day of -1 is left to IsValidDate.
    const auto number = [&](std::size_t at, std::size_t digits) -> int {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    LocalDateTime t;
    t.Year = number(0, 4);
    t.Month = number(5, 2);
    t.Day = number(8, 2);
    t.Hour = number(11, 2);
    t.Minute = number(14, 2);
    t.Second = number(17, 2);
    // The digits alone would allow 24:00:00 or a second of 60; both are refused here.
    if (t.Year < FirstCalendarYear || t.Year > LastCalendarYear || !IsValidDate(t.Year, t.Month, t.Day)
        || t.Hour < 0 || t.Hour > 23 || t.Minute < 0 || t.Minute > 59 || t.Second < 0 || t.Second > 59)
        return std::nullopt;
    return t;
}

// Prints a reading's errors as FILE:LINE: message.
void PrintErrors(std::ostream& out, const std::string& file, const TariffReading& reading)
{
    for (const TariffLoadError& error : reading.Errors) {
        // Written piece by piece, not ":" + a temporary: GCC 12 at -O3 takes
        // that insert for an overlapping copy (-Wrestrict), wrongly.
        out << file;
        if (error.Line != 0)
            out << ":" << error.Line;
        out << ": " << error.Text << "\n";
    }
    // The reading lists only some of the errors when there are many; this gives the count of the
    // rest.
    if (reading.MoreErrors != 0)
        out << file << ": " << reading.MoreErrors << " more "
            << (reading.MoreErrors == 1 ? "error" : "errors") << "\n";
}

std::string Count(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

int Check(const std::string& file)
{
    const TariffReading reading = TariffReader::ReadFile(file, NameOf(file));
    // The errors are what this command is asked for, so they go to standard output. Price and
    // Reprice print them to standard error, where they do not mix with a result.
    if (!reading.Loaded) {
        PrintErrors(std::cout, file, reading);
        return ExitFailed;
    }
    const Tariff& tariff = *reading.Loaded;
    std::cout << file << ": " << Count(tariff.Zones().size(), "zone", "zones") << ", "
              << Count(tariff.PrefixCount(), "prefix", "prefixes") << ", "
              << Count(tariff.Rows().size(), "row", "rows") << ", "
              << Count(tariff.Holidays().size(), "holiday rule", "holiday rules") << "\n";
    return ExitDone;
}

// START and SECONDS are checked before the tariff is read, so wrong use is reported as such even
// when the file is broken too.
int Price(const Arguments& args)
{
    const std::string& file = args.operands[0];
    const std::string& number = args.operands[1];
    const auto start = ReadStart(args.operands[2]);
    if (!start)
        throw UsageError { "START is a local time YYYY-MM-DDTHH:MM:SS of the years 1583 to 4099, not \""
                + args.operands[2] + "\"",
            "price" };
    const std::string& secondsText = args.operands[3];
    // The order of the tests matters: std::stoll would throw on an empty text or one without
    // digits, and ten digits at most are certain to fit in 64 bits. Only then is the value
    // compared with the longest call.
    if (secondsText.empty() || secondsText.size() > 10
        || secondsText.find_first_not_of("0123456789") != std::string::npos
        || std::stoll(secondsText) > Tariff::LongestCall)
        throw UsageError { "SECONDS is a whole number of seconds from 0 to "
                + std::to_string(Tariff::LongestCall) + ", not \"" + secondsText + "\"",
            "price" };
    const TariffReading reading = TariffReader::ReadFile(file, NameOf(file));
    if (!reading.Loaded) {
        PrintErrors(std::cerr, file, reading);
        return ExitFailed;
    }
    const SystemTimeZone zone;
    // ParseArguments has refused both boxes together, so at most one of them is set.
    TariffBoxes boxes;
    boxes.Weekend = args.weekend;
    boxes.Mobile = args.mobile;
    // START has no offset: the zone's rules say which instant it names.
    const std::int64_t answered = InstantOfLocalTime(zone, LocalSeconds(*start));
    const TariffPrice price = reading.Loaded->Price(number, answered, std::stoll(secondsText), boxes, zone);
    std::cout << tarifftool::PriceReport(price, zone);
    return ExitDone;
}

// Messages about skipped lines go to standard error, so standard output can be sent to a file and
// holds nothing but the tariff.
int Import(const Arguments& args)
{
    const std::string& deck = args.operands[0];
    const std::string csv = ReadWholeFile(deck, deck);
    const tarifftool::RateDeckImport import(csv, NameOf(deck), args.unit.value_or(TariffUnit::Currency));
    for (const auto& skipped : import.SkippedLines())
        std::cerr << Name << ": " << deck << ":" << skipped.line << ": skipped: " << skipped.reason << "\n";
    if (import.ZoneCount() == 0) {
        // A tariff without zones would not load: none is written.
        std::cerr << Name << ": no line of " << deck << " holds a prefix and a rate that could be read\n";
        return ExitFailed;
    }
    std::cout << import.Tariff();
    // A deck read in part still gives its tariff; the status is what tells a script that lines are
    // missing from it.
    return import.SkippedLines().empty() ? ExitDone : ExitSkipped;
}

int Reprice(const Arguments& args)
{
    // Every tariff is read before the journal is opened, and the first broken one ends the
    // command. No table is ever printed with a tariff left out.
    std::vector<TariffReading> readings;
    for (const std::string& file : args.operands) {
        readings.push_back(TariffReader::ReadFile(file, NameOf(file)));
        if (!readings.back().Loaded) {
            PrintErrors(std::cerr, file, readings.back());
            return ExitFailed;
        }
    }
    // Filled in a second loop on purpose: each entry points into readings, and a push_back there
    // could move the elements and leave the pointers hanging. From here on readings must not
    // change, and it has to outlive reprice.
    std::vector<tarifftool::JournalReprice::Priced> tariffs;
    for (std::size_t i = 0; i < readings.size(); ++i)
        tariffs.push_back({ args.operands[i], &*readings[i].Loaded });
    // No separator is added between folder and name here; only a folder given by option gets one
    // below.
    std::string path = ProgramFolder() + JournalFileName;
    if (args.folder) {
        path = *args.folder;
        // "data" becomes "data/", while a folder that already ends in either slash is left as it
        // is.
        if (path.back() != '/' && path.back() != '\\')
            path += '/';
        path += JournalFileName;
    }
    const HeldFile journal = HeldFile::Open(path);
    // A folder or a device under that name is refused before any reading starts.
    if (!journal.IsRegular())
        throw Error("Cannot open file " + path + ": it is not a regular file");
    const std::string bytes = journal.ReadAll();
    const SystemTimeZone zone;
    tarifftool::JournalReprice reprice(std::move(tariffs), zone);
    try {
        // A problem with a single line is printed as soon as it is found and the reading goes on.
        // What stops the reading altogether arrives as an exception.
        reprice.Read(
            bytes, path, [](const std::string& problem) { std::cerr << Name << ": " << problem << "\n"; });
    } catch (const FileError&) {
        // A FileError goes on with its message unchanged; other errors get the path put in front.
        // It has to be caught first, or the handler below would take it as well.
        throw;
    } catch (const Error& e) {
        throw Error(path + ": " + e.what());
    }
    std::cout << (args.csv ? reprice.Csv() : reprice.Summary());
    // The result is printed even when lines were left out, and the status then says so.
    return reprice.Problems() == 0 ? ExitDone : ExitSkipped;
}

// Help is looked at first, because the operands may be missing then. The last branch is "import"
// without a test, which holds as ParseArguments admits no other name.
int Run(const Arguments& args)
{
    int status = ExitDone;
    if (args.help)
        std::cout << (args.command.empty() ? GeneralHelp() : CommandHelp(args.command));
    else if (args.command == "check")
        status = Check(args.operands[0]);
    else if (args.command == "price")
        status = Price(args);
    else if (args.command == "reprice")
        status = Reprice(args);
    else
        status = Import(args);
    // Output may still sit in a buffer here. Flushing before the test brings a write that fails,
    // on a full disk for example, to light now; otherwise the tool could end with status 0 and a
    // cut-off result.
    std::cout.flush();
    if (!std::cout)
        throw Error("The output could not be written");
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // The arguments are parsed inside the function handed over, so a UsageError from
    // ParseArguments is raised within RunTool, just like an error from a command. The program's
    // own name in argv[0] is left out, which makes the command the first word.
    return tools::RunTool(Name, Usage, ExitFailed,
        [&] { return Run(ParseArguments(std::vector<std::string>(argv + 1, argv + argc))); });
}
