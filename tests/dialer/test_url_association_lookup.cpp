#include "dialer/UrlAssociationLookup.h"

#include <gtest/gtest.h>

#include <string>

using namespace tellaro;

// The program of a registered command line, as the shell takes it apart,
// and whether that program is Tellaro (then no phone app).
TEST(UrlAssociationLookup, TellsTheProgramOfACommandLine)
{
    struct Case
    {
        const char* command;
        const char* program;
        bool tellaro;
    };
    const Case cases[] = {
        { "\"C:\\Program Files\\Phone\\phone.exe\" \"%1\"", "C:\\Program Files\\Phone\\phone.exe", false },
        { "  \"C:\\Tellaro\\TELLARO.EXE\" \"%1\"", "C:\\Tellaro\\TELLARO.EXE", true },
        { "C:\\Tools\\tellaro.exe %1", "C:\\Tools\\tellaro.exe", true },
        { "tellaro %1", "tellaro", true },
        { "C:\\Tellaro\\tellaro-phonebook.exe %1", "C:\\Tellaro\\tellaro-phonebook.exe", false },
        { "C:/Tellaro/tellaro.exe", "C:/Tellaro/tellaro.exe", true },
        { "\"C:\\not closed\\tellaro.exe", "C:\\not closed\\tellaro.exe", true },
        { "rundll32.exe url.dll,FileProtocolHandler %1", "rundll32.exe", false },
        { "", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(UrlAssociationLookup::ProgramOf(c.command), c.program);
        EXPECT_EQ(UrlAssociationLookup::StartsTellaro(c.command), c.tellaro);
    }
}
