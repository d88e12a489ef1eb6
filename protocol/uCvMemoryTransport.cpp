#include "protocol/uCvMemoryTransport.h"

#include <cstring>

namespace protocol {

struct TCvMemoryTransport::TShared {
    std::mutex Lock;
    std::condition_variable Changed;
    // Guarded by Lock; index = the side that reads the bytes or made the writes.
    std::string Inbox[2];
    std::vector<std::string> Writes[2];
    std::chrono::milliseconds ReadTimeout[2]{};
    bool ClosedBy[2]{};

    bool Closed() const { return ClosedBy[0] || ClosedBy[1]; }
};

std::pair<std::unique_ptr<TCvMemoryTransport>, std::unique_ptr<TCvMemoryTransport>> TCvMemoryTransport::CreatePair()
{
    auto shared = std::make_shared<TShared>();
    return {std::unique_ptr<TCvMemoryTransport>(new TCvMemoryTransport(shared, 0)),
            std::unique_ptr<TCvMemoryTransport>(new TCvMemoryTransport(shared, 1))};
}

void TCvMemoryTransport::Write(std::string_view bytes)
{
    std::lock_guard guard(FShared->Lock);
    if (FShared->Closed())
        throw ECvConnectionClosed("Connection closed gracefully.");
    FShared->Inbox[1 - FSide].append(bytes);
    FShared->Writes[FSide].emplace_back(bytes);
    FShared->Changed.notify_all();
}

void TCvMemoryTransport::Read(char *buffer, std::size_t count)
{
    std::unique_lock guard(FShared->Lock);
    std::string &inbox = FShared->Inbox[FSide];
    const auto ready = [&] { return inbox.size() >= count || FShared->Closed(); };
    const std::chrono::milliseconds timeout = FShared->ReadTimeout[FSide];
    if (timeout.count() == 0)
        FShared->Changed.wait(guard, ready);
    else if (!FShared->Changed.wait_for(guard, timeout, ready))
        throw ECvReadTimeout("Read timed out.");
    // Bytes the peer wrote before it closed are still read, as from a socket;
    // after its own Close an end reads nothing.
    if (FShared->ClosedBy[FSide] || inbox.size() < count)
        throw ECvConnectionClosed("Connection closed gracefully.");
    std::memcpy(buffer, inbox.data(), count);
    inbox.erase(0, count);
}

void TCvMemoryTransport::SetReadTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard guard(FShared->Lock);
    FShared->ReadTimeout[FSide] = timeout;
}

void TCvMemoryTransport::Close() noexcept
{
    std::lock_guard guard(FShared->Lock);
    FShared->ClosedBy[FSide] = true;
    FShared->Changed.notify_all();
}

bool TCvMemoryTransport::PeerGone()
{
    std::lock_guard guard(FShared->Lock);
    return FShared->Closed() || !FShared->Inbox[FSide].empty();
}

std::vector<std::string> TCvMemoryTransport::Writes() const
{
    std::lock_guard guard(FShared->Lock);
    return FShared->Writes[FSide];
}

void TCvMemoryTransport::ClearWrites()
{
    std::lock_guard guard(FShared->Lock);
    FShared->Writes[FSide].clear();
}

std::size_t TCvMemoryTransport::Pending() const
{
    std::lock_guard guard(FShared->Lock);
    return FShared->Inbox[FSide].size();
}

} // namespace protocol
