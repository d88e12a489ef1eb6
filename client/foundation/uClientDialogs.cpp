#include "client/foundation/uClientDialogs.h"

#include <mutex>
#include <utility>

namespace {

struct TSlot {
    std::mutex Lock;  // guards Dialogs
    std::shared_ptr<platform::TDialogs> Dialogs;
};

TSlot &Slot()
{
    static TSlot slot;
    return slot;
}

} // namespace

void SetClientDialogs(std::shared_ptr<platform::TDialogs> dialogs)
{
    TSlot &slot = Slot();
    {
        const std::lock_guard guard(slot.Lock);
        slot.Dialogs.swap(dialogs);
    }
    // The one replaced goes outside the lock: its end may show or free windows.
}

void ClearClientDialogs()
{
    SetClientDialogs(nullptr);
}

std::shared_ptr<platform::TDialogs> ClientDialogs()
{
    TSlot &slot = Slot();
    const std::lock_guard guard(slot.Lock);
    return slot.Dialogs;
}
