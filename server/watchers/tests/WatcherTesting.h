#pragma once

#include "KroShare/uCVLocalMessage.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;

// Every message posted on the bus while it lives, of the names it is given,
// in posting order. Messages arrive on the posting thread.
class TPostedMessages {
public:
    using TPost = std::pair<std::string, std::string>;

    explicit TPostedMessages(std::vector<std::string> names) : FNames(std::move(names))
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            for (const std::string &wanted : FNames)
                if (wanted == name) {
                    const std::lock_guard guard(FLock);
                    FPosts.emplace_back(name, data);
                }
        });
        FListener.SetAllMessages(true);
    }

    std::vector<TPost> Take()
    {
        const std::lock_guard guard(FLock);
        return std::exchange(FPosts, {});
    }
    std::size_t Count()
    {
        const std::lock_guard guard(FLock);
        return FPosts.size();
    }

private:
    const std::vector<std::string> FNames;
    std::mutex FLock;
    std::vector<TPost> FPosts;
    // Last: it delivers into the fields above until it goes.
    TCVLocalMessage FListener{"TPostedMessages"};
};
