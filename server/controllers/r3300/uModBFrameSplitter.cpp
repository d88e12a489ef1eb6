#include "server/controllers/r3300/uModBFrameSplitter.h"

namespace server {

TModBFrameSplitter::TResult TModBFrameSplitter::Next(std::string &frame)
{
    if (FFrameTaken) {
        FGarbage.clear();
        FFrameTaken = false;
    }
    if (FPending.empty() || FPending.front() != ':') {
        const std::size_t start = FPending.find(':');
        const std::size_t dropped = start == std::string::npos ? FPending.size() : start;
        if (FGarbage.size() + dropped > MaximumFrameSize) {
            Clear();
            return TResult::TooLong;
        }
        FGarbage.append(FPending, 0, dropped);
        FPending.erase(0, dropped);
        if (FPending.empty())
            return TResult::Incomplete;
    }
    // The first CR LF after the ":" ends the frame.
    const std::size_t end = FPending.find("\r\n", 1);
    const std::size_t length = end == std::string::npos ? std::string::npos : end + 2;
    if (length != std::string::npos && length - 1 <= MaximumFrameSize) {
        frame.assign(FPending, 0, length);
        FPending.erase(0, length);
        FFrameTaken = true;
        return TResult::Frame;
    }
    if (FPending.size() - 1 >= MaximumFrameSize) {
        Clear();
        return TResult::TooLong;
    }
    return TResult::Incomplete;
}

void TModBFrameSplitter::Clear()
{
    FPending.clear();
    FGarbage.clear();
    FFrameTaken = false;
}

} // namespace server
