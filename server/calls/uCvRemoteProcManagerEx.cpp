#include "server/calls/uCvRemoteProcManagerEx.h"

TCvRemoteProcManagerEx::TCvRemoteProcManagerEx(TCallServerOptions options, TGlobalDataCache &cache)
    : TCVRemoteProcManager(std::move(options), cache),
      FClientMessageHandler(std::make_unique<TCVLocalMessage>("TCvRemoteProcManagerEx"))
{
    FClientMessageHandler->SetOnMessage([this](TCVLocalMessage &sender, const std::string &name,
                                               const std::string &data) { MessageCallback(sender, name, data); });
}

TCvRemoteProcManagerEx::~TCvRemoteProcManagerEx()
{
    StopMessages();
}
