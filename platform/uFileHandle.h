#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Owns an open file descriptor and closes it when it goes.
class TFileHandle {
public:
    explicit TFileHandle(int fd) : FFd(fd) {}
    ~TFileHandle();
    TFileHandle(const TFileHandle &) = delete;
    TFileHandle &operator=(const TFileHandle &) = delete;

    bool IsOpen() const { return FFd >= 0; }
    int Get() const { return FFd; }

private:
    int FFd;
};

// Writes all of `text` at `offset`, retrying short writes and interrupts;
// false with errno set on failure.
bool WriteAt(int fd, std::string_view text, off_t offset);

// Reads up to `size` bytes from `offset`, fewer only at the end of the file;
// the count read, or -1 with errno set.
ssize_t ReadAt(int fd, char *buffer, std::size_t size, off_t offset);

} // namespace platform
