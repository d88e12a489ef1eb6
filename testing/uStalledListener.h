#pragma once

// A loopback port whose connects never complete: its listen queue is kept
// full and nothing is accepted from it, so the system drops every new
// connect request and a client's connect waits until its own limit, as with
// a controller that has gone off the network.
//
// Not thread-safe: it belongs to the thread that made it.
class TStalledListener {
public:
    // On a free port, or on the given one (taken even while connections
    // that ended on it linger).
    explicit TStalledListener(int port = 0);
    ~TStalledListener();
    TStalledListener(const TStalledListener &) = delete;
    TStalledListener &operator=(const TStalledListener &) = delete;

    int Port() const { return FPort; }

private:
    void Close();

    int FListener = -1;
    // The one connection that fills the queue.
    int FFiller = -1;
    int FPort = 0;
};

// A loopback port that nothing listens on: connects to it are refused at
// once, as by a controller whose service is down, and a program may listen
// on it. Raises when the system gives none.
int RefusedPort();
