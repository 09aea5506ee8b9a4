#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace tellaro::test {

// "This call throws this error": runs `call` and returns the error of type E
// it threw (copied as an E), for the caller to check its text, code and so on:
//
//     if (const auto e = test::Thrown<FileError>([&] { ReadTextLines(path, 2); }))
//         EXPECT_STREQ(e->what(), "File not found");
//
// When the call returns, the test fails at the caller's line with `whenNot`
// (what went wrong instead); when it throws something else, with that
// error's text. The result is then empty, so the checks on the error are
// left out; the test goes on.
template <typename E, typename Call>
std::optional<E> Thrown(Call&& call, std::string_view whenNot = "no error",
    std::source_location where = std::source_location::current())
{
    try {
        std::forward<Call>(call)();
    } catch (const E& e) {
        return e;
    } catch (...) {
        std::string other = "something that is not a std::exception";
        try {
            throw;
        } catch (const std::exception& e) {
            other = e.what();
        } catch (...) { }
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "another error was thrown: " << other;
        return std::nullopt;
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << whenNot;
    return std::nullopt;
}

} // namespace tellaro::test
