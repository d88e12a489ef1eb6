#pragma once

#include "KroShare/uITypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kroshare {

// A small observer mechanism. A source owns a signal; a listener owns a
// pipe that forwards to its slot; connecting the pipe to the signal makes
// every event sent on the signal reach the slot, on the sending thread. A
// global pipe receives every event of every signal in the process.
//
// Deliveries of all signals are serialised by one process-wide lock that
// the sending thread holds while the handlers run: a handler may send and
// connect, but must not wait for another thread that sends. Connecting and
// disconnecting belong to the thread that owns the signal.

class IEvent {
public:
    virtual ~IEvent() = default;
    // By convention a GUID text naming the kind of event.
    virtual std::string GetEventName() const = 0;
    virtual std::shared_ptr<IObject> GetValue() const = 0;
};

// The listener's handler. It reports a failure by raising.
class IEventSlot {
public:
    virtual ~IEventSlot() = default;
    virtual void EventSlot(const std::shared_ptr<IEvent> &event) = 0;
};

class IEventPipe {
public:
    virtual ~IEventPipe() = default;
    virtual void EventPipe(const std::shared_ptr<IEvent> &event) = 0;
    // Two references are the same pipe when their identities are equal.
    virtual std::uintptr_t GetID() const = 0;
    virtual bool GetIsGlobalPipe() const = 0;
    virtual void SetIsGlobalPipe(bool isGlobal) = 0;
};

class IEventSignal {
public:
    virtual ~IEventSignal() = default;
    virtual void Connect(const std::shared_ptr<IEventPipe> &pipe) = 0;
    virtual void Disconnect(const std::shared_ptr<IEventPipe> &pipe) = 0;
    virtual void SendSignal(const std::shared_ptr<IEvent> &event) = 0;
    virtual std::uintptr_t GetID() const = 0;
};

class ISignalSlot {
public:
    virtual ~ISignalSlot() = default;
    virtual std::shared_ptr<IEventSignal> GetNewSignal() = 0;
    // The slot is not owned: its owner keeps the pipe and drops it first.
    virtual std::shared_ptr<IEventPipe> GetNewPipe(IEventSlot *slot) = 0;
    virtual std::shared_ptr<IEvent> GetNewEvent(std::string name, std::shared_ptr<IObject> value) = 0;
};

// Offered by a source that has a signal; nullptr means it has none.
class IEventSignalProvider {
public:
    virtual ~IEventSignalProvider() = default;
    virtual std::shared_ptr<IEventSignal> GetEventSignal() = 0;
};

// Offered by a listener that has a pipe, typically created on the first
// request with SignalSlot()->GetNewPipe(this) and kept; nullptr means none.
class IEventPipeProvider {
public:
    virtual ~IEventPipeProvider() = default;
    virtual std::shared_ptr<IEventPipe> GetEventPipe() = 0;
};

class TKroEvent final : public IEvent {
public:
    TKroEvent(std::string eventName, std::shared_ptr<IObject> value)
        : FEventName(std::move(eventName)), FValue(std::move(value))
    {
    }
    std::string GetEventName() const override { return FEventName; }
    std::shared_ptr<IObject> GetValue() const override { return FValue; }

private:
    std::string FEventName;
    std::shared_ptr<IObject> FValue;
};

// The signal does not keep its pipes alive: a pipe lives as long as its
// listener holds it, and one that is gone counts as an empty entry.
// Not thread-safe: the thread that owns the signal connects, disconnects and
// sends on it.
class TKroEventSignal final : public IEventSignal {
public:
    // Once per pipe; a pipe already connected is not added again.
    void Connect(const std::shared_ptr<IEventPipe> &pipe) override;
    // Empties the pipe's entry; entries are never removed, so positions do
    // not shift under a delivery.
    void Disconnect(const std::shared_ptr<IEventPipe> &pipe) override;
    // To every global pipe, then to every connected pipe that is not global.
    // A handler that raises an ordinary error is logged at kltException and
    // delivery goes on; any other exception ends it.
    void SendSignal(const std::shared_ptr<IEvent> &event) override;
    std::uintptr_t GetID() const override { return reinterpret_cast<std::uintptr_t>(this); }

private:
    // The owning thread's.
    std::vector<std::weak_ptr<IEventPipe>> FPipes;
};

// Owned through a shared_ptr (the factory makes it so): the list of global
// pipes holds it weakly. Events arrive on the sending threads, under the
// delivery lock; the listener's thread switches it global.
class TKroEventPipe final : public IEventPipe, public std::enable_shared_from_this<TKroEventPipe> {
public:
    // `slot` must outlive the pipe: its owner keeps the pipe and drops it
    // first. A delivery on another thread holds the pipe while it runs, so
    // the slot of a global pipe may go only while no other thread sends.
    explicit TKroEventPipe(IEventSlot *slot) : FSlot(slot) {}
    ~TKroEventPipe() override;
    TKroEventPipe(const TKroEventPipe &) = delete;
    TKroEventPipe &operator=(const TKroEventPipe &) = delete;

    void EventPipe(const std::shared_ptr<IEvent> &event) override;
    std::uintptr_t GetID() const override { return reinterpret_cast<std::uintptr_t>(this); }
    bool GetIsGlobalPipe() const override { return FIsGlobalPipe; }
    void SetIsGlobalPipe(bool isGlobal) override;

private:
    // Constant after construction.
    IEventSlot *FSlot;
    // Written under the delivery lock.
    bool FIsGlobalPipe = false;
};

class TKroSignalSlot final : public ISignalSlot {
public:
    std::shared_ptr<IEventSignal> GetNewSignal() override;
    std::shared_ptr<IEventPipe> GetNewPipe(IEventSlot *slot) override;
    std::shared_ptr<IEvent> GetNewEvent(std::string name, std::shared_ptr<IObject> value) override;
};

// The process-wide factory.
const std::shared_ptr<ISignalSlot> &SignalSlot();

std::shared_ptr<IEvent> Event(std::string name, std::shared_ptr<IObject> value);

namespace kro_event_detail {
bool Join(IEventSignalProvider *source, IEventPipeProvider *listener, bool connect);
}

// Connects the listener's pipe to the source's signal and answers true;
// answers false and does nothing when either has none to offer.
template <class TSource, class TListener>
bool SignalIntoPipe(TSource *source, TListener *listener)
{
    return kro_event_detail::Join(dynamic_cast<IEventSignalProvider *>(source),
                                  dynamic_cast<IEventPipeProvider *>(listener), true);
}

// The same lookups; disconnects.
template <class TSource, class TListener>
bool SignalOutOfPipe(TSource *source, TListener *listener)
{
    return kro_event_detail::Join(dynamic_cast<IEventSignalProvider *>(source),
                                  dynamic_cast<IEventPipeProvider *>(listener), false);
}

} // namespace kroshare
