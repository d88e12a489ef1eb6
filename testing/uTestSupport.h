#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace kroshare;

// A temporary folder of its own for one test, removed with everything in it
// when the test ends. Unique across parallel test processes.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder &) = delete;
    TTempFolder &operator=(const TTempFolder &) = delete;

    const std::filesystem::path &Path() const { return FPath; }
    std::filesystem::path operator/(const std::string &name) const { return FPath / name; }
    std::string File(const std::string &name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

// How often `part` stands in `text`, counted without overlaps.
inline std::size_t SubstringCount(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The list's values in their order, for comparing with an expected vector.
inline std::vector<int> Values(const TIntegerList &list)
{
    std::vector<int> values;
    for (int i = 0; i < list.Count(); ++i)
        values.push_back(list.Get(i));
    return values;
}

// Polls the condition until it holds or the time runs out; answers whether it
// held. For conditions another thread or process brings about.
bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

std::string ReadWholeFile(const std::filesystem::path &path);
// The file's lines without their line breaks; none for a missing file.
std::vector<std::string> ReadLines(const std::filesystem::path &path);
// The names of the folder's entries, sorted.
std::vector<std::string> SortedFileNames(const std::filesystem::path &folder);
void WriteWholeFile(const std::filesystem::path &path, const std::string &content);
// The same, with the file's folder and its parents made first.
void WriteFileWithFolders(const std::filesystem::path &path, const std::string &content);
// The permission bits of a file (0600, 0644, ...).
unsigned FileMode(const std::filesystem::path &path);

// Counts the opens of one file by this or any process while the counter
// lives. An open is counted once the call that made it has returned; opens
// that overlap in time may count as one.
class TFileOpenCounter {
public:
    explicit TFileOpenCounter(const std::filesystem::path &path);
    ~TFileOpenCounter();
    TFileOpenCounter(const TFileOpenCounter &) = delete;
    TFileOpenCounter &operator=(const TFileOpenCounter &) = delete;

    int Count();

private:
    int FNotify;
    int FCount = 0;
};

// "<class name>: <message>" of the exception the call raised, or "no error".
template <typename TCall>
std::string ErrorOf(TCall call)
{
    try {
        call();
    } catch (const Exception &e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return "no error";
}
