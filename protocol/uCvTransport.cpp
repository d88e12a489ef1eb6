#include "protocol/uCvTransport.h"

#include <cerrno>
#include <poll.h>

namespace protocol {

// Out of line, so that the class's virtual table lives in this unit.
TCvTransport::~TCvTransport() = default;

bool CvSocketReadable(int socket) noexcept
{
    for (;;) {
        pollfd wait{socket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        // A socket that cannot be polled is no use either.
        return ready != 0;
    }
}

} // namespace protocol
