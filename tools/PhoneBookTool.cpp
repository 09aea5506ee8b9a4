// tellaro-phonebook: what the program's window cannot do with the phone book.
//
//   tellaro-phonebook create FOLDER         a new, empty VQ.DB / VQ.PX (the folder made when it is not there)
//   tellaro-phonebook import FOLDER FILE    add the entries of a .csv or .vcf file
//   tellaro-phonebook export FOLDER FILE    write the phone book to a .csv or .vcf file
//   tellaro-phonebook list FOLDER           print the phone book, one record a line
//   tellaro-phonebook reindex FOLDER        make VQ.PX again from VQ.DB
//
// Exit status: 0 done, 1 the work failed or an import left entries out (the
// messages say why), 2 wrong use.

#include "core/ControlCharacters.h"
#include "core/Errors.h"
#include "core/FileSystem.h"
#include "db/PhoneBookExchange.h"
#include "db/PhoneBookTable.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const char* const Usage = "usage: tellaro-phonebook create FOLDER\n"
                          "       tellaro-phonebook import FOLDER FILE.csv|FILE.vcf\n"
                          "       tellaro-phonebook export FOLDER FILE.csv|FILE.vcf\n"
                          "       tellaro-phonebook list FOLDER\n"
                          "       tellaro-phonebook reindex FOLDER\n";

int UsageError(const std::string& message)
{
    if (!message.empty())
        std::cerr << "tellaro-phonebook: " << message << "\n";
    std::cerr << Usage;
    return ExitUsage;
}

// A table text as the terminal may show it: control characters (C0, DEL and
// the C1 controls U+0080 to U+009F) as \xHH or \u00HH, so that a text cannot
// move the cursor, forge a line or send the terminal an escape sequence.
std::string Printable(const std::string& utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (tellaro::IsControlCharacter(utf8[i])) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80
            && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            const auto c1 = static_cast<unsigned char>(utf8[++i]);
            out += "\\u00";
            out += hex[c1 >> 4];
            out += hex[c1 & 15];
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// The entries are read from VQ.DB alone; the program itself wants its index
// too, and says only that the phone book is not found.
void NoteMissingIndex(const tellaro::db::PhoneBookTable& table)
{
    if (table.IndexMissing())
        std::cerr << "tellaro-phonebook: " << tellaro::db::PhoneBookFiles::IndexFileName << " is missing in "
                  << table.Folder() << "; \"tellaro-phonebook reindex\" makes it again\n";
}

int Run(const std::vector<std::string>& args)
{
    using namespace tellaro::db;
    if (args.empty())
        return UsageError("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << Usage;
        return 0;
    }
    const std::size_t needed = (command == "import" || command == "export") ? 3 : 2;
    if (command != "create" && command != "import" && command != "export" && command != "list"
        && command != "reindex")
        return UsageError("unknown command \"" + command + "\"");
    if (args.size() != needed)
        return UsageError("\"" + command + "\" takes " + std::to_string(needed - 1)
            + (needed == 2 ? " argument" : " arguments"));
    if (needed == 3 && !ExchangeFormatFor(args[2]))
        return UsageError("the file name must end in .csv or .vcf: " + args[2]);

    const std::string& folder = args[1];
    if (command == "create") {
        bool made = false;
        try {
            made = tellaro::MakeFolder(folder);
        } catch (const tellaro::FileError& e) {
            throw tellaro::Error("Cannot make the folder " + folder + ": " + e.what());
        }
        if (made)
            std::cout << "Made the folder " << folder << "\n";
        PhoneBookTable::Create(folder);
        std::cout << "Created an empty phone book in " << folder << "\n";
    } else if (command == "reindex") {
        if (PhoneBookTable::Reindex(folder))
            std::cout << "Made " << PhoneBookFiles::IndexFileName << " again from "
                      << PhoneBookFiles::DataFileName << " in " << folder << "\n";
        else
            std::cout << "The phone book in " << folder << " has no key, so it has no index to make\n";
    } else if (command == "import") {
        auto table = PhoneBookTable::Open(folder);
        if (table->IsReadOnly())
            throw tellaro::Error("The phone book in " + folder + " is read-only");
        const ImportResult result = ImportContacts(*table, args[2]);
        std::cout << "Added " << result.added << (result.added == 1 ? " entry" : " entries") << " from "
                  << args[2];
        if (result.withoutNumber > 0)
            std::cout << "; " << result.withoutNumber
                      << (result.withoutNumber == 1 ? " contact without a phone number was"
                                                    : " contacts without a phone number were")
                      << " left out";
        std::cout << "\n";
        for (const std::string& skipped : result.skipped)
            std::cerr << "tellaro-phonebook: " << tellaro::WithFullStop(skipped + "; the entry is left out")
                      << "\n";
        if (!result.skipped.empty())
            return ExitFailed;
    } else if (command == "export") {
        auto table = PhoneBookTable::Open(folder);
        NoteMissingIndex(*table);
        ExportContacts(*table, args[2]);
        std::cout << "Wrote " << table->RecordCount() << (table->RecordCount() == 1 ? " entry" : " entries")
                  << " to " << args[2] << "\n";
    } else {
        auto table = PhoneBookTable::Open(folder);
        NoteMissingIndex(*table);
        for (int f = 0; f < table->FieldCount(); ++f)
            std::cout << (f > 0 ? "\t" : "") << Printable(table->Field(f).name);
        std::cout << "\n";
        for (int r = 0; r < table->RecordCount(); ++r) {
            for (int f = 0; f < table->FieldCount(); ++f)
                std::cout << (f > 0 ? "\t" : "") << Printable(table->FieldText(r, f));
            std::cout << "\n";
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "tellaro-phonebook: " << tellaro::WithFullStop(e.what()) << "\n";
        return ExitFailed;
    }
}
