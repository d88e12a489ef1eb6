#include "server/calls/uRPCR3300Operations.h"

#include "KroShare/uKroLog.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <array>
#include <string>

namespace server {

namespace {

// The records a large reply carries for RPC_TEST.
constexpr int TestRecordCount = 1000;

using THandler = TRPCR3300Handler;

// ---- the request's parameters and the common replies ----

int ReadInteger(THandler &h)
{
    return h.NewReader()->GetInteger();
}

// A request whose only parameter means nothing is still taken off the
// stream, with its type checked.
void ReadIgnoredBoolean(THandler &h)
{
    h.NewReader()->GetBoolean();
}

void ReplyTrue(THandler &h)
{
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

void ReplyBoolean(THandler &h, bool value)
{
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(value);
    writer->Commit();
}

void ReplyDateTime(THandler &h, TDateTime value)
{
    const auto writer = h.NewWriter(true);
    writer->AddDateTime(value);
    writer->Commit();
}

void ReplyText(THandler &h, const std::string &text)
{
    const auto writer = h.NewWriter(true);
    writer->AddParam(text);
    writer->Commit();
}

// A missing record when nothing has the key.
void ReplyRecord(THandler &h, const TItem *record)
{
    const auto writer = h.NewWriter(true);
    writer->AddItem(record);
    writer->Commit();
}

void ReplyList(THandler &h, const TItems &list)
{
    const auto writer = h.NewWriter(true);
    writer->AddItems(list);
    writer->Commit();
}

// ---- controller records ----

void GetAllR3300s(THandler &h)
{
    ReadIgnoredBoolean(h);
    TCvR3300s list;
    h.GetEngine().Sites().GetR3300s(list);
    ReplyList(h, list);
}

void GetR3300(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    ReplyRecord(h, h.GetEngine().Sites().GetR3300(r3300Id).get());
}

// The bundle takes the received records over, so the records saved are the
// ones received and their keys after the save are the ones replied.
void SaveR3300(THandler &h)
{
    const auto bundle = TR3300AndConnection::Create();
    bundle->EndUpdate();
    {
        const auto reader = h.NewReader();
        auto r3300 = RecordAs<TCvR3300>(reader->GetItem());
        auto connectionInfo = RecordAs<TConnectionInfo>(reader->GetItem());
        std::unique_ptr<TItem> siteInfo = reader->GetItem();
        bundle->SetR3300(std::move(r3300));
        bundle->SetConnectionInfo(std::move(connectionInfo));
        if (siteInfo)
            bundle->SetSiteInfo(RecordAs<TSiteInfo>(std::move(siteInfo)));
    }
    h.GetEngine().Sites().SaveR3300(*bundle, true);
    const auto writer = h.NewWriter(true);
    writer->AddInteger(bundle->GetR3300()->GetR3300ID());
    writer->AddInteger(bundle->GetConnectionInfo()->GetConnectionInfoID());
    writer->Commit();
}

// The engine refuses a bundle without any of its three records.
void SaveNewR3300(THandler &h)
{
    const auto bundle = RecordAs<TR3300AndConnection>(h.NewReader()->GetItem());
    h.GetEngine().Sites().SaveNewR3300(*bundle);
    const auto writer = h.NewWriter(true);
    writer->AddInteger(bundle->GetR3300()->GetR3300ID());
    writer->AddInteger(bundle->GetConnectionInfo()->GetConnectionInfoID());
    writer->AddInteger(bundle->GetSiteInfo()->GetSiteInfoID());
    writer->Commit();
}

// A slave travels without settings of its own: its key of its gateway's
// settings is the one it stands on after the save.
void UpdateSite(THandler &h)
{
    const auto bundle = RecordAs<TR3300AndConnection>(h.NewReader()->GetItem());
    h.GetEngine().Sites().UpdateSite(*bundle);
    const TConnectionInfo *connectionInfo = bundle->GetConnectionInfo();
    const auto writer = h.NewWriter(true);
    writer->AddInteger(connectionInfo ? connectionInfo->GetConnectionInfoID()
                                      : bundle->GetR3300()->GetConnectionInfoID());
    writer->Commit();
}

void DeleteR3300(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    h.GetEngine().Sites().DeleteR3300(r3300Id);
    ReplyTrue(h);
}

// A failed addition is cleaned up by the add-site work itself; the call
// stays for the clients that still send it.
void WipeR3300(THandler &h)
{
    ReadInteger(h);
    ReplyTrue(h);
}

void BuildSite(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    h.GetEngine().DeviceInputs().BuildSiteForR3300(r3300Id);
    ReplyTrue(h);
}

void GetSiteInfo(THandler &h)
{
    const int siteInfoId = ReadInteger(h);
    ReplyRecord(h, h.GetEngine().Sites().GetSiteInfo(siteInfoId).get());
}

void GetSiteInfoForR3300(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    ReplyRecord(h, h.GetEngine().Sites().GetSiteInfoForR3300(r3300Id).get());
}

void ResetConnectionStrings(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    h.GetEngine().DeviceInputs().ResetConnectionStrings(r3300Id);
    ReplyTrue(h);
}

// One-way: the client does not wait, so nothing is written, also on success.
void SaveR3kConfig(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    h.GetEngine().Connections().SaveR3300Cfg(r3300Id);
}

// The client sends these one-way with a controller id; the controller's
// alarms are cleared through the alarm calls, so this one only keeps the
// stream in step and says so.
void ClearAlarmsWithoutEffect(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    KroLog("[" + h.MessageName() + "] for system " + std::to_string(r3300Id) + " has no effect", kltNormal);
}

// ---- connection settings and communication checks ----

void GetAllConnections(THandler &h)
{
    ReadIgnoredBoolean(h);
    TConnectionInfoes list;
    h.GetEngine().Connections().GetConnectionInfos(list);
    ReplyList(h, list);
}

void GetConnectionInfo(THandler &h)
{
    const int connectionInfoId = ReadInteger(h);
    ReplyRecord(h, h.GetEngine().Connections().GetConnectionInfo(connectionInfoId).get());
}

// The engine raises a save it could not make: the operator gets the error
// reply, never a True for settings that were not stored.
void SaveConnectionInfo(THandler &h)
{
    const auto connectionInfo = RecordAs<TConnectionInfo>(h.NewReader()->GetItem());
    h.GetEngine().Connections().SaveConnectionInfo(connectionInfo.get(), true);
    ReplyTrue(h);
}

void SaveConnectionInfos(THandler &h)
{
    TConnectionInfoes list;
    bool enabled = false;
    {
        const auto reader = h.NewReader();
        enabled = reader->GetBoolean();
        reader->GetItems(list);
    }
    h.GetEngine().Connections().SaveConnectionInfos(list, enabled);
    ReplyTrue(h);
}

void EnableConnection(THandler &h)
{
    int r3300Id = 0;
    bool enabled = false;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        enabled = reader->GetBoolean();
    }
    h.GetEngine().Connections().EnableConnection(r3300Id, enabled);
    ReplyTrue(h);
}

void ConnectToSite(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    h.GetEngine().Connections().OpenConnection(r3300Id);
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(true);
    writer->AddParam("");
    writer->Commit();
}

// The one call that answers its own failure: a status page shows the text.
void GetConnectionStatus(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    bool connected = false;
    std::string failure;
    try {
        connected = h.GetEngine().Connections().GetConnectionStatus(r3300Id);
    } catch (const std::exception &e) {
        failure = e.what();
    }
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(connected);
    writer->AddParam(failure);
    writer->Commit();
}

void R3300Connected(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    ReplyBoolean(h, h.GetEngine().Connections().R3300Connected(r3300Id));
}

void GetCheckConnection(THandler &h)
{
    const auto connectionInfo = RecordAs<TConnectionInfo>(h.NewReader()->GetItem());
    std::string text;
    const int result = h.GetEngine().Connections().CheckConnection(*connectionInfo, text);
    const auto writer = h.NewWriter(true);
    writer->AddInteger(result);
    writer->AddParam(text);
    writer->Commit();
}

void CheckSiteComms(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    ReplyBoolean(h, h.GetEngine().Connections().CheckSiteComms(r3300Id));
}

// The call carries no request.
void GetSerialPortNames(THandler &h)
{
    ReplyText(h, h.GetEngine().Connections().GetSerialPortNames());
}

// ---- controller clocks ----

// Straight from the controller, past the engine.
void GetTime(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    ReplyDateTime(h, TR3300Procedures::GetTime(h.GetEngine().Services(), r3300Id));
}

void GetDateTimeFromR3300(THandler &h)
{
    const int r3300Id = ReadInteger(h);
    ReplyDateTime(h, h.GetEngine().Connections().GetDateTimeFromR3300(r3300Id));
}

void SetR3300DateTime(THandler &h)
{
    int r3300Id = 0;
    TDateTime newTime{};
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        newTime = reader->GetDateTime();
    }
    ReplyDateTime(h, h.GetEngine().Connections().SetR3300DateTime(r3300Id, newTime));
}

// ---- test and version calls ----

// Exercises a large reply; its three integers mean nothing.
void Test(THandler &h)
{
    {
        const auto reader = h.NewReader();
        reader->GetInteger();
        reader->GetInteger();
        reader->GetInteger();
    }
    TDataPointWithLimits records;
    for (int count = 1; count <= TestRecordCount; ++count)
        records.Add()->EndUpdate();
    ReplyList(h, records);
}

void GetNewClientMessages(THandler &h)
{
    ReadIgnoredBoolean(h);
    ReplyText(h, "");
}

void GetLegacyVersion(THandler &h)
{
    ReadIgnoredBoolean(h);
    ReplyText(h, h.Services().Settings().StatusSchedule.ReadingStatusLegacyVersions);
}

// Changing controllers and their configuration, and the connection test of
// the add-site screen, which dials the address the client gives; reads and
// real-time values stay open.
const TCvCallRule SiteConfigEdit = ForAnyAction({ACTION_SITE_CONFIG_EDIT});

const std::array Operations{
    TR3300OperationEntry{"RPC_GETALLR3300S", GetAllR3300s},
    TR3300OperationEntry{"RPC_GETR3300", GetR3300},
    TR3300OperationEntry{"RPC_SAVER3300", SaveR3300, SiteConfigEdit},
    TR3300OperationEntry{"RPC_SAVENEWR3300", SaveNewR3300, SiteConfigEdit},
    TR3300OperationEntry{"RPC_UPDATE_SITE", UpdateSite, SiteConfigEdit},
    TR3300OperationEntry{"RPC_DELR3300", DeleteR3300, SiteConfigEdit},
    TR3300OperationEntry{"RPC_DELETENEWR3300", DeleteR3300, SiteConfigEdit},
    TR3300OperationEntry{"RPC_WIPE_R3300", WipeR3300, SiteConfigEdit},
    TR3300OperationEntry{"RPC_BUILDSITE", BuildSite, SiteConfigEdit},
    TR3300OperationEntry{"RPC_GETSITEINFO", GetSiteInfo},
    TR3300OperationEntry{"RPC_GETSITEINFOFORR3300", GetSiteInfoForR3300},
    TR3300OperationEntry{"RPC_RESET_CONNECTION_STRINGS", ResetConnectionStrings, SiteConfigEdit},
    TR3300OperationEntry{"RPC_SAVE_R3K_CONFIG", SaveR3kConfig, SiteConfigEdit},
    TR3300OperationEntry{"RPC_CLEARINPUTALARMS", ClearAlarmsWithoutEffect},
    TR3300OperationEntry{"RPC_CLEARGENERALALARMS", ClearAlarmsWithoutEffect},
    TR3300OperationEntry{"RPC_GETALLCONNECTIONS", GetAllConnections},
    TR3300OperationEntry{"RPC_GETCONNECTIONINFO", GetConnectionInfo},
    // The client enables and disables a connection by saving it.
    TR3300OperationEntry{"RPC_SAVECONNECTIONINFO", SaveConnectionInfo,
                         ForAnyAction({ACTION_SITE_CONFIG_EDIT, ACTION_SITE_CONFIG_ENABLE_DISABLE})},
    TR3300OperationEntry{"RPC_SAVECONNECTIONINFOS", SaveConnectionInfos,
                         ForAnyAction({ACTION_SITE_CONFIG_DISABLE_ALL})},
    TR3300OperationEntry{"RPC_ENABLE_CONNECTION", EnableConnection, ForAnyAction({ACTION_SITE_CONFIG_ENABLE_DISABLE})},
    TR3300OperationEntry{"RPC_CONNECT_TO_SITE", ConnectToSite},
    TR3300OperationEntry{"RPC_GET_CONNECTION_STATUS", GetConnectionStatus},
    TR3300OperationEntry{"RPC_R3300CONNECTED", R3300Connected},
    TR3300OperationEntry{"RPC_GETCHECKCONNECTION", GetCheckConnection, SiteConfigEdit},
    TR3300OperationEntry{"RPC_CHECK_SITE_COMMS", CheckSiteComms},
    TR3300OperationEntry{"RPC_GETSERIALPORTNAMES", GetSerialPortNames},
    TR3300OperationEntry{"RPC_GET_TIME", GetTime},
    TR3300OperationEntry{"RPC_GETDATETIMEFROMR3300", GetDateTimeFromR3300},
    TR3300OperationEntry{"RPC_SETR3300_DATETIME", SetR3300DateTime,
                         ForAnyAction({ACTION_SITE_CONFIG_SYNC_TIME, ACTION_SITE_CONFIG_SET_TIME})},
    TR3300OperationEntry{"RPC_TEST", Test},
    TR3300OperationEntry{"RPC_GET_NEW_CLIENT_MESSAGES", GetNewClientMessages},
    TR3300OperationEntry{"RPG_GET_LEGACY_VERSION", GetLegacyVersion},
};

} // namespace

std::span<const TR3300OperationEntry> R3300ControllerOperations()
{
    return Operations;
}

} // namespace server
