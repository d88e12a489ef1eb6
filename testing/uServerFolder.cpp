/*
 * Creates a uniquely named folder, hands it to the Firebird server's user and deletes it with its
 * contents on destruction. The process needs the right to change a folder's owner, and any failing
 * step raises EOSError.
 */
#include "testing/uServerFolder.h"

#include "KroShare/uKroExceptions.h"

#include <atomic>
#include <cstring>
#include <random>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

constexpr const char *ServerTestsFolder = "/var/lib/velto/tests";

// Unique across the test processes that run side by side.
std::string UniqueFolderName()
{
    // The process id separates parallel processes, the counter separates folders within one, and
    // the random number guards against leftovers of an earlier process with the same id.
    static std::atomic<unsigned> counter{0};
    return "folder-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(std::random_device{}());
}

} // namespace

TServerWritableFolder::TServerWritableFolder()
{
    const passwd *firebird = getpwnam("firebird");
    if (!firebird)
        throw EOSError("There is no user firebird: is the Firebird server installed?");
    std::error_code error;
    fs::create_directories(ServerTestsFolder, error);
    if (error)
        throw EOSError(std::string("Cannot create ") + ServerTestsFolder + ": " + error.message());
    FPath = fs::path(ServerTestsFolder) / UniqueFolderName();
    // An existing folder returns false without setting error, so a name clash is refused instead
    // of sharing the folder.
    if (!fs::create_directory(FPath, error))
        throw EOSError("Cannot create " + FPath.string() + ": " + (error ? error.message() : "it exists"));
    if (chown(FPath.c_str(), firebird->pw_uid, 0) != 0 || chmod(FPath.c_str(), 0770) != 0) {
        // The reason is saved first because remove_all may change errno. The removal is needed
        // here since no destructor runs after a constructor throws.
        const std::string reason = std::strerror(errno);
        fs::remove_all(FPath, error);
        throw EOSError("Cannot give " + FPath.string() + " to the user firebird: " + reason);
    }
}

TServerWritableFolder::~TServerWritableFolder()
{
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
}
