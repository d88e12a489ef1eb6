#include "server/engine/uAltOODB.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroLog.h"
#include "model/measurements/uDeviceInputDataHeader.h"

#include <mutex>

namespace {

std::mutex SingletonLock;
// Guarded by SingletonLock (the object it holds is not: see the class).
std::unique_ptr<TAltOODBConnectionMgr> SingletonInstance;

} // namespace

TAltOODBConnectionMgr &TAltOODBConnectionMgr::Singleton()
{
    std::lock_guard guard(SingletonLock);
    if (!SingletonInstance)
        SingletonInstance = std::make_unique<TAltOODBConnectionMgr>();
    return *SingletonInstance;
}

void TAltOODBConnectionMgr::FreeSingleton()
{
    std::lock_guard guard(SingletonLock);
    SingletonInstance.reset();
}

std::string TAltOODBConnectionMgr::ExtractServer(std::string_view path)
{
    const std::size_t colon = path.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(path.substr(0, colon));
}

std::string TAltOODBConnectionMgr::ExtractDatabase(std::string_view path)
{
    const std::size_t colon = path.find(':');
    return std::string(colon == std::string_view::npos ? path : path.substr(colon + 1));
}

void TAltOODBConnectionMgr::Init(const std::string &databasePath, const std::string &userName,
                                 const std::string &password)
{
    FServer = ExtractServer(databasePath);
    FDatabase = ExtractDatabase(databasePath);
    FUsername = userName;
    FPassword = password;
    FReady = true;
}

TAltOODB::~TAltOODB()
{
    EndConnection();
}

bool TAltOODB::GetEnabled() const
{
    return TAltOODBConnectionMgr::Singleton().Ready();
}

TFbAttachment *TAltOODB::GetConnection()
{
    if (FConnection)
        return FConnection.get();
    try {
        const TAltOODBConnectionMgr &settings = TAltOODBConnectionMgr::Singleton();
        TFbConnectionParams params;
        params.Database = settings.Server().empty() ? settings.Database() : settings.Server() + ":" + settings.Database();
        params.User = settings.Username();
        params.Password = settings.Password();
        FConnection = std::make_unique<TFbAttachment>(TFbAttachment::Attach(params));
    } catch (const Exception &e) {
        KroLog("Failed to create AltOODB DataModule:" + std::string(e.ClassName()) + ":" + e.Message(), kltNormal);
    } catch (const std::exception &e) {
        KroLog(std::string("Failed to create AltOODB DataModule:std::exception:") + e.what(), kltNormal);
    }
    return FConnection.get();
}

void TAltOODB::EndConnection()
{
    FConnection.reset();
}

TFbAttachment &TAltOODB::Connection()
{
    TFbAttachment *connection = GetConnection();
    if (!connection)
        throw EDatabaseError("The direct-SQL connection is not open");
    return *connection;
}

// The joined statement names the framework's tables of the data header (C_10)
// and the device input (C_12) as a new database numbers them.
void TAltOODB::GetDeviceInputDataHeaders(int monitorId, int stringNumber, TDateTime start, TDateTime end,
                                         TDeviceInputDataHeaders &headers)
{
    std::string columns = "C_10.PKEY";
    for (int i = 1; i <= 14; ++i)
        columns += ", C_10.C_10_F" + std::to_string(i);
    TFbTransaction transaction(Connection());
    TFbStatement query(transaction, "SELECT " + columns +
                                        " FROM C_10 RIGHT JOIN C_12 ON C_12.PKEY = C_10.C_10_F1"
                                        " WHERE C_12_F1 = :MONITORID AND C_12_F8 = :STRINGNUMBER"
                                        " AND C_10_F2 >= :STARTTIME AND C_10_F2 <= :ENDTIME");
    query.SetParams({{"MONITORID", monitorId}, {"STRINGNUMBER", stringNumber}, {"STARTTIME", start}, {"ENDTIME", end}});
    headers.BeginUpdate();
    try {
        for (bool row = query.Open(transaction); row; row = query.Next()) {
            auto &header = static_cast<TDeviceInputDataHeader &>(*headers.Add());
            header.SetPrimaryKey(static_cast<int>(query.Column(0).AsInteger()));
            header.SetDeviceInputID(static_cast<int>(query.Column(1).AsInteger()));
            header.SetStartDate(query.Column(2).AsDateTime());
            header.SetMode(query.Column(3).AsString());
            header.SetHighLimit(query.Column(4).AsSingle());
            header.SetLowLimit(query.Column(5).AsSingle());
            header.SetTestLimit(query.Column(6).AsSingle());
            header.SetLimit1(query.Column(7).AsSingle());
            header.SetLimit2(query.Column(8).AsSingle());
            header.SetDischargeTestID(static_cast<int>(query.Column(9).AsInteger()));
            header.SetDeviceDescription(query.Column(10).AsString());
            header.SetDownloadID1(static_cast<int>(query.Column(11).AsInteger()));
            header.SetDownloadID2(static_cast<int>(query.Column(12).AsInteger()));
            header.SetHighWarning(query.Column(13).AsSingle());
            header.SetLowWarning(query.Column(14).AsSingle());
            header.EndUpdate();
            // The record is the stored row, not a new one to insert.
            header.ForceState(isPersistent);
        }
    } catch (...) {
        headers.EndUpdate();
        query.Close();
        transaction.Commit();
        throw;
    }
    headers.EndUpdate();
    query.Close();
    transaction.Commit();
}
