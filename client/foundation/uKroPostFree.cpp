#include "client/foundation/uKroPostFree.h"

#include "client/foundation/uKroWinMessage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace {

// The process's one deferred-free handler, made by the first PostFree and
// kept to the end of the run; window thread only.
class TKroPostFree final : public TKroCustomWinMessage {
public:
    TKroPostFree() : TKroCustomWinMessage("KroPostFree") { SetWinMessage(PostFreeMessage); }

    void Add(const void *object, std::function<void()> free)
    {
        if (!FObjects)
            FObjects = std::make_unique<std::map<const void *, std::function<void()>>>();
        if (!FObjects->emplace(object, std::move(free)).second)
            return;
        KroPostMessage(PostFreeMessage, reinterpret_cast<std::intptr_t>(object), 0);
    }

    void DoMessage(TKroMessage &message) override
    {
        if (!FObjects)
            return;
        const auto found = FObjects->find(reinterpret_cast<const void *>(message.WParam));
        if (found == FObjects->end())
            return;
        const std::function<void()> free = std::move(found->second);
        FObjects->erase(found);
        if (FObjects->empty())
            FObjects.reset();
        free();
    }

private:
    // The objects waiting, with how each is freed; made when needed and
    // freed when empty.
    std::unique_ptr<std::map<const void *, std::function<void()>>> FObjects;
};

} // namespace

void PostFree(const void *object, std::function<void()> free)
{
    static TKroPostFree postFree;
    postFree.Add(object, std::move(free));
}
