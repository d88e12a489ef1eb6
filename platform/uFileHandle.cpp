#include "platform/uFileHandle.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

TFileHandle::~TFileHandle()
{
    if (FFd >= 0)
        close(FFd);
}

bool WriteAt(int fd, std::string_view text, off_t offset)
{
    while (!text.empty()) {
        const ssize_t n = pwrite(fd, text.data(), text.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

ssize_t ReadAt(int fd, char *buffer, std::size_t size, off_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace platform
