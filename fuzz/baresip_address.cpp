// TELLARO_BARESIP: any value, read as the address of baresip's control port.
// Invariants: an accepted address is of this computer (127.x.x.x or ::1) with
// a port from 1 to 65535, and its text reads back as the same address; a
// refused one says why, naming the variable, in printable text only.

#include "FuzzSupport.h"
#include "dialer/BaresipAddress.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tellaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The environment holds no zero byte: the value ends at the first.
    const std::string value(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto address = BaresipAddress::FromVariable(value.c_str(), error);
    if (!address) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(error.find(BaresipAddress::Variable) != std::string::npos);
        for (const char c : error)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
        return 0;
    }
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(address->port >= 1);
    FUZZ_CHECK(address->host == "::1" || address->host.rfind("127.", 0) == 0);
    const std::string text = address->Text();
    const auto again = BaresipAddress::FromVariable(text.c_str(), error);
    FUZZ_CHECK(again && again->host == address->host && again->port == address->port);
    return 0;
}
