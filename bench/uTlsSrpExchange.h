#pragma once

// The TLS-SRP yardstick of the benchmarks of small calls: the same bytes as
// a call, each side's part in one write (one record), over the call
// connection's own TLS-SRP transports on loopback, Nagle off on both ends.

#include "KroShare/uKroChallenge.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "protocol/uTlsSrpServerTransport.h"
#include "testing/uLoopbackPeer.h"

#include <unistd.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kroshare;
using namespace protocol;

// The one account the echo peer knows.
class TBenchSrpAccount : public ISrpVerifierSource {
public:
    std::shared_ptr<const TSrpVerifierSet> CurrentSet() override { return FSet; }
    void LoginFailed() override {}

private:
    std::shared_ptr<const TSrpVerifierSet> FSet = std::make_shared<const TSrpVerifierSet>(
        std::vector<TSrpAccount>{{"BENCH", GetPasswordHash("BENCH", "bench")}});
};

// A client logged in to a loopback TLS-SRP peer that reads a request of
// `requestSize` bytes, answers `replySize` bytes and reads the next, until
// the client goes. One thread at a time.
class TTlsSrpExchange {
public:
    TTlsSrpExchange(std::size_t requestSize, std::size_t replySize)
        : FRequest(requestSize, 'q'), FReply(replySize, '\0'), FContext(TTlsSrpOptions{}),
          FPeer([this, requestSize, replySize](int client) {
              // The peer closes its own handle; the transport takes a copy.
              TTlsSrpServerTransport transport(::dup(client), FContext, FAccount);
              try {
                  transport.Handshake();
                  transport.SetNoDelay();
                  std::string request(requestSize, '\0');
                  const std::string reply(replySize, 'r');
                  for (;;) {
                      transport.Read(request.data(), request.size());
                      transport.Write(reply);
                  }
              } catch (const ECvNetworkError &) {
                  // The client went.
              }
          }),
          FClient(TTlsSrpOptions{}, "bench", GetPasswordHash("BENCH", "bench"))
    {
        FClient.Connect("127.0.0.1", FPeer.Port(), std::chrono::seconds(5));
        FClient.SetNoDelay();
    }
    // The peer returns once the client has closed.
    ~TTlsSrpExchange() { FClient.Close(); }
    TTlsSrpExchange(const TTlsSrpExchange &) = delete;
    TTlsSrpExchange &operator=(const TTlsSrpExchange &) = delete;

    // One request up and its whole reply down.
    void RoundTrip()
    {
        FClient.Write(FRequest);
        FClient.Read(FReply.data(), FReply.size());
    }
    // The same after asking, without waiting, whether the peer is gone, as
    // the call connection does before it writes each call.
    void CheckedRoundTrip()
    {
        if (FClient.PeerGone())
            throw std::runtime_error("the echo peer went");
        RoundTrip();
    }

private:
    std::string FRequest;
    std::string FReply;
    TBenchSrpAccount FAccount;
    const TTlsSrpServerContext FContext;
    TLoopbackPeer FPeer;
    // Declared after the peer: it goes first, which lets the peer's thread end.
    TTlsSrpClientTransport FClient;
};
