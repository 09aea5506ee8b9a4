#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::db {

// The number without the blanks and visual separators (- . ( ) /) people
// write between its digits; every other character stays.
std::string DialedForm(std::string_view number);

// The first of the phone book's numbers (in table order) that is the wanted
// one when both are read in their dialled form, also when one of them holds
// the carrier prefix in front and the other does not. A number that is the
// same as written wins over one that matches only through the prefix. An
// empty dialled form matches nothing.
std::optional<std::size_t> FindNumber(
    const std::vector<std::string>& numbers, std::string_view wanted, std::string_view carrierPrefix);

} // namespace tellaro::db
