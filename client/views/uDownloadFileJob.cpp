#include "client/views/uDownloadFileJob.h"

#include "KroShare/uKroExceptions.h"
#include "client/foundation/uServerFileNames.h"
#include "protocol/uCvServerModule.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

using namespace kroshare;
using namespace protocol;

namespace fs = std::filesystem;

namespace {

// Removes the ".part" file unless the download got as far as renaming it,
// so that a failure never leaves a half file that looks like a download.
class TPartFileGuard {
public:
    explicit TPartFileGuard(fs::path path) : FPath(std::move(path)) {}
    ~TPartFileGuard()
    {
        if (!FKept) {
            std::error_code ignored;
            fs::remove(FPath, ignored);
        }
    }
    TPartFileGuard(const TPartFileGuard &) = delete;
    TPartFileGuard &operator=(const TPartFileGuard &) = delete;

    void Keep() { FKept = true; }

private:
    const fs::path FPath;
    bool FKept = false;
};

} // namespace

void TDownloadFileJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TDownloadFileJob: a connection is needed");
    // The name reaches the local path through the caller; checked here too
    // so that no caller can write outside the folder it chose.
    LocalNameOfServerFile(FSourceFilename, TServerFileName::PlainName);
    TCvServerModule server(Connection());
    const int size = server.GetFileSize(FSourceLocation, FSourceFilename);
    // The server answers 0 both for a file it does not have and for one too
    // large for its reply: neither may replace a copy the user already has.
    if (size <= 0)
        throw Exception("The file \"" + FSourceFilename + "\" is not available on the server.");

    const fs::path destination(FDestinationFilename);
    fs::path partPath = destination;
    partPath += ".part";
    TPartFileGuard guard(partPath);
    std::ofstream part(partPath, std::ios::binary | std::ios::trunc);
    if (!part)
        throw Exception("Cannot create file \"" + partPath.string() + "\".");
    if (FOnBegin)
        FOnBegin(FId, size);
    int position = 0;
    while (position < size) {
        const int wanted = std::min(size - position, static_cast<int>(PartSize));
        const std::string bytes = server.GetFilePart(FSourceLocation, FSourceFilename, position, wanted);
        // An empty part before the end means the file shrank or went away on
        // the server: what has arrived is not the file.
        if (bytes.empty())
            throw Exception("The file \"" + FSourceFilename + "\" changed on the server during the download.");
        part.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!part)
            throw Exception("Cannot write file \"" + partPath.string() + "\".");
        if (FOnProgress)
            FOnProgress(FId, static_cast<float>(position) / static_cast<float>(size));
        position += static_cast<int>(bytes.size());
    }
    part.close();
    if (!part)
        throw Exception("Cannot write file \"" + partPath.string() + "\".");
    // The rename replaces an earlier copy in one step, so the destination is
    // either the old file or the whole new one.
    std::error_code error;
    fs::rename(partPath, destination, error);
    if (error)
        throw Exception("Cannot replace file \"" + FDestinationFilename + "\": " + error.message());
    guard.Keep();
    if (FOnComplete)
        FOnComplete(FId);
}
