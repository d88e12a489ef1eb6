/*
 * Finds R3300 controllers by UDP probe and reads each one's site name with a Modbus ASCII request
 * over TCP. The base class runs the search and calls back into IsAnswer and ReadSitename. A name
 * passes from RequestSitename, which collects one line, through ValidateModbusData to
 * DecodeSitename, which turns the hex into text.
 */
#include "server/controllers/r3300/uR3300MonitorSearch.h"

#include "KroShare/uKroCodePage.h"
#include "platform/uBlockingSocket.h"

namespace server {

namespace {

// Slave 247, read 16 holding registers from 0x1400: the site name.
constexpr std::string_view SitenameRequest = ":F70314000010E2\r\n";
// A reply line holds at most 255 data bytes in hex and its frame.
constexpr std::size_t MaxLineLength = 600;

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// Gives -1 for a character outside the table, lower-case hex included, since npos converts to -1.
int HexValue(char c) { return static_cast<int>(HexDigits.find(c)); }

} // namespace

TR3300MonitorSearch::TR3300MonitorSearch(TThreadSafeMonitorSearchResults &results, TR3300SearchOptions options)
    : TMonitorSearchThread(results, {.Model = "R3300",
                                     .MonitorType = 1,
                                     .Packet = {R3300BroadcastMessage.begin(), R3300BroadcastMessage.end()},
                                     .Adapters = options.Adapters,
                                     .Port = options.ProbePort,
                                     .SendPortBase = options.SendPortBase}),
      FOptions(std::move(options))
{
    // Address i listens on ListenPortBase + i, so by default the second one uses port 10049.
    const std::vector<std::string> ips = FOptions.HostAddresses ? *FOptions.HostAddresses : platform::HostAddresses();
    for (std::size_t i = 0; i < ips.size(); ++i)
        Bind(ips[i], FOptions.ListenPortBase + static_cast<int>(i));
    // Starting comes last because the search uses FOptions and the bound sockets.
    Start();
}

TR3300MonitorSearch::~TR3300MonitorSearch()
{
    // Must happen here, while FOptions and the overrides still exist.
    Stop();
}

bool TR3300MonitorSearch::IsAnswer(const std::vector<std::uint8_t> &) const
{
    return true;
}

std::optional<std::string> TR3300MonitorSearch::ReadSitename(platform::TBlockingSocket &client, const std::string &host)
{
    client.SetTimeout(FOptions.ReadTimeout);
    if (!Connect(client, host, FOptions.SiteNamePort, FOptions.ConnectTimeout))
        return std::nullopt;
    // A reply that can't be decoded gives an empty name, whereas a failed connection gives none.
    return DecodeModbusData(RequestSitename(client));
}

std::string TR3300MonitorSearch::RequestSitename(platform::TBlockingSocket &client)
{
    client.SendString(SitenameRequest);
    std::string line;
    while (line.find('\n') == std::string::npos) {
        if (line.size() > MaxLineLength)
            break;
        line += client.Receive();
    }
    if (const std::size_t end = line.find('\n'); end != std::string::npos)
        line.erase(end);
    // The length rule counts the frame without its line end.
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

bool TR3300MonitorSearch::ValidateModbusData(std::string_view line)
{
    if (line.size() < 10 || line[0] != ':')
        return false;
    for (std::size_t i = 1; i + 1 < line.size(); ++i)
        if (HexValue(line[i]) < 0)
            return false;
    // Characters 1-2 are the slave and 3-4 the function; an exception reply carries 83 and is
    // refused.
    return line.substr(3, 2) == "03";
}

std::optional<std::string> TR3300MonitorSearch::DecodeSitename(std::string_view line)
{
    if (!ValidateModbusData(line))
        return std::nullopt;
    // For 16 registers the count is "20", or 32 bytes, so the line needs at least 7 + 64 = 71
    // characters.
    const std::size_t count = static_cast<std::size_t>(HexValue(line[5]) * 16 + HexValue(line[6]));
    if (7 + 2 * count > line.size())
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const char high = line[7 + 2 * i], low = line[8 + 2 * i];
        if (HexValue(high) < 0 || HexValue(low) < 0)
            return std::nullopt;
        const int value = HexValue(high) * 16 + HexValue(low);
        // Unused registers of a short name hold NULs, which must not end up in the text.
        if (value != 0)
            bytes += static_cast<char>(value);
    }
    return AnsiToUtf8(bytes);
}

std::string TR3300MonitorSearch::DecodeModbusData(std::string_view line)
{
    return DecodeSitename(line).value_or("");
}

} // namespace server
