/*
 * Removes aged files by name mask. AcceptDataPacket stores the decoded age and mask, which
 * DoTryAction then applies to the log folder. The list of matches is complete before the first
 * deletion, so the folder is not changed while it is being walked, and a failure on one file does
 * not stop the others.
 */
#include "server/actions/uCvActionLogClean.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "server/actions/uCvActionParams.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace server {

namespace fs = std::filesystem;

bool MatchesFileMask(std::string_view name, std::string_view mask)
{
    const auto same = [](char a, char b) {
        // The casts are needed because tolower is undefined for negative char values, which bytes
        // above 127 can be.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    // Greedy with one step back to the last "*", which suffices for masks
    // of these two wildcards.
    std::size_t n = 0, m = 0;
    // On a mismatch the last "*" takes one more character and the mask restarts just behind it.
    // For "aab" against "*ab", the first "a" matches, then "a" meets "b"; resumeAt becomes 1, and
    // "ab" matches from there.
    std::size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && same(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starAt = m++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            m = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may stand for nothing, can remain: "log*" matches
    // "log", "log?" does not.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

std::vector<fs::path> MatchingFiles(const std::string &folder, std::string_view mask)
{
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error == std::errc::no_such_file_or_directory)
        return files;
    if (error)
        throw EInOutError("Cannot list " + folder + ": " + error.message());
    for (const fs::directory_entry &entry : entries) {
        std::error_code kind;
        // symlink_status does not follow links, so a link to a file is not regular and is left
        // out, as is an entry whose status cannot be read.
        if (entry.symlink_status(kind).type() == fs::file_type::regular &&
            MatchesFileMask(entry.path().filename().string(), mask))
            files.push_back(entry.path());
    }
    return files;
}

TCvActionLogClean::TCvActionLogClean(std::string logFolder)
    : TCvAction(GetActionIdentifier()), FLogFolder(std::move(logFolder))
{
}

bool TCvActionLogClean::AcceptDataPacket(const std::string &data)
{
    TActnLogCleanParams params = DecodeActnLogCleanParams(data);
    FAge = params.Age;
    FFilter = std::move(params.Mask);
    return true;
}

void TCvActionLogClean::DoTryAction()
{
    using namespace std::chrono;
    const system_clock::time_point now = KroClockNow();
    for (const fs::path &file : MatchingFiles(FLogFolder, FFilter)) {
        try {
            std::error_code error;
            const fs::file_time_type modified = fs::last_write_time(file, error);
            if (error)
                throw EInOutError(error == std::errc::no_such_file_or_directory ? "File not found" : error.message());
            // Whole seconds, rounded down, and strictly older: with an age of 3600, a file 3600.9
            // seconds old stays and one of 3601 seconds goes.
            const auto age = floor<seconds>(now - file_clock::to_sys(modified));
            // remove returns false without an error when the file is already gone, which counts as
            // done.
            if (age.count() > FAge && !fs::remove(file, error) && error)
                throw EInOutError("Cannot delete: " + error.message());
        } catch (const std::exception &e) {
            Log("[LogClean]" + std::string(e.what()) + " for file " + file.string(), ltNormal);
        }
    }
}

} // namespace server
