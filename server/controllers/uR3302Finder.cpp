/*
 * Builds the DNS service query that R3302 controllers answer and recognizes their replies. The
 * small append helpers write the packet front to back into one vector, so the order of the calls
 * is the layout on the wire.
 */
#include "server/controllers/uR3302Finder.h"

#include <algorithm>
#include <string_view>

namespace {

void AppendByte(std::vector<std::uint8_t> &packet, std::uint8_t value)
{
    packet.push_back(value);
}

// DNS sends the high byte first: 12 becomes the bytes 0 and 12, whatever the byte order of the
// host.
void AppendWord(std::vector<std::uint8_t> &packet, std::uint16_t value)
{
    packet.push_back(static_cast<std::uint8_t>(value >> 8));
    packet.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// A label is one length byte followed by its characters, so "_http" takes six bytes, the first
// being 5. DNS allows at most 63 characters in a label.
void AppendLabel(std::vector<std::uint8_t> &packet, std::string_view label)
{
    packet.push_back(static_cast<std::uint8_t>(label.size()));
    packet.insert(packet.end(), label.begin(), label.end());
}

} // namespace

// The result has 34 bytes: 12 of header, 17 for the three labels, 1 to end the name and 4 for type
// and class.
std::vector<std::uint8_t> BuildR3302Query()
{
    std::vector<std::uint8_t> packet;
    AppendWord(packet, 0);  // transaction id
    AppendWord(packet, 0);  // flags: standard query
    AppendWord(packet, 1);  // questions
    AppendWord(packet, 0);  // answers
    AppendWord(packet, 0);  // authority records
    AppendWord(packet, 0);  // additional records
    AppendLabel(packet, "_http");
    AppendLabel(packet, "_tcp");
    AppendLabel(packet, "local");
    AppendByte(packet, 0);   // end of name
    AppendWord(packet, 12);  // type PTR
    AppendWord(packet, 1);   // class IN
    return packet;
}

bool IsR3302Reply(const std::vector<std::uint8_t> &reply)
{
    static constexpr std::string_view Model = "R3302";
    // An empty reply, or one shorter than the five characters, gives false.
    return std::search(reply.begin(), reply.end(), Model.begin(), Model.end()) != reply.end();
}
