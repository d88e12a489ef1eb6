#include "protocol/uCvCoalescingTransport.h"

namespace protocol {

void TCvCoalescingTransport::Write(std::string_view bytes)
{
    FPending += bytes;
    if (FPending.size() >= FlushAt)
        Flush();
}

void TCvCoalescingTransport::Read(char *buffer, std::size_t count)
{
    Flush();
    FInner.Read(buffer, count);
}

void TCvCoalescingTransport::Flush()
{
    if (FPending.empty())
        return;
    // Taken first: a write that fails leaves nothing to send twice.
    const std::string pending = std::move(FPending);
    FPending.clear();
    FInner.Write(pending);
}

} // namespace protocol
