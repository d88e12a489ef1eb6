#include "protocol/uCvServerModule.h"

#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "protocol/uCvRemoteProcClientIndy.h"

namespace protocol {

TCvRemoteProcClientPtr ConnectCallClient(const TCvCallClientOptions &options)
{
    return TCvRemoteProcClientIndy::Create(options);
}

TCvServerModule::TCvServerModule(TCvRemoteProcClientPtr connection) : FConnection(std::move(connection)) {}

TCvServerModule::TJobLock::TJobLock(ICvRemoteProcClient &connection) : FLock(connection.GetCriticalSection())
{
    FLock.Acquire("TCvServerModule job call");
}

TCvServerModule::TJobLock::~TJobLock()
{
    FLock.Release();
}

template <class T>
std::unique_ptr<T> TCvServerModule::GetRecord(std::string_view call, int key)
{
    std::unique_ptr<TItem> record;
    FConnection->Call(
        call, [&](TCvParamWIndyCompression &w) { w.AddInteger(key); },
        [&](TCvParamRIndyCompression &r) { record = r.GetItem(); });
    if (auto *typed = dynamic_cast<T *>(record.get())) {
        record.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}

void TCvServerModule::GetR3300s(TCvR3300s &list)
{
    FConnection->Call(
        "RPC_GETALLR3300S", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetConnectionInfos(TConnectionInfoes &list)
{
    FConnection->Call(
        "RPC_GETALLCONNECTIONS", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::SaveConnectionInfo(const TConnectionInfo &connectionInfo)
{
    FConnection->Call(
        "RPC_SAVECONNECTIONINFO", [&](TCvParamWIndyCompression &w) { w.AddItem(&connectionInfo); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

std::unique_ptr<TCvR3300> TCvServerModule::GetR3300(int r3300Id)
{
    return GetRecord<TCvR3300>("RPC_GETR3300", r3300Id);
}

std::unique_ptr<TConnectionInfo> TCvServerModule::GetConnectionInfo(int connectionInfoId)
{
    return GetRecord<TConnectionInfo>("RPC_GETCONNECTIONINFO", connectionInfoId);
}

std::unique_ptr<TSiteInfo> TCvServerModule::GetSiteInfoForR3300(int r3300Id)
{
    return GetRecord<TSiteInfo>("RPC_GETSITEINFOFORR3300", r3300Id);
}

void TCvServerModule::SaveR3300(TR3300AndConnection &bundle)
{
    TCvR3300 *r3300 = bundle.GetR3300();
    TConnectionInfo *connectionInfo = bundle.GetConnectionInfo();
    if (!r3300)
        throw Exception("Cannot save system configuration, no device information.");
    if (!connectionInfo)
        throw Exception("Cannot save system configuration, no connection information.");
    int r3300Id = 0;
    int connectionInfoId = 0;
    FConnection->Call(
        "RPC_SAVER3300",
        [&](TCvParamWIndyCompression &w) {
            w.AddItem(r3300);
            w.AddItem(connectionInfo);
            w.AddItem(bundle.GetSiteInfo());
        },
        [&](TCvParamRIndyCompression &r) {
            r3300Id = r.GetInteger();
            connectionInfoId = r.GetInteger();
        });
    r3300->SetR3300ID(r3300Id);
    connectionInfo->SetConnectionInfoID(connectionInfoId);
}

} // namespace protocol
