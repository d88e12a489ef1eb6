#include "KroShare/uKroMessageHook.h"

#include <atomic>
#include <iostream>

namespace kroshare {

namespace {

std::atomic<TKroMessageHandler> Handler{nullptr};

} // namespace

void KroSetMessageHandler(TKroMessageHandler handler)
{
    Handler.store(handler);
}

void KroShowMessage(const std::string &text)
{
    if (const TKroMessageHandler handler = Handler.load())
        handler(text);
    else
        std::cerr << text << std::endl;
}

} // namespace kroshare
