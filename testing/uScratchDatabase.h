#pragma once

#include "KroShare/uFbClient.h"

#include <filesystem>
#include <string>

using namespace kroshare;

// A fresh, uniquely named database for one test, dropped with its file when
// the object goes. Embedded databases lie in a temporary folder of their own;
// server databases under /var/lib/velto/tests, where the server's user can
// write, reached through "localhost:" with the server's administrator.
// Root owns what the embedded engine creates, so the two never share a folder.
class TScratchDatabase {
public:
    enum class TKind { Embedded, Server };

    explicit TScratchDatabase(TKind kind = TKind::Embedded);
    ~TScratchDatabase();
    TScratchDatabase(const TScratchDatabase &) = delete;
    TScratchDatabase &operator=(const TScratchDatabase &) = delete;

    // What reports a database that its object could not drop: by default a
    // failure of the running test. A program without tests sets its own
    // before it makes the first scratch database. Returns the one it replaces.
    using TDropFailureReporter = void (*)(const std::string &message);
    static TDropFailureReporter SetDropFailureReporter(TDropFailureReporter reporter);

    TKind Kind() const { return FKind; }
    // What attaches to it: the path Firebird is given, user and password.
    const TFbConnectionParams &Params() const { return FParams; }
    // The database file itself.
    const std::filesystem::path &FilePath() const { return FFilePath; }

private:
    TKind FKind;
    std::filesystem::path FFolder;  // the embedded database's own folder
    std::filesystem::path FFilePath;
    TFbConnectionParams FParams;
};
