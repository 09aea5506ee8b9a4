/*
 * Turns the text of the socket tables under /proc/net into lists of listening sockets and picks
 * out those that would answer at a given host and port. Read makes a ListeningSocket of each line,
 * its address in network order; ReadNumericHost brings a host into the same form, so Serving can
 * compare bytes. OfThisComputer joins both tables, while ServingOnThisComputer filters each as it
 * is read and may stop after the first. Both return nothing only when no table they tried could be
 * read; an empty list means that no socket was found.
 */
#include "dialer/ListeningSockets.h"

#include "core/Errors.h"
#include "core/FileSystem.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace tellaro {

namespace {

constexpr std::string_view ListenState = "0A";

bool Hex(std::string_view text, std::uint32_t& value)
{
    // Eight digits are the most that fit 32 bits. from_chars stops at the first character that is
    // no digit, so the end is compared too: "1G" fails instead of reading as 1.
    if (text.empty() || text.size() > 8)
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

// T is unsigned wherever this is used here, so a minus sign is refused. A number too large for T
// fails instead of wrapping.
template <typename T> bool Decimal(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The table prints each 32-bit word of an address as the number the word
// holds in memory: its bytes are that number's in this computer's order.
void PutWord(std::uint32_t word, std::uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i) {
        // On a little-endian machine 0100007F gives the bytes 7F 00 00 01, which is 127.0.0.1. A
        // big-endian one prints the same address as 7F000001, so there the high byte comes first.
        const int shift = std::endian::native == std::endian::little ? 8 * i : 8 * (3 - i);
        bytes[i] = static_cast<std::uint8_t>(word >> shift);
    }
}

// "0100007F:115C" (or 32 hex digits before the colon for IPv6).
bool ReadLocalAddress(std::string_view text, bool v6, ListeningSocket& socket)
{
    const std::size_t colon = text.find(':');
    const std::size_t digits = v6 ? 32 : 8;
    // Exactly 8 or 32 digits, the colon and four more digits: an address from the other family's
    // table does not pass.
    if (colon != digits || text.size() != colon + 5)
        return false;
    // An IPv6 address is printed as four words, so each is put in order on its own, not all 16
    // bytes as one number.
    for (std::size_t word = 0; word < digits / 8; ++word) {
        std::uint32_t value = 0;
        if (!Hex(text.substr(word * 8, 8), value))
            return false;
        PutWord(value, socket.address.data() + word * 4);
    }
    // The port is printed as a plain number and needs no reordering: 115C is 4444.
    std::uint32_t port = 0;
    if (!Hex(text.substr(colon + 1), port) || port > 0xFFFF)
        return false;
    socket.port = static_cast<std::uint16_t>(port);
    socket.v6 = v6;
    return true;
}

// The fields of one line, split at blanks.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        // Blanks at the end of the line leave start at its end, where no field begins.
        if (at > start)
            fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

bool ReadV4(std::string_view host, std::uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i) {
        // The last part takes all that remains, so in "1.2.3.4.5" it is "4.5", which Decimal
        // refuses.
        const std::size_t dot = i < 3 ? host.find('.') : host.size();
        unsigned part = 0;
        if (dot == std::string_view::npos || dot == 0 || dot > 3 || !Decimal(host.substr(0, dot), part)
            || part > 255)
            return false;
        bytes[i] = static_cast<std::uint8_t>(part);
        host = i < 3 ? host.substr(dot + 1) : std::string_view();
    }
    return true;
}

// An IPv6 address in its text forms ("::1", "fe80::1", "::ffff:127.0.0.1").
bool ReadV6(std::string_view host, std::uint8_t* bytes)
{
    std::array<std::uint16_t, 8> groups {};
    int count = 0;
    int gap = -1; // where "::" stands, in groups
    std::size_t at = 0;
    // A leading "::" has no group before it, so it is taken here; the loop finds any other one
    // after a group's colon.
    if (host.substr(0, 2) == "::") {
        gap = 0;
        at = 2;
    }
    while (at < host.size()) {
        if (count == 8)
            return false;
        const std::size_t end = std::min(host.find(':', at), host.size());
        const std::string_view part = host.substr(at, end - at);
        if (part.find('.') != std::string_view::npos) {
            // An IPv4 address in the last 32 bits.
            if (end != host.size() || count > 6)
                return false;
            std::uint8_t v4[4];
            if (!ReadV4(part, v4))
                return false;
            groups[count++] = static_cast<std::uint16_t>(v4[0] << 8 | v4[1]);
            groups[count++] = static_cast<std::uint16_t>(v4[2] << 8 | v4[3]);
            at = end;
            break;
        }
        std::uint32_t value = 0;
        if (part.size() > 4 || !Hex(part, value))
            return false;
        groups[count++] = static_cast<std::uint16_t>(value);
        at = end;
        if (at < host.size()) {
            ++at; // the colon
            if (at < host.size() && host[at] == ':') {
                // With a second "::" the length of each gap could not be told.
                if (gap >= 0)
                    return false;
                gap = count;
                ++at;
            } else if (at == host.size()) {
                return false; // a trailing single colon
            }
        }
    }
    // Without "::" all eight groups must be written; with it at most seven, so that the gap stands
    // for at least one zero group.
    if (gap < 0 ? count != 8 : count > 7)
        return false;
    std::array<std::uint16_t, 8> full {};
    if (gap < 0) {
        full = groups;
    } else {
        // Groups before the gap stay in front, those after it move to the end. In "fe80::1" gap is
        // 1 and count is 2, so groups[1] goes to full[7] and the groups between stay zero.
        for (int i = 0; i < gap; ++i)
            full[i] = groups[i];
        for (int i = gap; i < count; ++i)
            full[8 - (count - i)] = groups[i];
    }
    for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(full[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(full[i]);
    }
    return true;
}

// A colon decides the family, since no IPv4 address contains one. Clearing the bytes first leaves
// the twelve behind an IPv4 address zero, as they are in a ListeningSocket, so that whole arrays
// can be compared.
bool ReadNumericHost(std::string_view host, bool& v6, std::array<std::uint8_t, 16>& bytes)
{
    bytes = {};
    v6 = host.find(':') != std::string_view::npos;
    return v6 ? ReadV6(host, bytes.data()) : ReadV4(host, bytes.data());
}

// An IPv4 address mapped into IPv6 is ten zero bytes, two bytes FF, then the address itself in
// bytes 12 to 15.
bool IsMappedV4(const std::array<std::uint8_t, 16>& a)
{
    for (int i = 0; i < 10; ++i)
        if (a[i] != 0)
            return false;
    return a[10] == 0xFF && a[11] == 0xFF;
}

bool AllZero(const std::uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

std::string V4Text(const std::uint8_t* b)
{
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "."
        + std::to_string(b[3]);
}

} // namespace

bool ListeningSocket::OnAllAddresses() const
{
    return AllZero(address.data(), v6 ? 16 : 4);
}

std::string ListeningSocket::AddressText() const
{
    if (!v6)
        return V4Text(address.data());
    // The general form below would write the IPv4 part as hex groups: ::ffff:7f00:1 for
    // ::ffff:127.0.0.1.
    if (IsMappedV4(address))
        return "::ffff:" + V4Text(address.data() + 12);
    std::array<unsigned, 8> groups {};
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<unsigned>(address[2 * i] << 8 | address[2 * i + 1]);
    // The longest run of two or more zero groups is written "::".
    int bestStart = -1, bestLength = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0)
            ++j;
        // Because bestLength starts at 1, a single zero group is written "0"; the strict
        // comparison keeps the first of two equally long runs.
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j > i ? j : i + 1;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += "::";
            // The loop's own step passes the run's last group: in fe80::1 the run starts at 1 and
            // is 6 long, so i becomes 6 here and 7 for the next group.
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':')
            text += ':';
        std::string group;
        // The test for an empty group makes zero come out as "0"; other values get no leading
        // zeros.
        for (unsigned v = groups[i]; v > 0 || group.empty(); v >>= 4)
            group.insert(group.begin(), digits[v & 0xF]);
        text += group;
    }
    return text;
}

ListeningSockets::ListeningSockets(std::vector<ListeningSocket> sockets)
    : m_sockets(std::move(sockets))
{ }

std::vector<ListeningSocket> ListeningSockets::Read(std::string_view table, bool v6)
{
    std::vector<ListeningSocket> sockets;
    while (!table.empty()) {
        const std::size_t end = std::min(table.find('\n'), table.size());
        const std::vector<std::string_view> f = Fields(table.substr(0, end));
        // The last line may have no line feed, so the step is capped at what is left of the table.
        table.remove_prefix(std::min(end + 1, table.size()));
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        if (f.size() < 10 || f[0].empty() || f[0].back() != ':' || f[3] != ListenState)
            continue;
        ListeningSocket socket;
        // A failed read can leave the address partly filled; the socket belongs to this pass alone
        // and is dropped.
        if (!ReadLocalAddress(f[1], v6, socket) || !Decimal(f[7], socket.uid) || !Decimal(f[9], socket.inode))
            continue;
        sockets.push_back(socket);
    }
    return sockets;
}

namespace {

constexpr const char* Tcp4Table = "/proc/net/tcp";
constexpr const char* Tcp6Table = "/proc/net/tcp6";

// One table of this computer; nothing when it cannot be read (no IPv6, or
// no such tables at all).
std::optional<std::vector<ListeningSocket>> TableOfThisComputer(const char* path, bool v6)
{
    try {
        return ListeningSockets::Read(ReadWholeFile(path, path), v6);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<ListeningSockets> ListeningSockets::OfThisComputer()
{
    auto v4 = TableOfThisComputer(Tcp4Table, false);
    auto v6 = TableOfThisComputer(Tcp6Table, true);
    if (!v4 && !v6)
        return std::nullopt;
    // One readable table is enough; the other then adds no sockets.
    std::vector<ListeningSocket> sockets = v4 ? std::move(*v4) : std::vector<ListeningSocket>();
    if (v6)
        sockets.insert(sockets.end(), v6->begin(), v6->end());
    return ListeningSockets(std::move(sockets));
}

std::optional<ListeningSockets> ListeningSockets::ServingOnThisComputer(
    std::string_view host, std::uint16_t port)
{
    const bool v6Host = host.find(':') != std::string_view::npos;
    std::optional<std::vector<ListeningSocket>> v4;
    // Serving matches no IPv4 socket to an IPv6 host, so for such a host the IPv4 table is not
    // read.
    if (!v6Host) {
        v4 = TableOfThisComputer(Tcp4Table, false);
        if (v4) {
            // Moving the vector out does not empty the optional: v4 still tells the test below
            // that its table was read.
            ListeningSockets serving(ListeningSockets(std::move(*v4)).Serving(host, port));
            if (!serving.All().empty())
                return serving;
        }
    }
    auto v6 = TableOfThisComputer(Tcp6Table, true);
    if (!v4 && !v6)
        return std::nullopt;
    return ListeningSockets(
        v6 ? ListeningSockets(std::move(*v6)).Serving(host, port) : std::vector<ListeningSocket>());
}

std::vector<ListeningSocket> ListeningSockets::OnPort(std::uint16_t port) const
{
    std::vector<ListeningSocket> found;
    for (const ListeningSocket& socket : m_sockets)
        if (socket.port == port)
            found.push_back(socket);
    return found;
}

std::vector<ListeningSocket> ListeningSockets::Serving(std::string_view host, std::uint16_t port) const
{
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes {};
    std::vector<ListeningSocket> found;
    if (!ReadNumericHost(host, v6, bytes))
        return found;
    for (const ListeningSocket& socket : OnPort(port)) {
        bool serves = false;
        if (socket.v6 == v6)
            serves = socket.OnAllAddresses() || socket.address == bytes;
        else if (!v6 && socket.v6)
            serves = socket.OnAllAddresses()
                || (IsMappedV4(socket.address)
                    && std::equal(bytes.begin(), bytes.begin() + 4, socket.address.begin() + 12));
        if (serves)
            found.push_back(socket);
    }
    return found;
}

} // namespace tellaro
