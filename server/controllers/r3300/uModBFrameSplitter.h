#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/settings/uServerNamespace.h"

namespace server {

// Cuts Modbus ASCII frames (":" through CR LF) out of the bytes a transport
// receives, in whatever pieces they arrive. The bytes come from outside, so
// both what may follow a ":" and what may stand before it are bounded. No
// I/O: the transports move bytes in and take frames out. One thread at a
// time uses a splitter.
class TModBFrameSplitter {
public:
    // The most bytes after a frame's ":", its CR LF included, and the most
    // bytes that may come before the ":".
    static constexpr std::size_t MaximumFrameSize = 530;
    static constexpr const char *TooLongText = "Modbus maximum frame size exceeded.";

    enum class TResult {
        Frame,       // the next whole frame is in `frame`
        Incomplete,  // no whole frame yet: append more
        TooLong,     // a bound was passed; everything buffered is dropped
    };

    void Append(std::string_view bytes) { FPending.append(bytes); }
    TResult Next(std::string &frame);
    // The bytes that stood before the ":" of the frame last taken, or of the
    // one still incomplete.
    const std::string &Garbage() const { return FGarbage; }
    bool Empty() const { return FPending.empty(); }
    void Clear();

private:
    // Starts with the ":" once one has come.
    std::string FPending;
    std::string FGarbage;
    bool FFrameTaken = false;
};

} // namespace server
