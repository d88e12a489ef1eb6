#pragma once

#include <string>

// Drops the IPv4 TCP connection whose remote end is address (dotted
// decimal) and port, through the kernel's socket-diagnostics destroy
// request: both ends see the connection reset, the local socket's owner
// gets ECONNABORTED. When several connections match, the last one the
// kernel lists is dropped. Needs CAP_NET_ADMIN and a kernel built with
// CONFIG_INET_DIAG_DESTROY.
//
// Answers 0 when the connection was dropped, 1 when none matches (an empty
// or invalid address, a port outside 1..65535), otherwise the errno of the
// failing step (EPERM without the capability, EOPNOTSUPP where the kernel
// cannot destroy sockets).
int DisconnectIp(const std::string &address, int port);
