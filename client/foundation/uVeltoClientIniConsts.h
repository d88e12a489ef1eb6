#pragma once

#include "protocol/uCvRemoteProcClient.h"

#include <string>

class TIniFile;

// The client settings the call side reads, with their defaults: where the
// server listens and how, how long a call waits, the temperature unit and
// the debug switch.
struct TVeltoClientIniConsts {
    // [SERVER]
    std::string ServerHost = "localhost";
    int ServerPort = 14000;
    bool ServerEncrypted = true;
    // [GENERAL_SETTINGS], both in ms.
    int RpcTimeout = 80000;
    int RpcConnectTimeout = 5000;
    // Lower case, as it is read ("C" in the file by default).
    std::string TemperatureUnit = "c";
    // [DEBUG] ENABLED, or the command-line switch "-debug".
    bool DebugEnabled = false;
};

// The settings as the file holds them, the defaults for what it lacks;
// debugSwitch (DebugSwitchGiven() in the program) forces DebugEnabled.
TVeltoClientIniConsts ReadVeltoClientIniConsts(const TIniFile &ini, bool debugSwitch);

// Whether the program was started with "-debug" (in any case).
bool DebugSwitchGiven();

// The process's settings, which the call side reads: the defaults until
// SetVeltoClientIniConsts. Any thread.
TVeltoClientIniConsts VeltoClientIniConsts();
void SetVeltoClientIniConsts(TVeltoClientIniConsts settings);

// How the user logs in with these settings: the server's host, port and
// TLS flag, both time-outs, no notifications, the "#VERIFY:DOMAIN" exchange
// answered from the platform's domain and its groups. The read time-out
// prompt is the main connection's to add.
TCvRemoteProcOptions ClientLoginOptions(const TVeltoClientIniConsts &settings, const std::string &user,
                                        const std::string &password);
