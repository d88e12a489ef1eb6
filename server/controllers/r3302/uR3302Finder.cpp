#include "server/controllers/r3302/uR3302Finder.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3302/uJSONUtils.h"
#include "server/controllers/r3302/uR3302Connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <string_view>

namespace server {

namespace {

void AppendByte(std::vector<std::uint8_t> &packet, std::uint8_t value)
{
    packet.push_back(value);
}

void AppendWord(std::vector<std::uint8_t> &packet, std::uint16_t value)
{
    packet.push_back(static_cast<std::uint8_t>(value >> 8));
    packet.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void AppendLabel(std::vector<std::uint8_t> &packet, std::string_view label)
{
    packet.push_back(static_cast<std::uint8_t>(label.size()));
    packet.insert(packet.end(), label.begin(), label.end());
}

} // namespace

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
    return std::search(reply.begin(), reply.end(), Model.begin(), Model.end()) != reply.end();
}

TR3302Finder::TR3302Finder(const TServerServices &services, TR3302FinderOptions options)
    : FServices(services), FOptions(std::move(options)), FBroadcastMessage(BuildR3302Query())
{
    const std::vector<std::string> ips = FOptions.HostAddresses ? *FOptions.HostAddresses : platform::HostAddresses();
    for (std::size_t i = 0; i < ips.size(); ++i)
        Bind(ips[i], FOptions.ListenPortBase + static_cast<int>(i));
}

TR3302Finder::~TR3302Finder()
{
    for (const TSocket &s : FSockets)
        close(s.Fd);
}

const TR3302Finder::TSocket *TR3302Finder::Bind(const std::string &address, int port)
{
    for (const TSocket &s : FSockets)
        if (s.Address == address && s.Port == port)
            return &s;
    const int fd = platform::BindBroadcastSocket(address, port);
    if (fd < 0) {
        KroLog("R3302 finder: cannot bind " + address + ":" + std::to_string(port), kltDebug);
        return nullptr;
    }
    return &FSockets.emplace_back(TSocket{fd, address, port});
}

void TR3302Finder::FindR3302s()
{
    FR3302s.clear();
    // Replies left over from an earlier search are not this search's.
    for (const TSocket &s : FSockets) {
        std::array<std::uint8_t, 1500> buffer;
        while (recv(s.Fd, buffer.data(), buffer.size(), MSG_DONTWAIT) >= 0) {
        }
    }
    SendBroadcast();
    if (FSockets.empty())
        throw ER3302Finder("R3302 search: no address could be bound to send the query or hear replies");
    Collect();
    ResolveSitenames();
}

void TR3302Finder::ResolveSitenames()
{
    for (TR3302FinderResult &r : FR3302s) {
        r.PortNumber = 80;
        try {
            r.Sitename = GetSitename(r.IpAddress, 80, r.PlatformId);
            continue;
        } catch (const std::exception &onHttp) {
            r.PortNumber = 443;
            try {
                r.Sitename = GetSitename(r.IpAddress, 443, r.PlatformId);
            } catch (const std::exception &onHttps) {
                r.Sitename = std::string(onHttp.what()) + "/" + onHttps.what();
                r.PlatformId = -1;
            }
        }
    }
}

std::string TR3302Finder::GetSitename(const std::string &address, int port, int &platformId) const
{
    platformId = -1;
    const std::unique_ptr<TConnectionInfoSocket> settings = TConnectionInfoSocket::Create();
    settings->SetHost(address);
    settings->SetPort(port);
    settings->SetTimeOut(static_cast<int>(FOptions.SiteNameTimeout.count()));
    settings->SetMonitorType(2);
    settings->EndUpdate();
    TR3302Connection connection(FServices, 0, *settings, TR3302LinkSettings{});
    // The leading "/" gives the URL two slashes after the host, as the controllers are asked.
    const std::optional<nlohmann::json> reply = connection.Get("/api-velto-v1.0/configuration/system-info");
    const nlohmann::json &info = TJSONUtils::AsObject(reply ? &*reply : nullptr);
    const std::string name = Replace(TJSONUtils::StringMember(info, "name"), "_");
    platformId = TJSONUtils::ReadJSONNumber(&info, "platform_id", -1);
    return name;
}

void TR3302Finder::SendBroadcast()
{
    std::vector<platform::NetworkAdaptor> adapters;
    try {
        adapters = FOptions.Adapters();
    } catch (const std::exception &e) {
        KroLogExcept(e, "TR3302Finder.SendBroadcast");
        return;
    }
    platform::SendOnEachAdapter(adapters, FBroadcastMessage, FOptions.QueryPort,
                                [this](const std::string &address, int k) {
                                    const TSocket *s = Bind(address, FOptions.ListenPortBase + k);
                                    return s ? s->Fd : -1;
                                });
}

void TR3302Finder::Collect()
{
    const auto deadline = std::chrono::steady_clock::now() + FOptions.CollectTime;
    std::vector<pollfd> fds;
    for (const TSocket &s : FSockets)
        fds.push_back({s.Fd, POLLIN, 0});
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        if (fds.empty()) {
            poll(nullptr, 0, static_cast<int>(left.count()));
            continue;
        }
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0)
            continue;
        for (const pollfd &p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            const std::optional<platform::TDatagram> reply = platform::ReceiveDatagram(p.fd);
            if (!reply || !IsR3302Reply(reply->Data))
                continue;
            const bool known = std::any_of(FR3302s.begin(), FR3302s.end(),
                                           [&](const TR3302FinderResult &r) { return r.IpAddress == reply->Sender; });
            if (!known)
                FR3302s.push_back({.IpAddress = reply->Sender});
        }
    }
}

} // namespace server
