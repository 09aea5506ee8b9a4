#pragma once

#include <stdexcept>

namespace tellaro {

// Base of every error Tellaro raises for an expected condition. The message
// (UTF-8) is what the user sees; the general error handling shows it.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace tellaro
