#include "KroShare/uFileIDSequencer.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "platform/uFileHandle.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kroshare {

namespace {

using platform::TFileHandle;

// A counter's text is at most 11 characters; a longer file is no counter.
constexpr std::size_t MaxContent = 32;

[[noreturn]] void RaiseFileError(const std::string &what, const std::string &filename, int error)
{
    throw EInOutError(what + " \"" + filename + "\". " + std::strerror(error));
}

// Creates the file with its first content in one step: the content goes to a
// private file that is then linked under the name, so no other drawer ever
// sees the file empty.
void CreateCounterFile(const std::string &filename)
{
    static std::atomic<unsigned> sequence{0};
    const std::string temp = filename + ".new" + IntToStr(static_cast<int>(getpid())) + "_" +
                             IntToStr(static_cast<int>(gettid())) + "_" + IntToStr(static_cast<int>(++sequence));
    {
        const TFileHandle file(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file.IsOpen())
            RaiseFileError("Cannot create file", filename, errno);
        if (!platform::WriteAt(file.Get(), "1", 0) || fsync(file.Get()) != 0) {
            const int error = errno;
            unlink(temp.c_str());
            RaiseFileError("Cannot write file", filename, error);
        }
    }
    const int linked = link(temp.c_str(), filename.c_str());
    const int error = errno;
    unlink(temp.c_str());
    if (linked != 0 && error != EEXIST)
        RaiseFileError("Cannot create file", filename, error);
}

} // namespace

TFileIDSequencer::TFileIDSequencer(std::string filename) : FFilename(std::move(filename))
{
    if (access(FFilename.c_str(), F_OK) != 0)
        CreateCounterFile(FFilename);
}

int TFileIDSequencer::GetNextValue()
{
    const TFileHandle file(open(FFilename.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.IsOpen())
        RaiseFileError("Cannot open file", FFilename, errno);
    // Held until the handle closes; the lock belongs to this open file, so
    // it also keeps out other objects of this process.
    while (flock(file.Get(), LOCK_EX) != 0)
        if (errno != EINTR)
            RaiseFileError("Cannot lock file", FFilename, errno);

    std::array<char, MaxContent + 1> buffer;
    const ssize_t count = platform::ReadAt(file.Get(), buffer.data(), buffer.size(), 0);
    if (count < 0)
        RaiseFileError("Cannot read file", FFilename, errno);
    const auto size = static_cast<std::size_t>(count);
    int value = 0;
    if (size > MaxContent || !TryStrToInt(std::string_view(buffer.data(), size), value) || value <= 0 ||
        value == INT_MAX)
        return 0;

    // Cut the file after the new text: "0009" advanced is "10", not "1009".
    const std::string next = IntToStr(value + 1);
    if (!platform::WriteAt(file.Get(), next, 0) || ftruncate(file.Get(), static_cast<off_t>(next.size())) != 0 ||
        fsync(file.Get()) != 0)
        RaiseFileError("Cannot write file", FFilename, errno);
    return value + 1;
}

} // namespace kroshare
