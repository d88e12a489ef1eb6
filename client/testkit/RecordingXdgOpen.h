#pragma once

#include "testing/uTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// A stand-in xdg-open for a program under test: with Folder() first on the
// program's PATH (PathValue()), every call of "xdg-open" appends one line to
// a record file, its arguments separated by tabs, and answers 0 without
// opening anything, so a test checks what the program would have opened.
// The folder goes with the object.
//
// The test's thread; the recording program may run in any process.
class TRecordingXdgOpen {
public:
    TRecordingXdgOpen() : FFolder(FTemp / "bin"), FRecord(FTemp / "xdg-open.calls")
    {
        std::filesystem::create_directory(FFolder);
        const std::filesystem::path script = FFolder / "xdg-open";
        WriteWholeFile(script, "#!/bin/sh\n"
                               "# Records the call in place of opening anything.\n"
                               "IFS='\t'\n"
                               "printf '%s\\n' \"$*\" >> " +
                                   ShellQuoted(FRecord.string()) + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec);
    }
    TRecordingXdgOpen(const TRecordingXdgOpen &) = delete;
    TRecordingXdgOpen &operator=(const TRecordingXdgOpen &) = delete;

    // The folder that holds the stand-in.
    const std::filesystem::path &Folder() const { return FFolder; }
    // The PATH for the program: the folder, then the test's own PATH.
    std::string PathValue() const
    {
        const char *path = std::getenv("PATH");
        return FFolder.string() + ":" + (path ? path : "/usr/bin:/bin");
    }
    // One line per call so far, oldest first.
    std::vector<std::string> Lines() const { return ReadLines(FRecord); }
    // The lines once there are at least `count`; raises after the time.
    std::vector<std::string> WaitForLines(std::size_t count, std::chrono::milliseconds timeout) const
    {
        if (!WaitFor([&] { return Lines().size() >= count; }, timeout))
            throw std::runtime_error("xdg-open was called " + std::to_string(Lines().size()) + " times, not " +
                                     std::to_string(count) + ", within " + std::to_string(timeout.count()) + " ms");
        return Lines();
    }

private:
    static std::string ShellQuoted(const std::string &text)
    {
        std::string quoted = "'";
        for (const char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    // Constant after construction.
    TTempFolder FTemp;
    std::filesystem::path FFolder;
    std::filesystem::path FRecord;
};
