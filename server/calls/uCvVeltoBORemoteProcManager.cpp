/*
 * Sets up the server's call server and ties it to the message bus. Construction installs the call
 * policy, registers the handler classes and only then subscribes the bus names, since a delivery
 * may come on another thread from that moment. Each message heard goes through MessageCallback,
 * which rebuilds the credentials when users changed and then passes the message on to the clients.
 * Destruction runs the other way: the bus first, then the connections.
 */
#include "server/calls/uCvVeltoBORemoteProcManager.h"

#include "KroShare/uKroStrings.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/calls/uCvServerHandlerClasses.h"

#include <array>

namespace server {

namespace {

// The size is written out and must follow the list: with more names than 45 the code does not
// compile, with fewer the rest would be empty names, subscribed like the others.
// MLEVENT_COMMSTATUPDATE and MLEVENT_DOWNLOAD_COUNT are the two that come twice, which leaves 43
// different names.
constexpr std::array<std::string_view, 45> Names{
    "MLEVENT_EVENTUPDATE",
    "MLEVENT_EVENTCRITICAL",
    "MLEVENT_EVENTDEFERRED",
    "MLEVENT_R3300UPDATED",
    "MLEVENT_R3300DELETED",
    "MLEVENT_USERUPDATE",
    "MLEVENT_USERDELETE",
    "MLEVENT_ACCESSUPDATE",
    "MLEVENT_ACCESSLVLSUPDATE",
    "MLEVENT_SERVERSHUTDOWN",
    "MLEVENT_EVENTTYPENOTIFY",
    "MLEVENT_VPEVENTREFRESH",
    "MLEVENT_CIUPDATED",
    "MLEVENT_CIDELETED",
    "MLEVENT_REPORT_ITEMS_CHANGED",
    "MLEVENT_COMMSTATUPDATE",
    "MLEVENT_ACCESSLVLSDELETE",
    "MLEVENT_VELTOACTIONSETTINGUPDATE",
    "MLEVENT_VELTOACTIONSETTINGDELETE",
    "MLEVENT_MISC_SETTINGS_UPDATE",
    "MLEVENT_BATTERYTYPEUPDATED",
    "MLEVENT_BATTERYTYPEDELETED",
    "MLEVENT_SAVEEVENTSONLY",
    "MLEVENT_PUSH_CLIENT_INIT",
    "MLEVENT_EXPORT_AVAILABLE",
    "MLEVENT_EXPORT_JOBS_CHANGED",
    "MLEVENT_IMPORT_JOBS_CHANGED",
    "MLEVENT_ALLCIUPDATED",
    "MLEVENT_USERUPDATE_ALL",
    "MLEVENT_COMMSTATUPDATE",
    "MLEVENT_ALARM_NEW",
    "MLEVENT_ALARM_STATE_CHANGE",
    "MLEVENT_ALARM_STATE_COUNTS",
    "MLEVENT_DOWNLOAD_COUNT",
    "MLEVENT_TESTLOCALMESSAGE",
    "MLEVENT_MONOBLOCK_LIMITS_UPDATED_BEGIN",
    "MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED",
    "MLEVENT_CHARGE_EVENT",
    "MLEVENT_FLOAT_EVENT",
    "MLEVENT_DISCHARGE_EVENT",
    "MLEVENT_IDLE_EVENT",
    "MLEVENT_DOWNLOAD_COUNT",
    "MLEVENT_DOWNLOAD_COUNTDOWN",
    "MLEVENT_THERMAL_RUNAWAY",
    "MLEVENT_TRANSACTION_COUNT",
};

// Users and their passwords changed: the handshakes' accounts follow.
constexpr std::array<std::string_view, 3> UserMessages{"MLEVENT_USERUPDATE", "MLEVENT_USERDELETE",
                                                       "MLEVENT_USERUPDATE_ALL"};

} // namespace

// A view of the constant array, so it stays valid for the whole run and still shows the repeated
// names.
std::span<const std::string_view> TCvVeltoBORemoteProcManager::ForwardedNames()
{
    return Names;
}

TCvVeltoBORemoteProcManager::TCvVeltoBORemoteProcManager(const TServerServices &services, TCallServerOptions options,
                                                         TGlobalDataCache &cache)
    : TCvRemoteProcManagerEx(services, std::move(options), cache)
{
    Policy() = TCvCallPolicy::ServerPolicy();
    // Raises when the handler classes do not fit the call table; no name is subscribed yet then,
    // and the base destructor frees the listener.
    InitProcHandlers();
    TCVLocalMessage &listener = *ClientMessageHandler();
    listener.SetName("TCvVeltoBORemoteProcManager");
    for (const std::string_view name : Names)
        listener.Messages().Add(std::string(name));
}

TCvVeltoBORemoteProcManager::~TCvVeltoBORemoteProcManager()
{
    // Comes before SetActive so that no delivery transmits to connections while they are being
    // closed.
    StopMessages();
    // Done here and not left to the base classes, whose destructors run when this class's
    // overrides are already out of reach.
    SetActive(false);
}

void TCvVeltoBORemoteProcManager::InitProcHandlers()
{
    // The loop keeps the returned temporary list alive until it ends, so moving out of its entries
    // is sound.
    for (TCvHandlerClass &handlerClass : ServerHandlerClasses())
        AddHandlerClass(std::move(handlerClass));
    // Only meaningful after the last class is added; earlier, calls of the classes still to come
    // would count as unanswered.
    CheckEveryCallAnswered();
}

std::unique_ptr<TCVTCPConnectionManager> TCvVeltoBORemoteProcManager::CreateConnectionManager(
    TCvTransport &connection)
{
    return std::make_unique<TCvVeltoServerConnectionManager>(Services(), connection, Options().MaxPacket, Cache());
}

void TCvVeltoBORemoteProcManager::MessageCallback(TCVLocalMessage &, const std::string &name, const std::string &data)
{
    // Whole names are compared, so MLEVENT_USERUPDATE_ALL matches its own entry only and one
    // message rebuilds the credentials at most once. The rebuild is called before clients hear of
    // the change.
    for (const std::string_view userMessage : UserMessages)
        if (SameText(name, userMessage))
            RebuildCredentials();
    TransmitRemoteEvent(name, data);
}

} // namespace server
