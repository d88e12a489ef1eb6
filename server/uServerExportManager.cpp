/*
 * Records a cancel or delete request as an empty marker file in the export control folder. Both
 * requests go through LeaveMarker, which gets the path from MarkerFile, makes the folder and
 * creates the file. One lock guards the configured options and the process-wide instance;
 * Configure has to come before the first Singleton call to have an effect.
 */
#include "server/uServerExportManager.h"

#include "KroShare/uKroExceptions.h"
#include "server/uServerParameters.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex SingletonLock;
// Guarded by SingletonLock.
std::optional<TServerExportManagerOptions> ConfiguredOptions;
std::unique_ptr<TServerExportManager> SingletonInstance;

} // namespace

TServerExportManagerOptions ServerExportManagerOptionsFromServerParameters(const TServerParameters &parameters)
{
    return {parameters.Directories.ExportControl};
}

void TServerExportManager::Configure(TServerExportManagerOptions options)
{
    const std::lock_guard guard(SingletonLock);
    ConfiguredOptions = std::move(options);
}

TServerExportManager &TServerExportManager::Singleton()
{
    const std::lock_guard guard(SingletonLock);
    if (!SingletonInstance)
        SingletonInstance = std::make_unique<TServerExportManager>(
            ConfiguredOptions ? *ConfiguredOptions
                            : ServerExportManagerOptionsFromServerParameters(ServerParameters()));
    return *SingletonInstance;
}

TServerExportManager::TServerExportManager(TServerExportManagerOptions options) : FOptions(std::move(options)) {}

void TServerExportManager::CancelExport(int exportNumber) const
{
    LeaveMarker(exportNumber, ".cancel");
}

void TServerExportManager::DeleteExport(int exportNumber) const
{
    LeaveMarker(exportNumber, ".delete");
}

std::string TServerExportManager::MarkerFile(int exportNumber, const char *kind) const
{
    // Export 42 with kind ".cancel" gives "42.cancel" in the folder; the kind brings its own dot.
    return (fs::path(FOptions.ExportControlFolder) / (std::to_string(exportNumber) + kind)).string();
}

void TServerExportManager::LeaveMarker(int exportNumber, const char *kind) const
{
    const std::string file = MarkerFile(exportNumber, kind);
    std::error_code error;
    // A folder that exists already is no error, so this can run before every marker.
    fs::create_directories(FOptions.ExportControlFolder, error);
    if (error)
        throw EInOutError("Cannot create file \"" + file + "\". " + error.message());
    // O_EXCL joins the check for an existing file and its creation: of two simultaneous requests
    // one gets a handle, the other EEXIST, which counts as success below.
    const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (handle >= 0) {
        ::close(handle);
        return;
    }
    if (errno != EEXIST)
        throw EInOutError("Cannot create file \"" + file + "\". " + std::strerror(errno));
}
