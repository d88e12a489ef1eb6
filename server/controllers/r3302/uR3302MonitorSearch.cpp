#include "server/controllers/r3302/uR3302MonitorSearch.h"

#include "KroShare/uKroUtils.h"
#include "platform/uBlockingSocket.h"
#include "server/controllers/r3302/uJSONUtils.h"
#include "server/controllers/r3302/uR3302Finder.h"

#include <boost/beast/http.hpp>

namespace server {

namespace http = boost::beast::http;

namespace {

constexpr const char *SitenamePath = "/api-v1.0/system-settings/names";
// The names answer is a few dozen bytes.
constexpr std::uint64_t MaxAnswerBody = 64 * 1024;

} // namespace

TR3302MonitorSearch::TR3302MonitorSearch(TThreadSafeMonitorSearchResults &results, TR3302SearchOptions options)
    : TMonitorSearchThread(results, {.Model = "R3302",
                                     .MonitorType = 2,
                                     .Packet = BuildR3302Query(),
                                     .Adapters = options.Adapters,
                                     .Port = options.QueryPort,
                                     .SendPortBase = options.ListenPortBase}),
      FOptions(std::move(options))
{
    Start();
}

TR3302MonitorSearch::~TR3302MonitorSearch()
{
    Stop();
}

bool TR3302MonitorSearch::IsAnswer(const std::vector<std::uint8_t> &datagram) const
{
    return IsR3302Reply(datagram);
}

std::optional<std::string> TR3302MonitorSearch::ReadSitename(platform::TBlockingSocket &client,
                                                             const std::string &host)
{
    const auto deadline = std::chrono::steady_clock::now() + FOptions.Timeout;
    const auto left = [&] {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (ms.count() <= 0)
            throw platform::ESocketError(platform::SocketError::TimedOut, "Connection timed out");
        return ms;
    };
    if (!Connect(client, host, FOptions.SiteNamePort, FOptions.Timeout))
        return std::nullopt;
    const std::string hostHeader =
        FOptions.SiteNamePort == 80 ? host : host + ":" + std::to_string(FOptions.SiteNamePort);
    client.SetTimeout(left());
    client.SendString(std::string("GET ") + SitenamePath + " HTTP/1.1\r\nHost: " + hostHeader +
                      "\r\nConnection: close\r\n\r\n");

    http::response_parser<http::string_body> parser;
    parser.eager(true);
    parser.body_limit(MaxAnswerBody);
    std::string pending;  // received, not yet taken by the parser
    boost::beast::error_code error;
    while (!parser.is_done()) {
        client.SetTimeout(left());
        try {
            pending += client.Receive();
        } catch (const platform::ESocketError &e) {
            // The answer may end with the connection.
            if (e.Code() != platform::SocketError::ConnectionReset || !parser.is_header_done())
                throw;
            parser.put_eof(error);
            if (error)
                throw ER3302SearchHttpError("Incomplete HTTP answer: " + error.message());
            break;
        }
        while (!pending.empty() && !parser.is_done()) {
            const std::size_t used = parser.put(boost::asio::buffer(pending), error);
            pending.erase(0, used);
            if (error == http::error::need_more)
                break;
            if (error)
                throw ER3302SearchHttpError("Invalid HTTP answer: " + error.message());
        }
    }
    const unsigned status = parser.get().result_int();
    if (status / 100 != 2)
        throw ER3302SearchHttpError("HTTP status " + std::to_string(status) + " for http://" + hostHeader +
                                    SitenamePath);
    const std::optional<nlohmann::json> answer = TJSONUtils::Parse(parser.get().body());
    const nlohmann::json &data = TJSONUtils::ObjectMember(TJSONUtils::AsObject(answer ? &*answer : nullptr), "data");
    return Replace(TJSONUtils::StringMember(data, "name"), "_");
}

} // namespace server
