#pragma once

#include <functional>
#include <thread>

// A listener on a free loopback port whose first `connections` client
// connections are given, one after the other, to `serve` on the peer's own
// thread (with TCP_NODELAY set); each is closed when `serve` returns. The
// rest belongs to the thread that made the peer; destroying it stops
// listening and waits for `serve` to return.
class TLoopbackPeer {
public:
    explicit TLoopbackPeer(std::function<void(int client)> serve, int connections = 1);
    ~TLoopbackPeer();
    TLoopbackPeer(const TLoopbackPeer &) = delete;
    TLoopbackPeer &operator=(const TLoopbackPeer &) = delete;

    int Port() const { return FPort; }
    // Stops listening: a connect to the port is refused from now on and the
    // port is free to take, while a connection being served stays.
    void StopListening();

private:
    // Constant after construction.
    int FListener = -1;
    int FPort = 0;
    // Declared last: started once the fields above are set.
    std::thread FThread;
};
