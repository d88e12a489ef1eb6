#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uKroDateTime.h"

#include <memory>
#include <string>
#include <string_view>

class TDeviceInputDataHeaders;

// Where the direct-SQL path finds the database: set once at program start,
// read by every engine afterwards. Thread-safe for reading once Init has
// run; Init belongs to program start, before any engine connects.
class TAltOODBConnectionMgr {
public:
    // Made on first use, not ready until Init. Any thread; the reference is
    // valid until FreeSingleton.
    static TAltOODBConnectionMgr &Singleton();
    // Program end, once no engine is left.
    static void FreeSingleton();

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

class TDeviceInputs;
class TItemClassInfo;

// The engine's second road to the measurement tables: hand-written SQL on a
// connection of its own, for reads and writes too large to go record by
// record through the item access. Each engine has its own; the connection
// is opened on first use and closed with the object. Not thread-safe: it is
// used on its engine's thread.
class TAltOODB {
public:
    TAltOODB() = default;
    ~TAltOODB();
    TAltOODB(const TAltOODB &) = delete;
    TAltOODB &operator=(const TAltOODB &) = delete;

    bool GetEnabled() const;
    // The open connection, nullptr (and a log line) when it cannot be made.
    TFbAttachment *GetConnection();
    void EndConnection();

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
    // The record class of a device-type number; TDeviceInput for a number
    // without a kind of its own.
    static const TItemClassInfo *DeviceTypeToItemClass(int deviceType);

private:
    TFbAttachment &Connection();

    // The engine thread's.
    std::unique_ptr<TFbAttachment> FConnection;
};
