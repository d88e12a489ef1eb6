// Framed texts and notification frames as a peer sends them: the login
// texts and call names a server reads, the notifications a client reads.
// What the reader accepts stays within its cap and holds no byte above 127.

#include "KroShare/uKroLog.h"
#include "fuzz/FuzzSupport.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uTCPMessageQueue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace kroshare;
using namespace protocol;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every failed read logs a line; the fuzzer needs none of them.
    KroLogSetMask({});
    return 0;
}

namespace {

bool Ascii(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 127; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (const bool notifications : {false, true}) {
        auto [peer, reader] = TCvMemoryTransport::CreatePair();
        peer->Write(bytes);
        peer->Close();
        try {
            for (;;) {
                if (notifications) {
                    const TCvNotification notification = ReadNotification(*reader);
                    Require(notification.Name.size() <= CvMaxLoginText, "a notification name within its cap");
                    Require(notification.Data.size() <= CvMaxNotificationText, "notification data within its cap");
                    Require(Ascii(notification.Name) && Ascii(notification.Data), "notification texts in ASCII");
                } else {
                    const std::string text = GetDataP(*reader, CvMaxLoginText);
                    Require(text.size() <= CvMaxLoginText, "a login text within its cap");
                    Require(Ascii(text), "a login text in ASCII");
                }
            }
        } catch (const ECvNetworkError &) {
        }
    }
    return 0;
}
