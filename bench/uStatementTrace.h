#pragma once

#include "KroShare/uFbClient.h"
#include "testing/uTestSupport.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

using namespace kroshare;

// Counts the SQL statements that one program executes on a database of the
// local Firebird server, through a trace session of the server's own trace
// manager (fbtracemgr): every statement execution of the database ends in
// an "EXECUTE_STATEMENT_FINISH" event naming the attachment's process, and
// the events of attachments of that program are counted. No code of the
// program is changed; the trace costs the server some time, so the runs
// that count are not the runs that are timed.
//
// One thread; one session at a time per object.
class TStatementTrace {
public:
    // database: the server database as attached ("localhost:/path") with the
    // server administrator's user and password; processFile: the program
    // whose statements count. Both are copied.
    TStatementTrace(const TFbConnectionParams &database, std::filesystem::path databaseFile,
                    std::filesystem::path processFile);
    ~TStatementTrace();
    TStatementTrace(const TStatementTrace &) = delete;
    TStatementTrace &operator=(const TStatementTrace &) = delete;

    // Starts a session and waits until the manager reports it started;
    // raises when it does not within ten seconds.
    void Start();
    // Stops the session, reads what the manager wrote to its end and answers
    // the statements the program executed since Start.
    long Stop();
    // The start of what the manager wrote for the last session.
    std::string Output() const;

private:
    std::string RunManager(const std::vector<std::string> &arguments) const;

    TFbConnectionParams FDatabase;
    std::filesystem::path FDatabaseFile;
    std::filesystem::path FProcessFile;
    TTempFolder FFolder;
    pid_t FReader = -1;  // the manager streaming the session's events
    std::string FSessionId;
    int FMarks = 0;       // marker statements run
    std::string FOutput;  // the start of the last stopped session's output
};
