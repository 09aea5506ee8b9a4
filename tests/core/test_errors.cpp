#include "core/Errors.h"

#include "support/Throws.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

using namespace tellaro;

namespace {

TEST(FileErrorMessage, ChosenByTheSystemCode)
{
    const std::vector<std::pair<int, std::string>> cases {
        { 2, "File not found" },
        { 3, "Invalid filename" },
        { 4, "Too many open files" },
        { 5, "File access denied" },
        { 0, "I/O error 0" },
        { 1, "I/O error 1" },
        { 6, "I/O error 6" },
        { 32, "I/O error 32" },
        { 112, "I/O error 112" },
        { -1, "I/O error -1" },
    };
    for (const auto& [code, message] : cases)
        EXPECT_EQ(FileErrorMessage(code), message) << code;
}

TEST(SystemCodeFromErrno, MapsPosixErrorsToTheirWindowsCodes)
{
    const std::vector<std::pair<int, int>> cases {
        { ENOENT, 2 }, { ENOTDIR, 3 }, { ENAMETOOLONG, 3 }, { EINVAL, 3 }, { EISDIR, 3 }, { ELOOP, 3 },
        { EMFILE, 4 }, { ENFILE, 4 }, { EACCES, 5 }, { EPERM, 5 }, { EROFS, 5 }, { EBUSY, 32 },
        { ETXTBSY, 32 }, { EWOULDBLOCK, 32 }, { EEXIST, 80 }, { ENOSPC, 112 },
#ifdef EDQUOT
        { EDQUOT, 112 },
#endif
        { EFBIG, 112 }, { EIO, 31 }, { EINTR, 31 }, { ESRCH, 31 }, // not read as the messages of codes 3 to 5
        { EXDEV, EXDEV }, // any other value is kept
    };
    for (const auto& [err, code] : cases)
        EXPECT_EQ(SystemCodeFromErrno(err), code) << "errno " << err;
}

TEST(FileErrorFromErrno, CarriesCodeAndMessage)
{
    const std::vector<std::tuple<int, int, std::string>> cases {
        { ENOENT, 2, "File not found" },
        { EACCES, 5, "File access denied" },
        { EMFILE, 4, "Too many open files" },
        { ENOSPC, 112, "I/O error 112" },
        { EBUSY, 32, "I/O error 32" },
    };
    for (const auto& [err, code, message] : cases) {
        SCOPED_TRACE(message);
        const FileError error = FileErrorFromErrno(err);
        EXPECT_EQ(error.Code(), code);
        EXPECT_EQ(std::string(error.what()), message);
    }
}

TEST(FileError, IsCaughtAsTheGeneralError)
{
    if (const auto e = test::Thrown<Error>([] { throw FileErrorFromErrno(EACCES); })) {
        EXPECT_STREQ(e->what(), "File access denied");
    }
    if (const auto e
        = test::Thrown<Error>([] { throw ConvertError("'x' is not a valid floating point value"); })) {
        EXPECT_STREQ(e->what(), "'x' is not a valid floating point value");
    }
}

TEST(CannotOpenOrCreateFile, NameThePathAsGiven)
{
    const std::string path = "/home/user/Tellaro+/caf\u00E9 log.txt";
    const FileError open = CannotOpenFile(path, SystemCodes::FileNotFound);
    EXPECT_EQ(std::string(open.what()), "Cannot open file " + path);
    EXPECT_EQ(open.Code(), 2);
    const FileError create = CannotCreateFile(path, SystemCodes::AccessDenied);
    EXPECT_EQ(std::string(create.what()), "Cannot create file " + path);
    EXPECT_EQ(create.Code(), 5);
}

TEST(WithFullStop, AddsAFullStopAfterCharactersAboveIt)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "", "" },
        { "File not found", "File not found." },
        { "I/O error 112", "I/O error 112." }, // digit
        { "Already.", "Already." }, // the full stop itself
        { "Why?", "Why?." }, // '?' is above the full stop
        { "folder/", "folder/." }, // so is the slash, right after it
        { "dash-", "dash-" }, // just below it
        { "comma,", "comma," },
        { "Stop!", "Stop!" },
        { "(note)", "(note)" },
        { "blank ", "blank " },
        { "'' is not a valid floating point value", "'' is not a valid floating point value." },
        { "caf\u00E9", "caf\u00E9." }, // a character beyond ASCII
        { "line\n", "line\n" },
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(WithFullStop(message), shown) << message;
}

} // namespace
