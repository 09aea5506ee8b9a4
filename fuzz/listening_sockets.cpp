// The system's socket tables (/proc/net/tcp and tcp6): any bytes, read as
// either table. Invariants: every socket read is a listening one whose
// address text reads back as the same address (it serves a connection to
// it), and the sockets written back in the table's own form read back the
// same.

#include "FuzzSupport.h"
#include "dialer/ListeningSockets.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace tellaro;

namespace {

// One socket as the kernel writes its line.
std::string Line(const ListeningSocket& socket, int slot)
{
    std::string address;
    for (int word = 0; word < (socket.v6 ? 4 : 1); ++word) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int shift = std::endian::native == std::endian::little ? 8 * i : 8 * (3 - i);
            value |= static_cast<std::uint32_t>(socket.address[static_cast<std::size_t>(word * 4 + i)])
                << shift;
        }
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", value);
        address += hex;
    }
    char line[256];
    std::snprintf(line, sizeof line,
        "%4d: %s:%04X %s:0000 0A 00000000:00000000 00:00000000 00000000 %5" PRIu32 " 0 %" PRIu64
        " 1 0000000000000000 100 0 0 10 0\n",
        slot, address.c_str(), socket.port, std::string(address.size(), '0').c_str(), socket.uid,
        socket.inode);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool v6 = in.ConsumeBool();
    const std::string table = in.ConsumeRemainingBytesAsString();
    const std::vector<ListeningSocket> sockets = ListeningSockets::Read(table, v6);
    std::string written = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid "
                          " timeout inode\n";
    int slot = 0;
    for (const ListeningSocket& socket : sockets) {
        FUZZ_CHECK(socket.v6 == v6);
        const std::vector<ListeningSocket> serving
            = ListeningSockets({ socket }).Serving(socket.AddressText(), socket.port);
        FUZZ_CHECK(serving.size() == 1 && serving[0].address == socket.address);
        written += Line(socket, slot++);
    }
    const std::vector<ListeningSocket> again = ListeningSockets::Read(written, v6);
    FUZZ_CHECK(again.size() == sockets.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        FUZZ_CHECK(again[i].address == sockets[i].address && again[i].port == sockets[i].port
            && again[i].uid == sockets[i].uid && again[i].inode == sockets[i].inode);
    return 0;
}
