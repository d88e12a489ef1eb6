#include "platform/uIpDisconnect.h"

#include "platform/uFileHandle.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

constexpr int NoMatch = 1;

struct TDiagRequest {
    nlmsghdr Header;
    inet_diag_req_v2 Body;
};

// 0 or the errno.
int Send(const platform::TFileHandle &link, std::uint16_t type, std::uint16_t flags, const inet_diag_req_v2 &body)
{
    TDiagRequest request{};
    request.Header.nlmsg_len = sizeof(request);
    request.Header.nlmsg_type = type;
    request.Header.nlmsg_flags = flags;
    request.Body = body;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(link.Get(), &request, sizeof(request), 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof(kernel)) < 0)
        return errno;
    return 0;
}

// The kernel's buffers are aligned for nlmsghdr; ours must be too.
struct alignas(nlmsghdr) TReceiveBuffer {
    std::array<char, 32768> Bytes;
};

// Reads the messages of one answer until its end (NLMSG_DONE, or the
// acknowledgement of a request). Each inet_diag_msg goes to the call;
// answers 0 or the errno the kernel or the socket reported.
template <typename TOnSocket>
int Receive(const platform::TFileHandle &link, TOnSocket onSocket)
{
    TReceiveBuffer buffer;
    for (;;) {
        const ssize_t length = recv(link.Get(), buffer.Bytes.data(), buffer.Bytes.size(), 0);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (length == 0)
            return EPROTO;
        int remaining = static_cast<int>(length);
        for (auto *message = reinterpret_cast<nlmsghdr *>(buffer.Bytes.data()); NLMSG_OK(message, remaining);
             message = NLMSG_NEXT(message, remaining)) {
            if (message->nlmsg_type == NLMSG_DONE)
                return 0;
            if (message->nlmsg_type == NLMSG_ERROR) {
                const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(message));
                return -error->error;
            }
            onSocket(*static_cast<const inet_diag_msg *>(NLMSG_DATA(message)));
        }
    }
}

} // namespace

int DisconnectIp(const std::string &address, int port)
{
    in_addr remote{};
    if (port < 1 || port > 65535 || inet_pton(AF_INET, address.c_str(), &remote) != 1)
        return NoMatch;

    const platform::TFileHandle link(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!link.IsOpen())
        return errno;

    inet_diag_req_v2 dump{};
    dump.sdiag_family = AF_INET;
    dump.sdiag_protocol = IPPROTO_TCP;
    // Every state but listening: a listener has no remote end to match.
    dump.idiag_states = ~0u & ~(1u << TCP_LISTEN);
    if (const int error = Send(link, SOCK_DIAG_BY_FAMILY, NLM_F_REQUEST | NLM_F_DUMP, dump))
        return error;

    std::optional<inet_diag_sockid> match;
    const std::uint16_t remotePort = htons(static_cast<std::uint16_t>(port));
    if (const int error = Receive(link, [&](const inet_diag_msg &socket) {
            if (socket.id.idiag_dport == remotePort &&
                std::memcmp(&socket.id.idiag_dst[0], &remote.s_addr, sizeof(remote.s_addr)) == 0)
                match = socket.id;
        }))
        return error;
    if (!match)
        return NoMatch;

    inet_diag_req_v2 destroy{};
    destroy.sdiag_family = AF_INET;
    destroy.sdiag_protocol = IPPROTO_TCP;
    destroy.idiag_states = ~0u;
    destroy.id = *match;
    if (const int error = Send(link, SOCK_DESTROY, NLM_F_REQUEST | NLM_F_ACK, destroy))
        return error;
    return Receive(link, [](const inet_diag_msg &) {});
}
