/*
 * Checks the files a discharge download leaves on disk: the CSV export with its download log, and
 * the timing file. The constructor prepares the inputs and the memory once, and each case sets its
 * option, runs one job and lists the folders under FFolder. Forget clears the database and the log
 * but not these folders, so the tests remove them themselves between cases.
 */
#include "server/jobs/tests/R3300DownloadFixture.h"

#include <filesystem>

using namespace server;

namespace fs = std::filesystem;

namespace {

class R3300DownloadFiles : public R3300Download {
protected:
    R3300DownloadFiles()
    {
        CreateInputs();
        SetDischarge();
    }

    // The names of the files in the folder, none when it does not exist.
    static std::vector<std::string> FilesIn(const fs::path &folder)
    {
        std::vector<std::string> names;
        // Iterating over a missing folder would throw, and a missing folder is the expected result
        // when nothing is exported.
        if (fs::is_directory(folder))
            for (const fs::directory_entry &entry : fs::directory_iterator(folder))
                if (entry.is_regular_file())
                    names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order; sorting lets callers compare whole lists.
        std::ranges::sort(names);
        return names;
    }
};

} // namespace

TEST_F(R3300DownloadFiles, AStoredDischargeIsExportedWithItsDownloadLogWhenTheFileExportIsOn)
{
    // The enabled case comes first, so the disabled one also depends on the removal of its files
    // below.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        FOptions.FileExportEnabled = enabled;
        Start();
        Request(Discharge, 0, false, 7);
        ASSERT_TRUE(Outcome(2));
        // Three samples 60 s apart span two intervals, 2 * 60 = 120 s, the duration in the
        // expected name.
        const std::vector<std::string> exported = FilesIn(FFolder / "Exports" / "North");
        const std::vector<std::string> logs = FilesIn(FFolder / "LOG" / "Downloads");
        if (!enabled) {
            EXPECT_TRUE(exported.empty());
            EXPECT_TRUE(logs.empty());
            continue;
        }
        // Dated by the string voltage's recording; the discharge took 120 s.
        EXPECT_EQ(exported,
                  std::vector<std::string>{"North - [Discharge][String 1][01-Mar-24][10.00.00][120s].csv"});
        ASSERT_EQ(logs, std::vector<std::string>{"Download2.log"});
        const std::string log = ReadWholeFile(FFolder / "LOG" / "Downloads" / "Download2.log");
        EXPECT_NE(log.find("R3300ID=" + std::to_string(FR3300)), std::string::npos) << log;
        EXPECT_NE(log.find("Type=Discharge"), std::string::npos) << log;
        fs::remove_all(FFolder / "Exports");
        fs::remove_all(FFolder / "LOG");
        Forget();
    }
}

// With LogMemories on, one line per input read, in the file named after the
// site; also when the controller's clock refused the download (no line).
TEST_F(R3300DownloadFiles, TheDownloadTimingFileIsWrittenOnlyWithLogMemories)
{
    // An empty Prefix stands for no file at all. The refused case still has a file, with nothing
    // between the dashes where the site name would be, and zero lines.
    const struct {
        const char *Name;
        bool LogMemories;
        const char *Clock;
        std::string Prefix;
        std::size_t Lines;
    } cases[] = {
        {"read", true, "2024-03-01 12:00:00", "Velto Server - Download Timing - North - ", 3 + Blocks},
        {"refused by the clock", true, "2024-03-01 00:05:00", "Velto Server - Download Timing -  - ", 0},
        {"LogMemories off", false, "2024-03-01 12:00:00", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FLogMemories = c.LogMemories;
        FSimulator.SetClock(Slave, c.Clock);
        Start();
        Request(Discharge, 0, false, 7);
        // Waits for the worker's end instead of a job state, because the refused case does not end
        // in the same state as the others.
        ASSERT_TRUE(WaitFor([&] { return WorkersEnded() == 1; }, 30s));
        std::vector<std::string> timing;
        for (const std::string &name : FilesIn(FFolder / "LOG"))
            if (name.starts_with("Velto Server - Download Timing"))
                timing.push_back(name);
        if (c.Prefix.empty()) {
            EXPECT_TRUE(timing.empty());
        } else {
            ASSERT_EQ(timing.size(), 1u);
            EXPECT_TRUE(timing[0].starts_with(c.Prefix)) << timing[0];
            const std::string content = ReadWholeFile(FFolder / "LOG" / timing[0]);
            // Counts newline characters, so the last line must be terminated too: seven for a full
            // read.
            EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(content, '\n')), c.Lines) << content;
            if (c.Lines > 0) {
                EXPECT_TRUE(content.starts_with("TDeviceInputCurrent,")) << "the current first";
            }
        }
        // A timing file left here would break the next case's check on the number of files.
        fs::remove_all(FFolder / "LOG");
        Forget();
    }
}
