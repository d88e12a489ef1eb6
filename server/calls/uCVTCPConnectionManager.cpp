#include "server/calls/uCVTCPConnectionManager.h"

namespace server {

TCVTCPConnectionManager::TCVTCPConnectionManager(TCvTransport &connection, std::size_t maxPacket)
    : FConnection(connection), FIndyCompression(connection, maxPacket)
{
}

TCVTCPConnectionManager::~TCVTCPConnectionManager() = default;

std::unique_ptr<TCvParamWIndyCompression> TCVTCPConnectionManager::Writer(bool pass)
{
    return std::make_unique<TCvParamWIndyCompression>(FIndyCompression, pass);
}

std::unique_ptr<TCvParamRIndyCompression> TCVTCPConnectionManager::Reader()
{
    if (FRequestAhead)
        return std::move(FRequestAhead);
    // Marked first: a packet that fails half-way has still been taken off
    // the stream as far as it can be.
    FRequestReceived = true;
    return std::make_unique<TCvParamRIndyCompression>(FIndyCompression);
}

void TCVTCPConnectionManager::BeginCall()
{
    FRequestAhead.reset();
    FRequestReceived = false;
}

const TCvParamRIndyCompression &TCVTCPConnectionManager::ReadRequestAhead()
{
    FRequestReceived = true;
    FRequestAhead = std::make_unique<TCvParamRIndyCompression>(FIndyCompression);
    return *FRequestAhead;
}

void TCVTCPConnectionManager::SetIsNotificationConnection(bool notification, std::size_t capacity)
{
    FNotificationConnection = notification;
    if (notification && !FMessageQueue)
        FMessageQueue = std::make_unique<TTCPMessageQueue>(FConnection, capacity);
}

void TCVTCPConnectionManager::Send(std::string name, std::string data)
{
    if (FNotificationConnection && FMessageQueue)
        FMessageQueue->Send(std::move(name), std::move(data));
}

void TCVTCPConnectionManager::PasswordsChanged()
{
    if (FOnPasswordsChanged)
        FOnPasswordsChanged();
}

TCvVeltoServerConnectionManager::TCvVeltoServerConnectionManager(const TServerServices &services,
                                                                 TCvTransport &connection, std::size_t maxPacket,
                                                                 TGlobalDataCache &cache)
    : TCVTCPConnectionManager(connection, maxPacket), FEngine(cache, services)
{
}

} // namespace server
