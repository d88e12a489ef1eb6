#pragma once

#include "KroShare/uKroExceptions.h"

#include <cstdint>
#include <functional>
#include <string>

using namespace kroshare;

// The process's private messages: a handler answers one message number in
// 0x8001..0xBFFE; KroPostMessage, from any thread, queues a message for the
// window thread, where the first handler registered for its number runs.
// All messages go through one window-thread receiver, so they are handled in
// posting order.

KRO_DECLARE_EXCEPTION(EKroWinMessage, Exception);

// What a handler receives; Result is preset to 0.
struct TKroMessage {
    std::int32_t Msg = 0;
    std::intptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

using TKroMessageEvent = std::function<void(TKroMessage &)>;

// A handler of one message number. Handlers are made, changed and destroyed
// on the window thread; each registers itself for its whole life.
class TKroCustomWinMessage {
public:
    explicit TKroCustomWinMessage(std::string name);
    virtual ~TKroCustomWinMessage();
    TKroCustomWinMessage(const TKroCustomWinMessage &) = delete;
    TKroCustomWinMessage &operator=(const TKroCustomWinMessage &) = delete;

    const std::string &Name() const { return FName; }
    std::int32_t WinMessage() const { return FWinMessage; }
    // Raises EKroWinMessage for a number another handler answers, or one
    // outside 0x8001..0xBFFE; 0 answers nothing.
    void SetWinMessage(std::int32_t number);
    const TKroMessageEvent &OnMessage() const { return FOnMessage; }
    void SetOnMessage(TKroMessageEvent handler) { FOnMessage = std::move(handler); }

    // While a form loads its handlers, SetWinMessage only stores the number;
    // Loaded applies it with the checks.
    void BeginLoading() { FLoading = true; }
    virtual void Loaded();

    virtual void DoMessage(TKroMessage &message);

private:
    const std::string FName;
    std::int32_t FWinMessage = 0;
    TKroMessageEvent FOnMessage;
    bool FLoading = false;
    // The number stored while loading.
    std::int32_t FLoadedWinMessage = 0;
};

// The handler as forms place it.
class TKroWinMessage final : public TKroCustomWinMessage {
public:
    using TKroCustomWinMessage::TKroCustomWinMessage;
};

// Makes the window-thread receiver; call on the window thread once the Qt
// application exists (the first handler does it too).
void CreateMessageHandle();
// Queues the message for the window thread. Any thread. Before the receiver
// exists no handler can answer, and the message is dropped.
void KroPostMessage(std::int32_t msg, std::intptr_t wParam, std::intptr_t lParam);
// The first registered handler answering the number; null when none does.
// Window thread.
TKroCustomWinMessage *FindMessageHandler(std::int32_t number);
