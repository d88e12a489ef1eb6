#pragma once

#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uCvServerModule.h"

#include <string_view>

using namespace protocol;

// The process's main connection and which connection a thread gets.
//
// The main connection belongs to the window thread, the thread that created
// it (the shell's login); it is never handed to another thread. Every other
// thread that asks gets a connection of its own, connected and logged in
// for it, never one cached for the thread. These functions may be called
// from any thread.

// Raised by GetRPCClient and GetNewRPCClient while no main connection is
// assigned.
inline constexpr std::string_view RPCClientNotAssigned = "RPCClient has not been assigned";

// The question asked on the window thread when a reply is late.
inline constexpr std::string_view ReadTimeoutPrompt =
    "Waiting for server to respond. Request has timed out. \r\nClick Retry to keep waiting or Cancel.";

// On the window thread the main connection; on any other a new one, cloned
// from it (a full connect and login per request).
TCvRemoteProcClientPtr GetRPCClient();
// Always a new connection cloned from the main one.
TCvRemoteProcClientPtr GetNewRPCClient();
// Whether a main connection is assigned.
bool RPCConnected();

// Creates the main connection on the calling thread, which becomes the
// window thread, with the window thread's time-out prompt as its (and its
// clones') read time-out hook, and assigns it; the one it replaces is
// dropped. Raises what the creation raises and leaves the main connection
// as it was then.
TCvRemoteProcClientPtr ConnectMainRPCClient(TCvRemoteProcOptions options);

// Drops the process's reference to the main connection: it closes when the
// last holder lets it go.
void DisconnectRPC();
// The same; runs again at program exit.
void KillClient();

// The stub module on GetRPCClient()'s connection, which it holds for as
// long as it lives: ServerCalls().GetR3300s(list).
TCvServerModule ServerCalls();

// The read time-out hook of the main connection and its clones: on the
// window thread it asks the operator through the dialog slot whether to
// wait again (Retry) or give up (Cancel); on any other thread, or without a
// dialog slot, it gives up at once.
bool AskToWaitForReply();

// True while a call on the main connection waits on the time-out prompt:
// the prompt's event loop runs, and the window's timers and queue drains
// skip their turn rather than call on the busy connection.
bool MainCallWaitsOnPrompt();
