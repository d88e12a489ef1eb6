#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kroshare {

class TCVLocalMessage;

// The message names a listener subscribed to, compared without regard to case.
// Not thread-safe: it belongs to its listener's owning thread.
class TCVLocalMessageList {
public:
    // `owner` must outlive the list (the list is the owner's member).
    explicit TCVLocalMessageList(TCVLocalMessage &owner) : FOwner(owner) {}
    TCVLocalMessageList(const TCVLocalMessageList &) = delete;
    TCVLocalMessageList &operator=(const TCVLocalMessageList &) = delete;

    // Subscribes the owner to the name once. Raises Exception for a listener
    // of all messages.
    void Add(const std::string &name);

    std::size_t Count() const { return FMessages.size(); }
    const std::vector<std::string> &Names() const { return FMessages; }

private:
    friend class TCVLocalMessage;

    TCVLocalMessage &FOwner;
    std::vector<std::string> FMessages;
};

// A listener on the process-wide message bus: it receives the messages of
// the names it subscribed to, or all messages, on the sending thread, while
// it is enabled. Senders hold the bus lock for the whole delivery, so a
// callback may send, subscribe and unsubscribe, but must not wait for
// another thread that sends.
//
// Any thread may send (SendMessage, StaticSetEnabled) and switch a listener
// (SetEnabled). Everything else belongs to the listener's owning thread, and
// the name and callback, which deliveries on other threads read, are set
// before the listener subscribes. Destroying a listener waits for a
// delivery to it on another thread to end, and after that it receives
// nothing.
class TCVLocalMessage {
public:
    using TOnMessage =
        std::function<void(TCVLocalMessage &sender, const std::string &name, const std::string &data)>;

    // The reserved name under which the all-messages listeners are kept.
    static constexpr const char *AllMessagesName = "_ALL_";

    // An enabled listener without names; the name appears in error lines.
    explicit TCVLocalMessage(std::string name = {});
    ~TCVLocalMessage();
    TCVLocalMessage(const TCVLocalMessage &) = delete;
    TCVLocalMessage &operator=(const TCVLocalMessage &) = delete;

    TCVLocalMessageList &Messages() { return FMessages; }
    const TCVLocalMessageList &Messages() const { return FMessages; }

    // Switching to all messages drops every subscribed name; switching back
    // leaves the listener with none.
    void SetAllMessages(bool allMessages);
    bool AllMessages() const { return FAllMessages; }
    void SetEnabled(bool enabled) { FEnabled.store(enabled); }
    bool Enabled() const { return FEnabled.load(); }
    void SetOnMessage(TOnMessage onMessage) { FOnMessage = std::move(onMessage); }
    const std::string &Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }

    // Delivers to the enabled listeners of the name, last subscribed first,
    // then to the enabled all-messages listeners. A listener that raises an
    // ordinary error is logged and the others still receive the message.
    static void SendMessage(const std::string &name, const std::string &data);
    // Enables or disables every subscribed listener.
    static void StaticSetEnabled(bool enabled);

    void RegisterMessage(const std::string &name);
    void DeRegister(const std::string &name);

private:
    friend class TCVLocalMessageRegistry;

    void DoMessage(const std::string &name, const std::string &data);

    // The owning thread's; deliveries read FOnMessage and FName under the
    // bus lock, so they are set before subscribing.
    TCVLocalMessageList FMessages{*this};
    bool FAllMessages = false;
    TOnMessage FOnMessage;
    std::string FName;
    // Any thread.
    std::atomic<bool> FEnabled{true};
    // Constant after construction: tells this listener from a later one at
    // the same address.
    const std::uint64_t FSerial;
};

} // namespace kroshare
