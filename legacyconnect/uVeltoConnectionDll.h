#pragma once

#include <stdint.h>

// The two entry points of the connection libraries, for programs outside the
// system: DisconnectSites takes every site off line through the running
// server and records in the state file which were on line; ConnectSites
// brings exactly those back. Texts are UTF-8. The answer is "SUCCESS" or
// "FAIL:" + the error's class + ":" + its message, valid until the next call
// of either function in the process.
#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) const char *DisconnectSites(const char *user, const char *password, const char *host, uint16_t port,
                            const char *stateFile);
__attribute__((visibility("default"))) const char *ConnectSites(const char *user, const char *password,
                                                                const char *host, uint16_t port,
                                                                const char *stateFile);

#ifdef __cplusplus
}
#endif
