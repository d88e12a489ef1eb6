#pragma once

#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3302/uR3302AlarmsQueue.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct TServerParameters;

// What the alarm websockets take of the server's settings.
struct TR3302WebConnectionOptions {
    // ALARM_WEBSOCKET_ALLOWED of section COMMUNICATIONS: off, no controller
    // gets a websocket.
    bool AlarmWebsocketAllowed = true;
    // The liveness check's connection (token, certificate checks) and the
    // certificate checks of "wss://" websockets.
    TR3302LinkSettings Link;
    // The largest alarm message taken, in bytes; a larger one ends the
    // websocket, which reconnects.
    std::size_t MaxMessageSize = 4u * 1024 * 1024;
    // The manager's pause between two rounds over the controllers, and a
    // websocket thread's pause between two steps of its client.
    std::chrono::milliseconds RoundPause{4000};
    std::chrono::milliseconds StepPause{250};
};

// The options as the server's parameters give them; the parameters must
// outlive the websockets (see R3302LinkSettingsFromServerParameters).
TR3302WebConnectionOptions R3302WebConnectionOptionsFromServerParameters(const TServerParameters &parameters);

// The batch of one alarm message of the controller's websocket: nothing when
// the text is not a JSON object, has no "active_alarms", or its alarms cannot
// be read; an empty batch for an empty list. Each alarm is read as from the
// controller's alarms request, its three thermal-runaway times starting at
// the current time.
std::optional<TR3302AlarmBatch> ReadR3302AlarmMessage(std::string_view text, int monitorId);

// The client of one R3302's alarm websocket, stepped by Update. While no
// websocket is open each step may reconnect: the websocket is opened only
// after the controller has answered an alarms request over HTTP(S), the
// liveness check, which is made at most once in more than 3 whole seconds
// (the first time counting from construction). An open websocket is pinged
// when more than 10 whole seconds have passed since the last ping and is
// given up 31 whole seconds after the last pong. Every text message goes to
// the queue as a batch (ReadR3302AlarmMessage); messages that do not read
// are dropped. Times are the process's clock (KroClockNow).
//
// Not thread-safe: one thread makes, steps and frees the client.
class TR3302WebConnectionAlarms {
public:
    // `url` is "ws://" or "wss://" + host + target. The settings are copied;
    // the services and the queue must outlive the client.
    TR3302WebConnectionAlarms(const TServerServices &services, int monitorId, std::string url,
                              const TConnectionInfoSocket &settings, TR3302AlarmsQueue &queue,
                              TR3302WebConnectionOptions options);
    ~TR3302WebConnectionAlarms();
    TR3302WebConnectionAlarms(const TR3302WebConnectionAlarms &) = delete;
    TR3302WebConnectionAlarms &operator=(const TR3302WebConnectionAlarms &) = delete;

    // One step: reconnects when not connected, else takes what has arrived
    // and pings when due. Failures are the caller's to ignore.
    void Update();
    // A websocket is open and a pong came less than 31 whole seconds ago.
    bool IsConnected() const;

    const std::string &URL() const { return FURL; }
    std::chrono::system_clock::time_point LastPong() const { return FLastPong; }

private:
    struct TSocket;

    void Reconnect();
    void FreeSocket();
    bool CheckR3302SocketConnection();
    void CheckPing();
    void TextDataEvent(std::string_view text);

    // Constant after construction.
    const TServerServices &FServices;
    const int FMonitorId;
    const std::string FURL;
    const std::unique_ptr<TConnectionInfoSocket> FConnectionInfoSocket;
    TR3302AlarmsQueue &FQueue;
    const TR3302WebConnectionOptions FOptions;

    std::unique_ptr<TSocket> FSocket;
    std::chrono::system_clock::time_point FLastConnectionCheck;
    std::chrono::system_clock::time_point FLastPing;
    std::chrono::system_clock::time_point FLastPong;
};

} // namespace server
