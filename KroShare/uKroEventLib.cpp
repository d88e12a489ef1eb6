#include "KroShare/uKroEventLib.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"

#include <algorithm>
#include <mutex>

namespace kroshare {

namespace {

// The delivery lock and the global pipes it guards. Entries of the global
// list are emptied, not removed, while a delivery runs, so that a handler
// changing the list does not shift the positions under it.
struct TDelivery {
    std::recursive_mutex Lock;
    // Guarded by Lock.
    std::vector<std::weak_ptr<IEventPipe>> GlobalPipes;
    int Depth = 0;

    void Compact()
    {
        if (Depth == 0)
            std::erase_if(GlobalPipes, [](const std::weak_ptr<IEventPipe> &p) { return p.expired(); });
    }
};

TDelivery &Delivery()
{
    static TDelivery delivery;
    return delivery;
}

class TDeliveryDepth {
public:
    explicit TDeliveryDepth(TDelivery &delivery) : FDelivery(delivery) { ++FDelivery.Depth; }
    ~TDeliveryDepth()
    {
        --FDelivery.Depth;
        FDelivery.Compact();
    }
    TDeliveryDepth(const TDeliveryDepth &) = delete;
    TDeliveryDepth &operator=(const TDeliveryDepth &) = delete;

private:
    TDelivery &FDelivery;
};

void DeliverOne(IEventPipe &pipe, const std::shared_ptr<IEvent> &event)
{
    try {
        pipe.EventPipe(event);
    } catch (const std::exception &e) {
        KroLog(ExceptionClassName(e) + ":" + e.what(), kltException);
    }
}

} // namespace

void TKroEventSignal::Connect(const std::shared_ptr<IEventPipe> &pipe)
{
    if (!pipe)
        return;
    const std::uintptr_t id = pipe->GetID();
    for (const std::weak_ptr<IEventPipe> &entry : FPipes)
        if (const auto connected = entry.lock(); connected && connected->GetID() == id)
            return;
    FPipes.push_back(pipe);
}

void TKroEventSignal::Disconnect(const std::shared_ptr<IEventPipe> &pipe)
{
    if (!pipe)
        return;
    const std::uintptr_t id = pipe->GetID();
    for (std::weak_ptr<IEventPipe> &entry : FPipes) {
        if (const auto connected = entry.lock(); connected && connected->GetID() == id) {
            entry.reset();
            return;
        }
    }
}

void TKroEventSignal::SendSignal(const std::shared_ptr<IEvent> &event)
{
    TDelivery &delivery = Delivery();
    std::lock_guard guard(delivery.Lock);
    TDeliveryDepth depth(delivery);
    // By index: a handler may connect pipes while this runs.
    for (std::size_t i = 0; i < delivery.GlobalPipes.size(); ++i)
        if (const auto pipe = delivery.GlobalPipes[i].lock())
            DeliverOne(*pipe, event);
    for (std::size_t i = 0; i < FPipes.size(); ++i)
        if (const auto pipe = FPipes[i].lock(); pipe && !pipe->GetIsGlobalPipe())
            DeliverOne(*pipe, event);
}

TKroEventPipe::~TKroEventPipe()
{
    // The weak entry in the global list has expired already; only drop it.
    if (FIsGlobalPipe) {
        TDelivery &delivery = Delivery();
        std::lock_guard guard(delivery.Lock);
        delivery.Compact();
    }
}

void TKroEventPipe::EventPipe(const std::shared_ptr<IEvent> &event)
{
    if (FSlot)
        FSlot->EventSlot(event);
}

void TKroEventPipe::SetIsGlobalPipe(bool isGlobal)
{
    if (isGlobal == FIsGlobalPipe)
        return;
    TDelivery &delivery = Delivery();
    std::lock_guard guard(delivery.Lock);
    FIsGlobalPipe = isGlobal;
    if (isGlobal) {
        delivery.GlobalPipes.push_back(weak_from_this());
    } else {
        for (std::weak_ptr<IEventPipe> &entry : delivery.GlobalPipes)
            if (entry.lock().get() == this)
                entry.reset();
    }
    delivery.Compact();
}

std::shared_ptr<IEventSignal> TKroSignalSlot::GetNewSignal()
{
    return std::make_shared<TKroEventSignal>();
}

std::shared_ptr<IEventPipe> TKroSignalSlot::GetNewPipe(IEventSlot *slot)
{
    return std::make_shared<TKroEventPipe>(slot);
}

std::shared_ptr<IEvent> TKroSignalSlot::GetNewEvent(std::string name, std::shared_ptr<IObject> value)
{
    return std::make_shared<TKroEvent>(std::move(name), std::move(value));
}

const std::shared_ptr<ISignalSlot> &SignalSlot()
{
    static const std::shared_ptr<ISignalSlot> factory = std::make_shared<TKroSignalSlot>();
    return factory;
}

std::shared_ptr<IEvent> Event(std::string name, std::shared_ptr<IObject> value)
{
    return SignalSlot()->GetNewEvent(std::move(name), std::move(value));
}

bool kro_event_detail::Join(IEventSignalProvider *source, IEventPipeProvider *listener, bool connect)
{
    if (!source || !listener)
        return false;
    const std::shared_ptr<IEventSignal> signal = source->GetEventSignal();
    if (!signal)
        return false;
    const std::shared_ptr<IEventPipe> pipe = listener->GetEventPipe();
    if (!pipe)
        return false;
    if (connect)
        signal->Connect(pipe);
    else
        signal->Disconnect(pipe);
    return true;
}

} // namespace kroshare
