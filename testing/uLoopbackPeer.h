#pragma once

#include <functional>
#include <thread>

// A listener on a free loopback port whose one client connection is given to
// `serve` on the peer's own thread (with TCP_NODELAY set); the connection is
// closed when `serve` returns. The rest belongs to the thread that made the
// peer; destroying it stops listening and waits for `serve` to return.
class TLoopbackPeer {
public:
    explicit TLoopbackPeer(std::function<void(int client)> serve);
    ~TLoopbackPeer();
    TLoopbackPeer(const TLoopbackPeer &) = delete;
    TLoopbackPeer &operator=(const TLoopbackPeer &) = delete;

    int Port() const { return FPort; }

private:
    // Constant after construction.
    int FListener = -1;
    int FPort = 0;
    // Declared last: started once the fields above are set.
    std::thread FThread;
};
