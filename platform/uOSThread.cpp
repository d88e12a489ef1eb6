#include "platform/uOSThread.h"

#include <algorithm>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace platform {

int CurrentThreadId()
{
    thread_local const int id = static_cast<int>(gettid());
    return id;
}

void SetOSThreadName(std::string_view name)
{
    // The kernel keeps at most 15 bytes; don't split a UTF-8 sequence.
    std::size_t n = std::min<std::size_t>(name.size(), 15);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    pthread_setname_np(pthread_self(), std::string(name.substr(0, n)).c_str());
}

} // namespace platform
