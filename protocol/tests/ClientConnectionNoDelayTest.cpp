/*
 * Checks that a client connection asks its transport for no delay as soon as it is constructed. A
 * probe wraps one end of a memory pair, passes the stream calls on and records the request in a
 * flag owned by the test.
 */
#include "protocol/uCvClientConnection.h"
#include "protocol/uCvMemoryTransport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace protocol;

namespace {

// A memory stream that remembers whether small writes were asked to leave at once.
class TNoDelayProbe final : public TCvTransport {
public:
    TNoDelayProbe(std::unique_ptr<TCvTransport> inner, bool &noDelay) : FInner(std::move(inner)), FNoDelay(noDelay) {}
    void Write(std::string_view bytes) override { FInner->Write(bytes); }
    void Read(char *buffer, std::size_t count) override { FInner->Read(buffer, count); }
    void SetReadTimeout(std::chrono::milliseconds timeout) override { FInner->SetReadTimeout(timeout); }
    void Close() noexcept override { FInner->Close(); }
    std::string PeerAddress() const override { return FInner->PeerAddress(); }
    void SetNoDelay() override { FNoDelay = true; }

private:
    std::unique_ptr<TCvTransport> FInner;
    // A reference, because the connection takes ownership of the probe and the test still has to
    // read the flag.
    bool &FNoDelay;
};

TEST(ClientConnection, SwitchesNaglesAlgorithmOffOnItsConnection)
{
    auto [client, server] = TCvMemoryTransport::CreatePair();
    bool noDelay = false;
    TCvClientConnection connection(std::make_unique<TNoDelayProbe>(std::move(client), noDelay));
    EXPECT_TRUE(noDelay);
}

} // namespace
