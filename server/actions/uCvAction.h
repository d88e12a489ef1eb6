#pragma once

#include "KroShare/uKroExceptions.h"
#include "server/settings/uServerNamespace.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace server {

class TQueueThread;
class TServerServices;
class TVeltoServerEngine;

// An action that fails quietly: the queue drops it without a log line.
KRO_DECLARE_EXCEPTION(EActionFail, Exception);
// A data text that an action cannot read.
KRO_DECLARE_EXCEPTION(EActionParamDecode, Exception);

// A small piece of background work, asked for by its identifier and a data
// text and run by the action queue's thread (see TCvActionQueue).
//
// Not thread-safe: the queue creates and accepts an action on the asking
// thread under its list lock, and from then on only the queue thread
// touches it.
class TCvAction {
public:
    // `identifier` is the class's action identifier, "ACTION_...".
    explicit TCvAction(std::string identifier);
    virtual ~TCvAction() = default;
    TCvAction(const TCvAction &) = delete;
    TCvAction &operator=(const TCvAction &) = delete;

    // 10 puts the action at the head of the queue; any other value behind
    // the waiting ones.
    virtual int GetPriority() const { return 0; }
    virtual bool GetPersistent() const { return false; }
    // Reads and keeps the data; false when the action is not to be queued.
    // A data text that cannot be read may raise (EActionParamDecode).
    virtual bool AcceptDataPacket(const std::string &data);

    const std::string &ActionIdentifier() const { return FIdentifier; }
    // Runs DoTryAction: false when it raised, which is logged unless it was
    // EActionFail.
    bool TryAction();

    // The queue key: identifier and data text without a separator.
    const std::string &Description() const { return FDescription; }
    void SetDescription(std::string description) { FDescription = std::move(description); }

    // The queue thread lends its engine and itself for the time of one run;
    // both are null otherwise.
    void SetRunner(TVeltoServerEngine *engine, TQueueThread *thread);

protected:
    virtual void DoTryAction() = 0;

    TVeltoServerEngine *FEngine = nullptr;
    TQueueThread *FThread = nullptr;
    std::string FDescription;

private:
    std::string FIdentifier;
};

// Makes an action over the services of the queue that asks for it; the
// action may keep them, as the queue outlives its actions.
using TCvActionCreate = std::function<std::unique_ptr<TCvAction>(const TServerServices &)>;

// The process-wide map from action identifiers (any letter case) to the
// action classes. Programs fill it at start; the first class registered
// under an identifier keeps it.
//
// Thread-safe: registrations and look-ups may come from any thread.
class TCvActionRegistry {
public:
    // False when the identifier was registered already; the first stays.
    static bool Register(std::string identifier, TCvActionCreate create);
    // The creator registered under the identifier, or an empty function.
    static TCvActionCreate Find(std::string_view identifier);
};

// Registers TAction, which answers its identifier through a static
// GetActionIdentifier() and is made over the server's services or, when it
// uses none, by its default constructor.
template <typename TAction>
bool RegisterAction()
{
    return TCvActionRegistry::Register(TAction::GetActionIdentifier(),
                                       [](const TServerServices &services) -> std::unique_ptr<TCvAction> {
                                           if constexpr (std::is_constructible_v<TAction, const TServerServices &>)
                                               return std::make_unique<TAction>(services);
                                           else
                                               return std::make_unique<TAction>();
                                       });
}

} // namespace server
