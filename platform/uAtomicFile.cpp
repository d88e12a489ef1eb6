#include "platform/uAtomicFile.h"

#include "platform/uPlatformError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string ErrorText(const std::string &what, const std::string &fileName, int error)
{
    return what + " " + fileName + ": " + std::strerror(error);
}

// Owns the temporary file until it is in place; removes it on every path.
class TTempFile {
public:
    explicit TTempFile(const std::string &fileName) : FTarget(fileName), FName(fileName + ".XXXXXX")
    {
        // mkstemp creates with O_EXCL and mode 0600.
        FHandle = ::mkstemp(FName.data());
        if (FHandle < 0)
            throw EPlatformError(ErrorText("Cannot create a temporary file for", FTarget, errno));
    }
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;
    ~TTempFile()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        if (!FMoved)
            ::unlink(FName.c_str());
    }

    const std::string &Name() const { return FName; }

    // The file now lives under its final name.
    void Moved() { FMoved = true; }

    // A file replaced keeps its owner where this process may give it: an
    // administrator who rewrites a service account's file as root leaves it
    // the account's. Another user's file that an unprivileged process
    // replaces becomes its own, as a new file would.
    void TakeOwnerOf(const std::string &fileName)
    {
        struct stat existing {};
        if (::stat(fileName.c_str(), &existing) != 0)
            return;
        if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid())
            return;
        if (::fchown(FHandle, existing.st_uid, existing.st_gid) != 0 && errno != EPERM)
            throw EPlatformError(ErrorText("Cannot keep the owner of", FTarget, errno));
    }

    void WriteAndClose(std::string_view content)
    {
        while (!content.empty()) {
            const ssize_t n = ::write(FHandle, content.data(), content.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw EPlatformError(ErrorText("Cannot write", FTarget, errno));
            content.remove_prefix(static_cast<std::size_t>(n));
        }
        if (::fsync(FHandle) != 0)
            throw EPlatformError(ErrorText("Cannot flush", FTarget, errno));
        const int handle = FHandle;
        FHandle = -1;
        if (::close(handle) != 0)
            throw EPlatformError(ErrorText("Cannot write", FTarget, errno));
    }

private:
    std::string FTarget;
    std::string FName;
    int FHandle = -1;
    bool FMoved = false;
};

// Makes the new directory entry itself durable.
void SyncFolder(const std::string &fileName)
{
    const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    ::fsync(handle);
    ::close(handle);
}

} // namespace

void WriteFileAtomic(const std::string &fileName, std::string_view content)
{
    TTempFile temp(fileName);
    temp.TakeOwnerOf(fileName);
    temp.WriteAndClose(content);
    if (::rename(temp.Name().c_str(), fileName.c_str()) != 0)
        throw EPlatformError(ErrorText("Cannot replace", fileName, errno));
    temp.Moved();
    SyncFolder(fileName);
}

bool CreateFileAtomic(const std::string &fileName, std::string_view content)
{
    TTempFile temp(fileName);
    temp.WriteAndClose(content);
    // link, unlike rename, fails when the name exists.
    if (::link(temp.Name().c_str(), fileName.c_str()) != 0) {
        if (errno == EEXIST)
            return false;
        throw EPlatformError(ErrorText("Cannot create", fileName, errno));
    }
    SyncFolder(fileName);
    return true;
}

} // namespace platform
