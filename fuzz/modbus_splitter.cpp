// Bytes a controller link receives, cut into Modbus ASCII frames. The first
// input byte chooses how the rest arrives in pieces; the frames, the garbage
// before each and the refusals must not depend on the pieces.

#include "fuzz/FuzzSupport.h"
#include "server/controllers/r3300/uModBFrameSplitter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace server;

namespace {

using TSplitter = TModBFrameSplitter;

struct TOutcome {
    std::vector<std::string> Frames;
    std::vector<std::string> Garbage;
    bool Refused = false;

    bool operator==(const TOutcome &) const = default;
};

// Takes every frame the splitter holds; false once it refused.
bool Drain(TSplitter &splitter, TOutcome &outcome)
{
    std::string frame;
    for (;;) {
        switch (splitter.Next(frame)) {
        case TSplitter::TResult::Frame:
            Require(frame.size() >= 3 && frame.front() == ':' && frame.ends_with("\r\n"),
                    "a frame runs from its \":\" to CR LF");
            Require(frame.find("\r\n") == frame.size() - 2, "the first CR LF ends a frame");
            Require(frame.size() - 1 <= TSplitter::MaximumFrameSize, "a frame keeps within its bound");
            Require(splitter.Garbage().size() <= TSplitter::MaximumFrameSize &&
                        splitter.Garbage().find(':') == std::string::npos,
                    "garbage keeps within its bound and holds no \":\"");
            outcome.Frames.push_back(frame);
            outcome.Garbage.push_back(splitter.Garbage());
            break;
        case TSplitter::TResult::Incomplete:
            return true;
        case TSplitter::TResult::TooLong:
            Require(splitter.Empty(), "a refusal drops what was buffered");
            outcome.Refused = true;
            return false;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned pieceSeed = data[0];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    TOutcome whole;
    {
        TSplitter splitter;
        splitter.Append(bytes);
        Drain(splitter, whole);
    }

    // Pieces of 1 to 64 bytes, as reads may bring them.
    TOutcome pieces;
    TSplitter splitter;
    unsigned state = pieceSeed * 2654435761u + 1;
    for (std::size_t at = 0; at < bytes.size();) {
        state = state * 1103515245u + 12345u;
        const std::size_t length = 1 + (state >> 16) % 64;
        splitter.Append(bytes.substr(at, length));
        at += length;
        if (!Drain(splitter, pieces))
            break;
    }
    Require(pieces == whole, "the pieces a stream arrives in change nothing up to a refusal");
    return 0;
}
