// Records per second saved to and loaded from the local Firebird server,
// beside the raw rate of prepared single-row inserts as the yardstick.

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uInternalLog.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroItemFilter.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uScratchDatabase.h"

#include <benchmark/benchmark.h>

using namespace kroshare;
using namespace model;

namespace {

// Records per iteration, not per run: three iterations handle 30000.
constexpr int RecordCount = 10000;

void FillSocket(TConnectionInfoSocket &socket, int i)
{
    socket.SetConnectTimeOut(3000);
    socket.SetRetries(3);
    socket.SetTimeOut(5000);
    socket.SetEnabled(true);
    socket.SetMonitorType(1);
    socket.SetHost("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250));
    socket.SetPort(502);
}

void BM_RawPreparedInserts(benchmark::State &state)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TFbAttachment attachment = TFbAttachment::Attach(database.Params());
    {
        // The table is committed in a transaction of its own before the insert is prepared against
        // it.
        TFbTransaction ddl(attachment);
        ddl.ExecuteImmediate("create table T (ID integer not null primary key, HOST varchar(20), PORT integer, "
                             "TIMEOUT integer, ENABLED char(1))");
        ddl.Commit();
    }
    // Counts on across iterations, since rows committed by earlier ones stay in the table and a
    // repeated ID would break the primary key.
    int next = 0;
    for (auto _ : state) {
        TFbTransaction transaction(attachment);
        // Prepared once per iteration and executed 10000 times with new parameters, so the timing
        // holds one prepare and one commit per batch.
        TFbStatement insert(transaction, "insert into T values (:ID, :HOST, :PORT, :TIMEOUT, :ENABLED)");
        for (int i = 0; i < RecordCount; ++i) {
            insert.SetParam("ID", TVariant(++next));
            insert.SetParam("HOST", TVariant("10.1.0." + std::to_string(i % 250)));
            insert.SetParam("PORT", TVariant(502));
            insert.SetParam("TIMEOUT", TVariant(5000));
            insert.SetParam("ENABLED", TVariant("Y"));
            insert.Execute(transaction);
        }
        transaction.Commit();
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// Ties the record layer to the life of a scratch database. The classes are registered before
// access is initialised, and the destructor shuts access down while the database member still
// exists.
class TStoredDatabase {
public:
    TStoredDatabase() : FDatabase(TScratchDatabase::TKind::Server)
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        const TFbConnectionParams &params = FDatabase.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    }
    ~TStoredDatabase() { FinalizeDBAccess(); }

private:
    TScratchDatabase FDatabase;
};

// Creating and filling the objects is timed along with the save. Each iteration builds a new list,
// so the table grows by 10000 records a time, and access is locked only once the list is complete.
void BM_PutInstances(benchmark::State &state)
{
    TStoredDatabase database;
    for (auto _ : state) {
        TConnectionInfoSockets sockets;
        for (int i = 0; i < RecordCount; ++i) {
            TConnectionInfoSocket *socket = sockets.Add();
            FillSocket(*socket, i);
            socket->EndUpdate();
        }
        TKroItemAccessLock access;
        access->PutInstances(sockets);
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetLabel("yardstick: BM_RawPreparedInserts");
}

// A bulk load reads flat records from one filtered query.
void BM_FastScanLoad(benchmark::State &state)
{
    // Seeding stays outside the timed loop, and its block ends first so that the lock is given
    // back before the loop takes its own.
    TStoredDatabase database;
    {
        TInternalLogs logs;
        for (int i = 0; i < RecordCount; ++i) {
            TInternalLog *log = logs.Add();
            log->SetLogTimestamp(EncodeDateTime(2024, 1, 1, 0, 0, 0, 0) + i * OneSecond);
            log->SetLogLevel(i % 5);
            log->SetLogData("Read 125 registers from R3300ID=" + std::to_string(i));
            log->EndUpdate();
        }
        TKroItemAccessLock access;
        access->PutInstances(logs);
    }
    for (auto _ : state) {
        TKroItemAccessLock access;
        auto filter = access->NewFilter();
        // The item count reported below relies on this condition letting all seeded records
        // through, which holds as long as their keys are positive.
        filter->AddFieldDescriptor("InternalLogID", ifGreaterThan, TVariant(0));
        access->SetRowQuery(&TInternalLog::StaticClass(), *filter);
        // Set for this load only and cleared right after it, so the setting does not carry over to
        // later use of the same access object.
        access->UseBaseClassFastScan = true;
        TInternalLogs logs;
        access->GetInstances(logs);
        access->UseBaseClassFastScan = false;
        benchmark::DoNotOptimize(logs.Count());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

} // namespace

// Wall time is used because the database server works in another process, whose processor time
// would not appear in this one's.
BENCHMARK(BM_RawPreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PutInstances)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FastScanLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
