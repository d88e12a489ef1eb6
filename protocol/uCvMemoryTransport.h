#pragma once

#include "protocol/uCvTransport.h"
#include "protocol/uProtocolNamespace.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace protocol {

// One end of a connected pair of byte streams in memory, for tests and
// fuzzing. Each end records the writes it made, so tests can count them.
// Like every transport, one thread reads and writes an end; Close and the
// write record may be used from any thread.
class TCvMemoryTransport final : public TCvTransport {
public:
    // Two connected ends: what one writes, the other reads.
    static std::pair<std::unique_ptr<TCvMemoryTransport>, std::unique_ptr<TCvMemoryTransport>> CreatePair();

    void Write(std::string_view bytes) override;
    void Read(char *buffer, std::size_t count) override;
    void SetReadTimeout(std::chrono::milliseconds timeout) override;
    void Close() noexcept override;
    std::string PeerAddress() const override { return "memory"; }
    // Either end closed, or bytes written to this end wait unread.
    bool PeerGone() override;

    // Each write this end made, in order.
    std::vector<std::string> Writes() const;
    void ClearWrites();
    // Bytes written to this end that it has not read yet.
    std::size_t Pending() const;

private:
    struct TShared;
    TCvMemoryTransport(std::shared_ptr<TShared> shared, int side) : FShared(std::move(shared)), FSide(side) {}

    // Constant after construction: the pair's state, guarded by its own lock.
    const std::shared_ptr<TShared> FShared;
    const int FSide;
};

} // namespace protocol
