/*
 * Passes what the bus listener hears to the virtual MessageCallback; the listener gets its handler
 * here but no names, because subscribing is left to the derived constructor.
 */
#include "server/calls/uCvRemoteProcManagerEx.h"

namespace server {

TCvRemoteProcManagerEx::TCvRemoteProcManagerEx(const TServerServices &services, TCallServerOptions options,
                                               TGlobalDataCache &cache)
    : TCVRemoteProcManager(services, std::move(options), cache),
      FClientMessageHandler(std::make_unique<TCVLocalMessage>("TCvRemoteProcManagerEx"))
{
    FClientMessageHandler->SetOnMessage([this](TCVLocalMessage &sender, const std::string &name,
                                               const std::string &data) { MessageCallback(sender, name, data); });
}

TCvRemoteProcManagerEx::~TCvRemoteProcManagerEx()
{
    // Does nothing when a derived destructor has already stopped the messages, but still frees the
    // listener when a derived constructor raised.
    StopMessages();
}

} // namespace server
