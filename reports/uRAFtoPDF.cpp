#include "reports/uRAFtoPDF.h"

#include "KroShare/uKroExceptions.h"
#include "platform/uProgramFolder.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>

using namespace kroshare;

namespace reports {

namespace {

namespace fs = std::filesystem;

using TConvert = std::int32_t (*)(const char *);

// Deletes the archive when the conversion ends, however it ends.
class TArchiveRemover {
public:
    explicit TArchiveRemover(const std::string &path) : FPath(path) {}
    ~TArchiveRemover()
    {
        std::error_code ignored;
        fs::remove(FPath, ignored);
    }
    TArchiveRemover(const TArchiveRemover &) = delete;
    TArchiveRemover &operator=(const TArchiveRemover &) = delete;

private:
    const std::string &FPath;
};

// The libraries loaded so far, by path; never unloaded. A library that did
// not load is tried again on the next call.
std::mutex LoadedLock;
std::map<std::string, void *> Loaded; // guarded by LoadedLock

void *LoadLibrary(const std::string &path)
{
    const std::lock_guard lock(LoadedLock);
    if (const auto found = Loaded.find(path); found != Loaded.end())
        return found->second;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
        Loaded.emplace(path, handle);
    return handle;
}

} // namespace

void RAFtoPDF(const std::string &archivePath, const std::string &libraryFolder)
{
    // Only a file is an archive: a folder of that name is neither converted
    // nor removed.
    std::error_code error;
    if (!fs::is_regular_file(archivePath, error))
        throw Exception("Missing RAF file: " + archivePath);
    const TArchiveRemover remover(archivePath);

    const std::string library = (fs::path(libraryFolder) / ConversionLibraryName).string();
    if (!fs::exists(library, error))
        throw Exception("Missing DLL file: " + library);
    void *handle = LoadLibrary(library);
    if (!handle)
        throw Exception("Invalid DLLHandle: " + archivePath);
    const auto convert = reinterpret_cast<TConvert>(dlsym(handle, "ConvertRBArchiveToPDF"));
    if (!convert)
        throw Exception("Failed to find function \"ConvertRBArchiveToPDF:\" " + archivePath);
    if (const std::int32_t result = convert(archivePath.c_str()); result != 0)
        throw Exception("Report DLL function returned no success: " + std::to_string(result) +
                        " filename:" + archivePath);
}

void RAFtoPDF(const std::string &archivePath)
{
    RAFtoPDF(archivePath, platform::ProgramFolder());
}

} // namespace reports
