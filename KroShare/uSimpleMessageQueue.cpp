#include "KroShare/uSimpleMessageQueue.h"

namespace kroshare {

std::shared_ptr<ISimpleMessage> TSimpleMessageQueue::Add(std::string name, std::string data)
{
    auto message = std::make_shared<TSimpleMessage>(std::move(name), std::move(data));
    std::lock_guard guard(FLock);
    FList.push_back(message);
    return message;
}

std::shared_ptr<ISimpleMessage> TSimpleMessageQueue::PopNext()
{
    std::lock_guard guard(FLock);
    if (FList.empty())
        return nullptr;
    std::shared_ptr<ISimpleMessage> message = std::move(FList.front());
    FList.pop_front();
    return message;
}

} // namespace kroshare
