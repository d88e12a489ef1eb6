#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uFbReconnect.h"
#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {
class TFbStatement;
class TFbTransaction;
class TIntegerList;
class TItemClassInfo;
class TItems;
} // namespace kroshare

namespace model {
class TDeviceInputDataDetails;
class TDeviceInputDataHeaders;
class TDeviceInputSummarys;
class TDeviceInputs;
} // namespace model

namespace server {

// Where the direct-SQL path finds the database: set once at program start,
// read by every engine afterwards. Thread-safe for reading once Init has
// run; Init belongs to program start, before any engine connects.
class TAltOODBConnectionMgr {
public:
    // The path is "server:database" (the server's "LOCALHOST:/…"); a path
    // without a colon names an embedded database.
    void Init(const std::string &databasePath, const std::string &userName, const std::string &password);
    static std::string ExtractServer(std::string_view path);
    static std::string ExtractDatabase(std::string_view path);

    const std::string &Server() const { return FServer; }
    const std::string &Database() const { return FDatabase; }
    const std::string &Username() const { return FUsername; }
    const std::string &Password() const { return FPassword; }
    bool Ready() const { return FReady; }

private:
    // Constant after Init.
    std::string FServer;
    std::string FDatabase;
    std::string FUsername;
    std::string FPassword;
    bool FReady = false;
};

class TServerServices;

// The engine's second road to the measurement tables: hand-written SQL on a
// connection of its own, for reads and writes too large to go record by
// record through the item access. Each engine has its own; the connection
// is opened on first use and closed with the object. Not thread-safe: it is
// used on its engine's thread.
//
// The statements name the framework's tables as a new database numbers
// them (samples C_9, data headers C_10, summaries C_11); values are always
// bound. Key lists are read in chunks of at most MaxKeysPerStatement, one
// statement each; an empty key list means every device input. Read records
// are the stored rows (state persistent); lists announce their changes once.
//
// The connection settings are those of the services' Database(), asked for
// whenever a connection is made; the services must outlive the object.
class TAltOODB {
public:
    // Keys of one IN list: Firebird takes at most 1,500.
    static constexpr int MaxKeysPerStatement = 1000;
    // Rows one bulk-insert statement writes in one round trip; a block of
    // more than 255 statements is refused ("too many contexts").
    static constexpr int MaxRowsPerBatch = 200;

    explicit TAltOODB(const TServerServices &services);
    ~TAltOODB();
    TAltOODB(const TAltOODB &) = delete;
    TAltOODB &operator=(const TAltOODB &) = delete;

    bool GetEnabled() const;
    // The open connection, nullptr (and a log line) when it cannot be made.
    TFbAttachment *GetConnection();
    void EndConnection();

    // ---- key blocks ----

    // Reserve count keys of the generator in one call and answer the last
    // one: the block is last - count + 1 .. last. A count of 0 reads the
    // generator. GenerateKey raises when the value does not fit 32 bits.
    int GenerateKey(const std::string &generator, int count);
    std::int64_t GenerateKey64(const std::string &generator, int count);
    // keys becomes the records' keys in list order, where a key of 0 or less
    // is replaced by one of a block reserved for them; the records keep
    // their keys.
    void GenerateKeys(const std::string &generator, const TItems &records, TIntegerList &keys);
    // count new 64-bit sample keys in ascending order, none of whose lower
    // 32 bits are 0: the item layer takes a sample of key 0 for a new one.
    std::vector<std::int64_t> GenerateSampleKeys(int count);

    // ---- bulk saves ----
    // One transaction for all rows, MaxRowsPerBatch rows per round trip; a
    // failing row rolls every row back and the failure passes to the caller.

    // Every sample is inserted under a new key of GenerateSampleKeys, whatever
    // key it has; the records keep theirs.
    void SaveDeviceInputDataDetails(const TDeviceInputDataDetails &samples);
    // A summary with a positive key is inserted under it, the others under
    // keys of one block of "GEN_C_11"; the records keep theirs.
    void SaveDeviceInputSummaries(const TDeviceInputSummarys &summaries);

    // ---- reads ----

    // The samples of the headers, with both halves of their keys.
    void GetDeviceDataDetailsForHeaderIds(const TIntegerList &headerIds, TDeviceInputDataDetails &samples);
    void GetDeviceInputsDetailsByHeader(int headerId, TDeviceInputDataDetails &samples);
    // The summaries of the inputs with start <= InputTime < end, with every
    // field, as the item layer gives them.
    void GetDeviceInputsDataSummaries(const TIntegerList &deviceInputIds, TDeviceInputSummarys &summaries,
                                      TDateTime start, TDateTime end);
    // The headers of the inputs in that mode with start <= StartDate < end,
    // each as a plain data header.
    void GetDeviceInputsDataHeaders(const TIntegerList &deviceInputIds, const std::string &mode,
                                    TDeviceInputDataHeaders &headers, TDateTime start, TDateTime end);
    // The distinct InputTimes of the inputs' summaries with start <=
    // InputTime <= end, ascending, each as the decimal text of its date-time
    // number; appended to times.
    void GetSummaryTimestamps(const TIntegerList &deviceInputIds, std::vector<std::string> &times, TDateTime start,
                              TDateTime end);
    // The data headers of one string of a controller with
    // start <= StartDate <= end, read with one joined statement.
    void GetDeviceInputDataHeaders(int monitorId, int stringNumber, TDateTime start, TDateTime end,
                                   TDeviceInputDataHeaders &headers);

    // ---- every device input at once (uAltOODBDeviceInputs.cpp) ----

    // Appends every device input of every controller not marked deleted, each
    // as the record class of its device type with that kind's own columns;
    // one statement, one transaction. A row whose device type is no number
    // is left out (logged unless it is the empty row of a controller without
    // inputs); the list announces its change once.
    void GetAllDeviceInputs(TDeviceInputs &inputs);
    // The same for one controller: none when it is marked deleted.
    void GetAllDeviceInputsForR3300(int monitorId, TDeviceInputs &inputs);
    // The record class of a device-type number; TDeviceInput for a number
    // without a kind of its own.
    static const TItemClassInfo *DeviceTypeToItemClass(int deviceType);

private:
    using TStatementCache = std::map<int, std::unique_ptr<TFbStatement>>; // by capacity

    TFbAttachment &Connection();
    // A transaction on the connection. A connection found lost there, where
    // nothing of ours is open on it, is made anew at once and then after
    // each back-off wait; EDatabaseConnectionLost while it cannot be,
    // without trying before the wait has passed.
    TFbTransaction BeginTransaction();
    // The cached statement of the kind for up to capacity rows, prepared on
    // the transaction at first use; it serves any later transaction too.
    TFbStatement &Prepared(TStatementCache &cache, int capacity, TFbTransaction &transaction,
                           std::string (*sqlFor)(int capacity));

    // Constant after construction.
    const TServerServices &FServices;
    // The engine thread's. The statements belong to the connection and go
    // before it.
    std::unique_ptr<TFbAttachment> FConnection;
    TStatementCache FDetailInserts;
    TStatementCache FSummaryInserts;
    TFbReconnectBackoff FReconnect;
    std::uint64_t FOutageStamp = 0;
};

} // namespace server
