/*
 * Carries numbered messages from the posting thread to a handler on the window thread. One shared
 * record, made on first use, holds the registered handlers and the receiver object. A post becomes
 * a queued invocation of that receiver, and the handler is looked up by number only when the
 * invocation runs. A handler destroyed or renumbered in the meantime is therefore not called, and
 * a message whose number has no handler by then is dropped.
 */
#include "client/foundation/uKroWinMessage.h"

#include "client/foundation/uClientExceptionReport.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr std::int32_t FirstPrivateMessage = 0x8000;
constexpr std::int32_t LastPrivateMessage = 0xBFFF;

struct TMessageWindow {
    std::mutex Lock; // guards every field
    // Registration order: the first handler of a number answers it.
    std::vector<TKroCustomWinMessage *> Handlers;
    // A child of the Qt application, so it goes with it.
    QPointer<QObject> Receiver;
};

TMessageWindow &Window()
{
    static TMessageWindow window;
    return window;
}

void Dispatch(TKroMessage message)
{
    // The lookup has released the lock by the time DoMessage runs, so a handler may post messages
    // or create other handlers; with the non-recursive mutex still held, that would deadlock.
    TKroCustomWinMessage *handler = FindMessageHandler(message.Msg);
    if (!handler)
        return;
    // A handler's failure must not unwind through Qt's event loop.
    try {
        handler->DoMessage(message);
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

} // namespace

TKroCustomWinMessage::TKroCustomWinMessage(std::string name) : FName(std::move(name))
{
    // Comes before the guard because it locks the same non-recursive mutex.
    CreateMessageHandle();
    TMessageWindow &window = Window();
    const std::lock_guard guard(window.Lock);
    window.Handlers.push_back(this);
}

TKroCustomWinMessage::~TKroCustomWinMessage()
{
    TMessageWindow &window = Window();
    const std::lock_guard guard(window.Lock);
    std::erase(window.Handlers, this);
}

void TKroCustomWinMessage::SetWinMessage(std::int32_t number)
{
    if (FLoading) {
        FLoadedWinMessage = number;
        return;
    }
    // Without this return the lookup below would find this very handler and raise on its own
    // number.
    if (number == FWinMessage)
        return;
    if (number == 0) {
        FWinMessage = 0;
        return;
    }
    if (const TKroCustomWinMessage *other = FindMessageHandler(number))
        throw EKroWinMessage(other->Name() + " Already uses Message " + std::to_string(number));
    // Both bounds are excluded: 32768 and 49151 raise, 32769 and 49150 pass. A raise leaves the
    // previous number in force.
    if (number <= FirstPrivateMessage || number >= LastPrivateMessage)
        throw EKroWinMessage("Message must be between " + std::to_string(FirstPrivateMessage) + " and " +
                             std::to_string(LastPrivateMessage));
    FWinMessage = number;
}

void TKroCustomWinMessage::Loaded()
{
    if (!FLoading)
        return;
    // Cleared first, or SetWinMessage would merely store the number again. If the number is
    // refused, loading has still ended.
    FLoading = false;
    SetWinMessage(FLoadedWinMessage);
}

void TKroCustomWinMessage::DoMessage(TKroMessage &message)
{
    if (FOnMessage)
        FOnMessage(message);
}

void CreateMessageHandle()
{
    QCoreApplication *application = QCoreApplication::instance();
    // The receiver must belong to the window thread, because queued invocations run on their
    // receiver's thread.
    if (!application || QThread::currentThread() != application->thread())
        return;
    TMessageWindow &window = Window();
    const std::lock_guard guard(window.Lock);
    if (!window.Receiver)
        window.Receiver = new QObject(application);
}

void KroPostMessage(std::int32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    CreateMessageHandle();
    TMessageWindow &window = Window();
    const std::lock_guard guard(window.Lock);
    // Queued invocations of one receiver run in the order they were posted.
    if (window.Receiver)
        QMetaObject::invokeMethod(
            window.Receiver.data(), [message = TKroMessage{msg, wParam, lParam, 0}] { Dispatch(message); },
            Qt::QueuedConnection);
}

TKroCustomWinMessage *FindMessageHandler(std::int32_t number)
{
    // Handlers that answer nothing hold 0.
    if (number == 0)
        return nullptr;
    TMessageWindow &window = Window();
    const std::lock_guard guard(window.Lock);
    const auto found = std::ranges::find_if(
        window.Handlers, [number](const TKroCustomWinMessage *handler) { return handler->WinMessage() == number; });
    return found == window.Handlers.end() ? nullptr : *found;
}
