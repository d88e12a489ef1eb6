// Requests per second of the string real-time document of an R3302 (eight
// strings, about 1 KB of JSON) through the controller's web client over HTTPS
// with keep-alive, against a minimal responder on port 443 of a loopback
// address, beside the bare TLS round trip of the same request and answer
// bytes on one kept connection: the difference is what the client adds
// (headers, HTTP parsing, JSON parsing, the lock and the connection checks).

#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/settings/uServerParameters.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uTestCertificate.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

using namespace model;
using namespace server;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr const char *RealtimePath = "api-velto-v1.0/realtime";

// A string real-time answer: per string its current, voltage, temperature
// and ripple, and its state.
std::string StringRealtimeAnswer()
{
    nlohmann::json measurements = nlohmann::json::array();
    nlohmann::json states = nlohmann::json::array();
    for (int string = 1; string <= 8; ++string) {
        const std::string shId = std::to_string(string * 10);
        for (const char *type : {"4", "7", "22", "26"})
            measurements.push_back({shId, type, std::to_string(12.5 * string)});
        states.push_back({shId, "2"});
    }
    return nlohmann::json{{"measurements", measurements}, {"string_states", states}}.dump();
}

// Answers every request of each connection with the same document, one
// connection at a time, over TLS, on its own thread.
class THttpsResponder {
public:
    THttpsResponder(const std::string &address, const TTestCertificateFiles &certificate, std::string body)
        : FBody(std::move(body)), FAcceptor(FIo, {asio::ip::make_address(address), 443})
    {
        FTls.use_certificate_chain_file(certificate.Certificate.string());
        FTls.use_private_key_file(certificate.Key.string(), asio::ssl::context::pem);
        FThread = std::thread([this] { Serve(); });
    }
    // The client must have gone: a connection in progress ends when its
    // client closes it.
    ~THttpsResponder()
    {
        asio::post(FIo, [this] {
            boost::system::error_code ignored;
            FAcceptor.close(ignored);
        });
        FThread.join();
    }
    THttpsResponder(const THttpsResponder &) = delete;
    THttpsResponder &operator=(const THttpsResponder &) = delete;

    // The bytes of one answer.
    std::string AnswerBytes() const
    {
        std::ostringstream out;
        out << Answer();
        return out.str();
    }

private:
    http::response<http::string_body> Answer() const
    {
        http::response<http::string_body> answer{http::status::ok, 11};
        answer.set(http::field::content_type, "application/json");
        answer.body() = FBody;
        answer.prepare_payload();
        return answer;
    }

    void Serve()
    {
        for (;;) {
            boost::system::error_code error;
            beast::ssl_stream<beast::tcp_stream> stream(FIo, FTls);
            bool accepted = false;
            FAcceptor.async_accept(beast::get_lowest_layer(stream).socket(),
                                   [&](const boost::system::error_code &e) {
                                       error = e;
                                       accepted = true;
                                   });
            FIo.restart();
            FIo.run();
            if (!accepted || error)
                return;
            beast::get_lowest_layer(stream).socket().set_option(tcp::no_delay(true), error);
            stream.handshake(asio::ssl::stream_base::server, error);
            beast::flat_buffer buffer;
            const http::response<http::string_body> answer = Answer();
            while (!error) {
                http::request<http::string_body> request;
                http::read(stream, buffer, request, error);
                if (!error)
                    http::write(stream, answer, error);
            }
        }
    }

    const std::string FBody;
    asio::io_context FIo;
    asio::ssl::context FTls{asio::ssl::context::tls_server};
    tcp::acceptor FAcceptor;
    std::thread FThread;
};

// The responder on a loopback address of its own, with a self-signed
// certificate for it.
struct TPeer {
    TLoopbackAddress Address{{443}};
    TTempFolder Folder;
    THttpsResponder Responder{
        Address.Text(), MakeSelfSignedServerCertificate(Folder.Path(), "bench", {{}, {Address.Text()}}),
        StringRealtimeAnswer()};
};

void BM_R3302HttpsStringRealtime(benchmark::State &state)
{
    TPeer peer;
    auto settings = TConnectionInfoSocket::Create();
    settings->SetHost(peer.Address.Text());
    settings->SetPort(443);
    settings->SetTimeOut(5000);
    TR3302LinkSettings link;
    link.VeltoVersion = "5.2.0.14";
    const TServerParameters parameters;
    const TServerServices services(parameters);
    TR3302Connection connection(services, 0, *settings, link);
    for (auto _ : state) {
        const std::optional<nlohmann::json> answer = connection.Get(RealtimePath);
        if (!answer || !answer->contains("measurements"))
            state.SkipWithError("no real-time document");
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_RawTlsRoundTripOfTheSameSize");
}
BENCHMARK(BM_R3302HttpsStringRealtime)->UseRealTime();

void BM_RawTlsRoundTripOfTheSameSize(benchmark::State &state)
{
    TPeer peer;
    // The request as the client sends it.
    http::request<http::string_body> request{http::verb::get, std::string("/") + RealtimePath, 11};
    request.set(http::field::host, peer.Address.Text());
    request.set(http::field::content_type, "application/json");
    request.set("X-Velto-Version", "5.2.0.14");
    request.prepare_payload();
    std::ostringstream out;
    out << request;
    const std::string requestBytes = out.str();
    std::string answer(peer.Responder.AnswerBytes().size(), '\0');

    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(tls.native_handle(), TLS1_2_VERSION);
    tls.set_verify_mode(asio::ssl::verify_none);
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    beast::get_lowest_layer(stream).connect(tcp::endpoint(asio::ip::make_address(peer.Address.Text()), 443));
    beast::get_lowest_layer(stream).socket().set_option(tcp::no_delay(true));
    stream.handshake(asio::ssl::stream_base::client);
    for (auto _ : state) {
        asio::write(stream, asio::buffer(requestBytes));
        asio::read(stream, asio::buffer(answer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawTlsRoundTripOfTheSameSize)->UseRealTime();

} // namespace
