/*
 * Checks how the kernel's text tables of TCP sockets become ListeningSocket values, and which of
 * those take a connection to a given address and port. Fixed tables go through Read, and the
 * results through Serving and OnPort, so the expected addresses, owners and inodes are known in
 * advance. Address formatting is tested on sockets filled in by hand. Outside Windows, a last test
 * opens sockets of its own and looks for them in the running system's tables, which ties the
 * parser to what the kernel really writes.
 */
#include "dialer/ListeningSockets.h"
#include "dialer/LocalUser.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace tellaro;

namespace {

// Tables as Linux writes them on this machine's processors (little-endian
// words), cut from a real /proc/net/tcp and tcp6: listening sockets (0A)
// beside connections, and the header.
const std::string Tcp
    = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:115C 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4242 1 "
      "0000000000000000 100 0 0 10 0\n"
      "   1: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000    33        0 77 1 "
      "0000000000000000 100 0 0 10 0\n"
      "   2: 0100007F:115C 0100007F:CE58 01 00000000:00000000 00:00000000 00000000  1000        0 4243 1 "
      "0000000000000000 20 4 30 10 -1\n"
      "   3: 0200007F:115D 00000000:0000 0A 00000000:00000000 00:00000000 00000000 65534        0 99 1 "
      "0000000000000000 100 0 0 10 0\n";
// An IPv6 address is four 32-bit words, each printed as a little-endian machine reads it, so the
// bytes within a word appear reversed. ::1 therefore ends in 01000000, and the word FFFF0000 in
// the last row stands for the bytes 00 00 FF FF of ::ffff:127.0.0.1.
const std::string Tcp6 = "  sl  local_address                         remote_address                        "
                         "st tx_queue rx_queue "
                         "tr tm->when retrnsmt   uid  timeout inode\n"
                         "   0: 00000000000000000000000001000000:115C 00000000000000000000000000000000:0000 "
                         "0A 00000000:00000000 "
                         "00:00000000 00000000  1000        0 5000 1 0000000000000000 100 0 0 10 0\n"
                         "   1: 00000000000000000000000000000000:1F91 00000000000000000000000000000000:0000 "
                         "0A 00000000:00000000 "
                         "00:00000000 00000000     0        0 5001 1 0000000000000000 100 0 0 10 0\n"
                         "   2: 0000000000000000FFFF00000100007F:115E 00000000000000000000000000000000:0000 "
                         "0A 00000000:00000000 "
                         "00:00000000 00000000  1001        0 5002 1 0000000000000000 100 0 0 10 0\n";

// The part of a socket the tables are checked for, with the address as text so that a failed
// comparison can be read.
struct Seen
{
    std::string address;
    std::uint16_t port;
    std::uint32_t uid;
    std::uint64_t inode;
};

// Keeps the order of the sockets, so the comparisons below also fix that Read returns them in
// table order.
std::vector<Seen> Summary(const std::vector<ListeningSocket>& sockets)
{
    std::vector<Seen> seen;
    for (const ListeningSocket& s : sockets)
        seen.push_back({ s.AddressText(), s.port, s.uid, s.inode });
    return seen;
}

bool operator==(const Seen& a, const Seen& b)
{
    return a.address == b.address && a.port == b.port && a.uid == b.uid && a.inode == b.inode;
}

// GoogleTest finds this by argument-dependent lookup, which is why it stands in the namespace of
// Seen; without it a failure would show raw bytes.
void PrintTo(const Seen& s, std::ostream* out)
{
    *out << s.address << ":" << s.port << " uid " << s.uid << " inode " << s.inode;
}

} // namespace

TEST(ListeningSockets, ReadsTheListeningSocketsOfBothTables)
{
    // A big-endian machine would take the words of these fixed tables in the other byte order and
    // get other addresses.
    if (std::endian::native != std::endian::little)
        GTEST_SKIP() << "the tables here are a little-endian machine's";
    // Port 115C is 4444 (0x115C). The table's third row has the same local address and port but
    // state 01, a connection, so three sockets come out of four rows.
    EXPECT_EQ(Summary(ListeningSockets::Read(Tcp, false)),
        (std::vector<Seen> { { "127.0.0.1", 4444, 1000, 4242 }, { "0.0.0.0", 8080, 33, 77 },
            { "127.0.0.2", 4445, 65534, 99 } }));
    EXPECT_EQ(Summary(ListeningSockets::Read(Tcp6, true)),
        (std::vector<Seen> { { "::1", 4444, 1000, 5000 }, { "::", 8081, 0, 5001 },
            { "::ffff:127.0.0.1", 4446, 1001, 5002 } }));
}

TEST(ListeningSockets, SkipsWhatIsNotASocketOfTheTable)
{
    // Ends after the inode: the columns behind it are not needed for a row to count.
    const std::string good = "   0: 0100007F:115C 00000000:0000 0A 00000000:00000000 00:00000000 00000000  "
                             "1000        0 4242 1\n";
    // Each text is read alone, so one accepted row is enough to fail. The last one holds a NUL
    // byte after the port and is built with its length, because a string made from the bare
    // literal would stop at that byte.
    for (const std::string& text : {
             std::string(),
             std::string("\n\n"),
             std::string("garbage\n"),
             good.substr(0, 40), // cut short
             std::string("   0: 0100007G:115C 00000000:0000 0A 0 0 0 1000 0 4242\n"), // not hex
             std::string("   0: 0100007F:1115C 00000000:0000 0A 0 0 0 1000 0 4242\n"), // port of five digits
             std::string("   0: 100007F:115C 00000000:0000 0A 0 0 0 1000 0 4242\n"), // seven digits
             std::string("   0: 0100007F:115C 00000000:0000 0A 0 0 0 -1 0 4242\n"), // no uid
             std::string("   0: 0100007F:115C 00000000:0000 0A 0 0 0 99999999999 0 4242\n"), // uid too large
             std::string("   0 0100007F:115C 00000000:0000 0A 0 0 0 1000 0 4242\n"), // no slot
             std::string("   0: 0100007F:115C 00000000:0000 0B 0 0 0 1000 0 4242\n"), // not listening
             std::string("   0: 0100007F:115C\0 00000000:0000 0A 0 0 0 1000 0 4242\n", 55),
         })
        EXPECT_TRUE(ListeningSockets::Read(text, false).empty()) << text;
    // An IPv4 line in the IPv6 table and the other way round.
    EXPECT_TRUE(ListeningSockets::Read(good, true).empty());
    // The rows are well formed but have 32 address digits where an IPv4 table has 8.
    EXPECT_TRUE(ListeningSockets::Read(Tcp6, false).empty());
    // A good line among bad ones, without its line end.
    EXPECT_EQ(ListeningSockets::Read("junk\n" + good.substr(0, good.size() - 1), false).size(), 1u);
}

TEST(ListeningSockets, TellsWhichSocketsTakeAConnectionToAnAddress)
{
    if (std::endian::native != std::endian::little)
        GTEST_SKIP() << "the tables here are a little-endian machine's";
    std::vector<ListeningSocket> all = ListeningSockets::Read(Tcp, false);
    for (const ListeningSocket& s : ListeningSockets::Read(Tcp6, true))
        all.push_back(s);
    // Both tables go into one object, since a connection to an IPv4 address may be taken by a
    // socket from the IPv6 table.
    const ListeningSockets sockets(all);
    struct Case
    {
        const char* host;
        std::uint16_t port;
        std::vector<std::string> serving;
    };
    // A socket serves when the port matches and its address is the host's own, its IPv4-mapped
    // form, or the one for all addresses. The host is compared as an address and not as text, so
    // the long spellings of ::1 find the same socket. A host that is not a numeric address finds
    // nothing, even on a port that is in use.
    const Case cases[] = {
        { "127.0.0.1", 4444, { "127.0.0.1" } },
        { "::1", 4444, { "::1" } },
        { "127.0.0.1", 8080, { "0.0.0.0" } }, // all IPv4 addresses
        { "127.0.0.1", 8081, { "::" } }, // all IPv6 addresses take IPv4 too
        { "::1", 8081, { "::" } },
        { "::1", 8080, {} }, // an IPv4 socket takes no IPv6
        { "127.0.0.1", 4446, { "::ffff:127.0.0.1" } },
        { "127.0.0.2", 4444, {} },
        { "127.0.0.2", 4445, { "127.0.0.2" } },
        { "127.0.0.1", 4447, {} },
        { "localhost", 4444, {} }, // not numeric
        { "127.0.0.1.1", 4444, {} },
        { "::1::", 4444, {} },
        { "0:0:0:0:0:0:0:1", 4444, { "::1" } },
        { "0000:0000:0000:0000:0000:0000:0000:0001", 4444, { "::1" } },
        { "::ffff:127.0.0.1", 4446, { "::ffff:127.0.0.1" } },
    };
    for (const Case& c : cases) {
        std::vector<std::string> serving;
        for (const ListeningSocket& s : sockets.Serving(c.host, c.port))
            serving.push_back(s.AddressText());
        EXPECT_EQ(serving, c.serving) << c.host << ":" << c.port;
    }
    EXPECT_EQ(sockets.OnPort(4444).size(), 2u);
    EXPECT_TRUE(sockets.OnPort(1).empty());
}

TEST(ListeningSocket, WritesItsAddressAsPeopleDo)
{
    struct Case
    {
        bool v6;
        std::array<std::uint8_t, 16> address;
        std::string text;
        bool all;
    };
    // IPv4 uses the first four bytes; the rest stay zero. In 2001:db8:1::1:0:0 two runs of two
    // zero groups are equally long, and the first is the one shortened to "::".
    const Case cases[] = {
        { false, { 127, 0, 0, 1 }, "127.0.0.1", false },
        { false, {}, "0.0.0.0", true },
        { true, {}, "::", true },
        { true, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, "::1", false },
        { true, { 0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, "fe80::1", false },
        { true, { 0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0 }, "2001:db8:1::1:0:0", false },
        { true, { 0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6 }, "2001:db8:1:2:3:4:5:6",
            false },
        { true, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 7 }, "::ffff:10.0.0.7", false },
    };
    for (const Case& c : cases) {
        ListeningSocket socket;
        socket.v6 = c.v6;
        socket.address = c.address;
        EXPECT_EQ(socket.AddressText(), c.text);
        EXPECT_EQ(socket.OnAllAddresses(), c.all) << c.text;
    }
}

#ifndef _WIN32
// This computer's own tables name the sockets this test listens on, as this
// user's: enough of them that the table outgrows what the system hands over
// in one read (a page).
TEST(ListeningSockets, FindsTheSocketsOfThisComputerWithTheirOwner)
{
    if (!ListeningSockets::OfThisComputer())
        GTEST_SKIP() << "this system shows no socket tables";
    std::vector<int> servers;
    std::vector<std::uint16_t> ports;
    // A row like those above is over 120 characters, so 64 of them exceed a page of 4096 bytes.
    for (int i = 0; i < 64; ++i) {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(server, 0);
        servers.push_back(server);
        sockaddr_in address {};
        // The port stays 0 from the initializer, so the system picks a free one at bind;
        // getsockname reads it back afterwards.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(server, 1), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
        ports.push_back(ntohs(address.sin_port));
    }
    const auto sockets = ListeningSockets::OfThisComputer();
    std::vector<std::optional<ListeningSockets>> serving;
    // Looked up while the sockets are still open; once closed they would be gone from the tables.
    for (std::uint16_t port : ports)
        serving.push_back(ListeningSockets::ServingOnThisComputer("127.0.0.1", port));
    // Closed before the checks below, because a failed ASSERT returns from the test at once.
    for (int server : servers)
        ::close(server);
    ASSERT_TRUE(sockets);
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::vector<ListeningSocket> found = sockets->Serving("127.0.0.1", ports[i]);
        ASSERT_EQ(found.size(), 1u) << "port " << ports[i];
        EXPECT_EQ(found[0].uid, CurrentUserId());
        EXPECT_EQ(found[0].AddressText(), "127.0.0.1");
        EXPECT_NE(found[0].inode, 0u);
        ASSERT_TRUE(serving[i]);
        ASSERT_EQ(serving[i]->All().size(), 1u) << "port " << ports[i];
        // The full table and the lookup of a single port must name the same socket, which the
        // inode shows.
        EXPECT_EQ(serving[i]->All()[0].inode, found[0].inode);
    }
    EXPECT_FALSE(UserName(CurrentUserId()).empty());
    EXPECT_EQ(UserName(65534), "nobody");
}
#endif
