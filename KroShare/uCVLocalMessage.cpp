#include "KroShare/uCVLocalMessage.h"

#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"

#include <algorithm>
#include <map>

namespace kroshare {

namespace {

std::atomic<std::uint64_t> NextSerial{1};

} // namespace

// The names and their listeners, in order of subscription, under the bus
// lock. Listeners are held by address and serial: a delivery works on a
// copy and passes over every listener that has left the list meanwhile, so
// a callback may unsubscribe or destroy a listener.
//
// Thread-safe through Lock: every member but Instance runs under it. A
// listener takes itself out under Lock before it goes, so every address in
// the list is alive while Lock is held.
class TCVLocalMessageRegistry {
public:
    struct TSubscriber {
        TCVLocalMessage *Listener;
        std::uint64_t Serial;
    };

    struct TIs {
        const TCVLocalMessage *Listener;
        bool operator()(const TSubscriber &s) const { return s.Listener == Listener; }
    };

    static TCVLocalMessageRegistry &Instance()
    {
        static TCVLocalMessageRegistry registry;
        return registry;
    }

    TKrCriticalSection Lock{"cvLocalMessage", true};

    // Under the lock.
    void Add(const std::string &name, TCVLocalMessage &listener)
    {
        std::vector<TSubscriber> &subscribers = FListeners[name];
        if (std::none_of(subscribers.begin(), subscribers.end(), TIs{&listener}))
            subscribers.push_back({&listener, listener.FSerial});
    }

    void Remove(const std::string &name, const TCVLocalMessage &listener)
    {
        const auto found = FListeners.find(name);
        if (found == FListeners.end())
            return;
        std::erase_if(found->second, TIs{&listener});
        if (found->second.empty())
            FListeners.erase(found);
    }

    // Every name the listener is subscribed under, however it subscribed.
    void RemoveEverywhere(const TCVLocalMessage &listener)
    {
        for (auto entry = FListeners.begin(); entry != FListeners.end();) {
            std::erase_if(entry->second, TIs{&listener});
            entry = entry->second.empty() ? FListeners.erase(entry) : std::next(entry);
        }
    }

    void Deliver(const std::string &key, const std::string &name, const std::string &data)
    {
        const auto found = FListeners.find(key);
        if (found == FListeners.end())
            return;
        const std::vector<TSubscriber> snapshot(found->second.rbegin(), found->second.rend());
        for (const TSubscriber &subscriber : snapshot) {
            if (!Subscribed(key, subscriber) || !subscriber.Listener->Enabled())
                continue;
            TCVLocalMessage &listener = *subscriber.Listener;
            const std::string source = listener.Name();
            try {
                listener.DoMessage(name, data);
            } catch (const std::exception &e) {
                KroLogExcept(e, "CvLocalMessage Callback. Source=" + source);
            }
        }
    }

    void SetEnabled(bool enabled)
    {
        for (auto &[name, subscribers] : FListeners)
            for (const TSubscriber &subscriber : subscribers)
                subscriber.Listener->SetEnabled(enabled);
    }

private:
    bool Subscribed(const std::string &key, const TSubscriber &subscriber) const
    {
        const auto found = FListeners.find(key);
        return found != FListeners.end() &&
               std::any_of(found->second.begin(), found->second.end(), [&](const TSubscriber &s) {
                   return s.Listener == subscriber.Listener && s.Serial == subscriber.Serial;
               });
    }

    // Guarded by Lock.
    std::map<std::string, std::vector<TSubscriber>, TTextLess> FListeners;
};

void TCVLocalMessageList::Add(const std::string &name)
{
    if (FOwner.AllMessages())
        throw Exception("CvLocal Message: Listener for ALL cannot have messages added");
    if (std::any_of(FMessages.begin(), FMessages.end(), [&](const std::string &n) { return SameText(n, name); }))
        return;
    FMessages.push_back(name);
    FOwner.RegisterMessage(name);
}

TCVLocalMessage::TCVLocalMessage(std::string name) : FName(std::move(name)), FSerial(NextSerial.fetch_add(1))
{
    // The registry must outlive every listener, static ones included.
    TCVLocalMessageRegistry::Instance();
}

TCVLocalMessage::~TCVLocalMessage()
{
    FEnabled.store(false);
    TCVLocalMessageRegistry &registry = TCVLocalMessageRegistry::Instance();
    TKrLockGuard guard(registry.Lock, "lm_6");
    // Names subscribed through RegisterMessage are not in the list.
    registry.RemoveEverywhere(*this);
}

void TCVLocalMessage::SetAllMessages(bool allMessages)
{
    if (allMessages == FAllMessages)
        return;
    if (allMessages) {
        for (const std::string &name : FMessages.FMessages)
            DeRegister(name);
        FMessages.FMessages.clear();
        FAllMessages = true;
        RegisterMessage(AllMessagesName);
    } else {
        FAllMessages = false;
        DeRegister(AllMessagesName);
    }
}

void TCVLocalMessage::SendMessage(const std::string &name, const std::string &data)
{
    TCVLocalMessageRegistry &registry = TCVLocalMessageRegistry::Instance();
    TKrLockGuard guard(registry.Lock, "lm_main");
    registry.Deliver(name, name, data);
    registry.Deliver(AllMessagesName, name, data);
}

void TCVLocalMessage::StaticSetEnabled(bool enabled)
{
    TCVLocalMessageRegistry &registry = TCVLocalMessageRegistry::Instance();
    TKrLockGuard guard(registry.Lock, "lm_StaticSetEnabled");
    registry.SetEnabled(enabled);
}

void TCVLocalMessage::RegisterMessage(const std::string &name)
{
    TCVLocalMessageRegistry &registry = TCVLocalMessageRegistry::Instance();
    TKrLockGuard guard(registry.Lock, "lm_4");
    registry.Add(name, *this);
}

void TCVLocalMessage::DeRegister(const std::string &name)
{
    TCVLocalMessageRegistry &registry = TCVLocalMessageRegistry::Instance();
    TKrLockGuard guard(registry.Lock, "lm_2");
    registry.Remove(name, *this);
}

void TCVLocalMessage::DoMessage(const std::string &name, const std::string &data)
{
    // A copy: the callback may destroy its own listener.
    if (const TOnMessage onMessage = FOnMessage)
        onMessage(*this, name, data);
}

} // namespace kroshare
