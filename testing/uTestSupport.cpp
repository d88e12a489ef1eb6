/*
 * Gives tests temporary folders, polling, small file helpers and a counter of file opens. The
 * folder and the counter hold a system resource from constructor to destructor; the rest are free
 * functions without state. The counter lets the kernel queue inotify events and reads them only
 * when asked.
 */
#include "testing/uTestSupport.h"

#include <atomic>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

TTempFolder::TTempFolder()
{
    static std::atomic<int> counter{0};
    std::random_device random;
    // The process id separates parallel processes, the counter folders within one, and the random
    // part leftovers of an earlier process with the same id, as in "velto-test-4711-0-52873".
    FPath = std::filesystem::temp_directory_path() /
            ("velto-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(random() % 1000000));
    std::filesystem::create_directories(FPath);
}

TTempFolder::~TTempFolder()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so it runs at least once even with a timeout of
    // 0, and once more after the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string ReadWholeFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ReadLines(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    // A final line break adds no empty line: "a\nb\n" gives two lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> SortedFileNames(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteWholeFile(const std::filesystem::path &path, const std::string &content)
{
    // The temporary stream closes at the end of the statement, so the content is written out
    // before the return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void WriteFileWithFolders(const std::filesystem::path &path, const std::string &content)
{
    std::filesystem::create_directories(path.parent_path());
    WriteWholeFile(path, content);
}

unsigned FileMode(const std::filesystem::path &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    // Masks out the file type: 0100600 becomes 0600. A result of 0 also stands for a failed stat.
    return info.st_mode & 07777;
}

TFileOpenCounter::TFileOpenCounter(const std::filesystem::path &path)
    : FNotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // The kernel merges an event into an identical one still queued: the
    // closes between the opens keep each open apart.
    if (FNotify < 0 || ::inotify_add_watch(FNotify, path.c_str(), IN_OPEN | IN_CLOSE) < 0)
        throw std::runtime_error("Cannot watch " + path.string());
}

TFileOpenCounter::~TFileOpenCounter()
{
    ::close(FNotify);
}

int TFileOpenCounter::Count()
{
    // The kernel queues an event before the open returns; drain the queue.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        // The descriptor does not block, so an empty queue ends the loop instead of waiting for
        // the next open.
        const ssize_t size = ::read(FNotify, buffer, sizeof buffer);
        if (size <= 0)
            break;
        for (ssize_t at = 0; at < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                throw std::runtime_error("Too many opens to count");
            if ((event->mask & IN_OPEN) != 0)
                ++FCount;
            // Events vary in length: a name of len bytes may follow the fixed part.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // The total since construction; a later call adds just the events queued since this one.
    return FCount;
}
