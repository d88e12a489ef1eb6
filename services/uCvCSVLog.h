#pragma once

#include "KroShare/uKroExceptions.h"

#include <mutex>
#include <string>
#include <vector>

using namespace kroshare;

// The log file could not be created; the message names it.
KRO_DECLARE_EXCEPTION(ECvCSVLog, Exception);

// The dispatcher's one log, CvEmailDispatcher.log: each entry one line of
// quoted, comma-ended values. The file is opened and closed for every entry,
// so it may be read, moved or deleted between entries.
//
// Thread-safe: every thread of the dispatcher writes to the same object, and
// entries never interleave.
class TCvCSVLog {
public:
    TCvCSVLog() = default;
    TCvCSVLog(const TCvCSVLog &) = delete;
    TCvCSVLog &operator=(const TCvCSVLog &) = delete;

    void SetFilename(std::string fileName);
    // Appends one line made of the values. Raises Exception "Filename has
    // not be assigned" without a file name, ECvCSVLog when the file cannot
    // be created.
    void LogToCSV(const std::vector<std::string> &values);
    // The entry the dispatcher's threads write: now as "dd-mmm-yy hh:nn:ss"
    // and the message.
    void Log(const std::string &message);

private:
    std::mutex FLock;
    // Guarded by FLock.
    std::string FFilename;
};
