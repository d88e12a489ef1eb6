#pragma once

#include "server/settings/uServerNamespace.h"

namespace platform {
class TDialogs;
}

namespace server {

// While it lives, the library's messages (KroShowMessage) appear as message
// boxes of the window mode. A message from another thread is shown on the
// window thread without waiting for the box, so a thread that the window
// thread joins never blocks on a person. Made and freed on the thread that
// runs the Qt application, one at a time; the dialogs must outlive it.
class TWindowMessages {
public:
    explicit TWindowMessages(platform::TDialogs &dialogs);
    // Restores standard error as the messages' way out.
    ~TWindowMessages();
    TWindowMessages(const TWindowMessages &) = delete;
    TWindowMessages &operator=(const TWindowMessages &) = delete;
};

} // namespace server
