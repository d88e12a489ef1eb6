#pragma once

// A client transport that counts the bytes that pass, to size a call's
// request and reply.

#include "protocol/uCvTransport.h"

#include <cstddef>
#include <memory>
#include <string>

using namespace protocol;

// The calling thread's, as the transport it wraps.
class TCountingTransport final : public TCvTransport {
public:
    explicit TCountingTransport(std::unique_ptr<TCvTransport> inner) : FInner(std::move(inner)) {}
    void Write(std::string_view bytes) override
    {
        Written += bytes.size();
        FInner->Write(bytes);
    }
    void Read(char *buffer, std::size_t count) override
    {
        FInner->Read(buffer, count);
        ReadBytes += count;
    }
    void SetReadTimeout(std::chrono::milliseconds timeout) override { FInner->SetReadTimeout(timeout); }
    void Close() noexcept override { FInner->Close(); }
    std::string PeerAddress() const override { return FInner->PeerAddress(); }
    void SetNoDelay() override { FInner->SetNoDelay(); }

    std::size_t Written = 0;
    std::size_t ReadBytes = 0;

private:
    std::unique_ptr<TCvTransport> FInner;
};
