#include "testing/uScratchDatabase.h"

#include "testing/uFirebirdServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char *ServerFolder = "/var/lib/velto/tests";

// Unique across the test processes that run side by side, and across runs
// that reuse a process id.
std::string UniqueName()
{
    static std::atomic<unsigned> counter{0};
    const unsigned salt = std::random_device{}();
    return "velto-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + std::to_string(salt);
}

// The server opens its databases as its own user, so their folder must be
// that user's.
void PrepareServerFolder()
{
    std::error_code error;
    fs::create_directories(ServerFolder, error);
    if (error)
        throw EOSError(std::string("Cannot create ") + ServerFolder + ": " + error.message());
    const passwd *firebird = getpwnam("firebird");
    if (!firebird)
        throw EOSError("There is no user firebird: is the Firebird server installed?");
    struct stat status {};
    if (stat(ServerFolder, &status) != 0 ||
        (status.st_uid != firebird->pw_uid && chown(ServerFolder, firebird->pw_uid, firebird->pw_gid) != 0))
        throw EOSError(std::string("Cannot give ") + ServerFolder + " to the user firebird: " + std::strerror(errno));
}

void AddTestFailure(const std::string &message)
{
    ADD_FAILURE() << message;
}

std::atomic<TScratchDatabase::TDropFailureReporter> DropFailureReporter{AddTestFailure};

} // namespace

TScratchDatabase::TDropFailureReporter TScratchDatabase::SetDropFailureReporter(TDropFailureReporter reporter)
{
    return DropFailureReporter.exchange(reporter);
}

TScratchDatabase::TScratchDatabase(TKind kind) : FKind(kind)
{
    const std::string name = UniqueName();
    if (kind == TKind::Embedded) {
        FFolder = fs::temp_directory_path() / name;
        if (!fs::create_directory(FFolder))
            throw EOSError("The scratch folder " + FFolder.string() + " exists already");
        FFilePath = FFolder / "scratch.fdb";
        FParams.Database = FFilePath.string();
        // The embedded engine takes the user name and checks no password.
        FParams.User = "SYSDBA";
        FParams.Password = "embedded";
    } else {
        PrepareServerFolder();
        FFilePath = fs::path(ServerFolder) / (name + ".fdb");
        FParams.Database = "localhost:" + FFilePath.string();
        TFirebirdServerCredentials credentials = ReadFirebirdServerCredentials();
        FParams.User = std::move(credentials.User);
        FParams.Password = std::move(credentials.Password);
    }
    try {
        TFbAttachment::Create(FParams).Detach();
    } catch (...) {
        std::error_code ignored;
        if (!FFolder.empty())
            fs::remove_all(FFolder, ignored);
        throw;
    }
}

TScratchDatabase::~TScratchDatabase()
{
    // A test may have dropped the database itself.
    std::error_code ignored;
    if (fs::exists(FFilePath, ignored)) {
        try {
            TFbAttachment::Attach(FParams).Drop();
        } catch (const std::exception &e) {
            DropFailureReporter.load()("Cannot drop the scratch database " + FParams.Database + ": " + e.what());
            fs::remove(FFilePath, ignored);
        }
    }
    if (!FFolder.empty())
        fs::remove_all(FFolder, ignored);
}
