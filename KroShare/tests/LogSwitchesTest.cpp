#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroLog.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Both switches on again whatever a test left, as every other test expects.
class LogSwitches : public ::testing::Test {
protected:
    ~LogSwitches() override
    {
        KroLogSetEnabled(true);
        VeltoLogSetEnabled(true);
        KroLogSetRewindLength(0);
        KroLogSetSink(nullptr);
    }

    // What a log writer of its own wrote into its file while `logging` ran.
    template <typename TLogging>
    std::string Written(TLogging logging)
    {
        std::filesystem::remove(FFolder / "Switches.log");
        {
            TKrLoggingThread writer;
            writer.SetLogFileType(lftSingleFile);
            writer.SetLogFolder(FFolder.Path().string());
            writer.SetApplicationName("Switches");
            writer.Start();
            logging();
        }
        return ReadWholeFile(FFolder / "Switches.log");
    }

    TTempFolder FFolder;
};

TEST_F(LogSwitches, BothAreOnAtStart)
{
    EXPECT_TRUE(KroLogEnabled());
    EXPECT_TRUE(VeltoLogEnabled());
}

// The product switch silences the Log calls only; the central switch every
// line, the Log calls' too, since they write through KroLog.
TEST_F(LogSwitches, EachSwitchSilencesItsCalls)
{
    const struct {
        const char *Name;
        bool Central;
        bool Product;
        bool KroLogWritten;
        bool LogWritten;
    } cases[] = {
        {"both on", true, true, true, true},
        {"product off", true, false, true, false},
        {"central off", false, true, false, false},
        {"both off", false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Written([&] {
            KroLogSetEnabled(c.Central);
            VeltoLogSetEnabled(c.Product);
            KroLog("central line", kltError);
            KroLog("exception line", kltException);
            Log("product line", ltError);
            Log(7, "controller line", ltError);
            Log("source line", "TSource", 3, ltError);
            KroLogSetEnabled(true);
            VeltoLogSetEnabled(true);
        });
        const auto written = [&](const char *text) { return file.find(text) != std::string::npos; };
        EXPECT_EQ(written("central line"), c.KroLogWritten);
        EXPECT_EQ(written("exception line"), c.KroLogWritten);
        EXPECT_EQ(written("product line"), c.LogWritten);
        EXPECT_EQ(written("controller line"), c.LogWritten);
        EXPECT_EQ(written("source line"), c.LogWritten);
    }
}

// A full disk must not be written by any thread: lines logged while the
// switches are off never reach the file, also not later.
TEST_F(LogSwitches, WhileOffNoThreadsLineReachesTheFile)
{
    const std::string file = Written([] {
        KroLog("before", kltNormal);
        KroLogSetEnabled(false);
        VeltoLogSetEnabled(false);
        {
            std::vector<std::jthread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([t] {
                    for (int i = 0; i < 200; ++i) {
                        KroLog("silenced " + std::to_string(t), kltError);
                        KroLogExcept(std::runtime_error("silenced failure"), "Worker");
                        Log(t, "silenced product", ltError);
                    }
                });
        }
        KroLogSetEnabled(true);
        VeltoLogSetEnabled(true);
        KroLog("after", kltNormal);
    });
    EXPECT_THAT(file, HasSubstr("before"));
    EXPECT_THAT(file, HasSubstr("after"));
    EXPECT_THAT(file, Not(HasSubstr("silenced")));
}

// The rewind buffer replays recent lines when an exception is logged: the
// lines of the silent time are not among them.
TEST_F(LogSwitches, TheRewindKeepsNothingOfTheSilentTime)
{
    const std::string file = Written([] {
        KroLogSetMask({kltException});
        KroLogSetRewindLength(10);
        KroLogSetEnabled(false);
        KroLog("while off", kltDebug);
        KroLogSetEnabled(true);
        KroLog("once on", kltDebug);
        KroLog("failure", kltException);
        KroLogSetMask(TKroLogTypes::All());
    });
    EXPECT_THAT(file, HasSubstr("[<<<REWIND<<<]"));
    EXPECT_THAT(file, HasSubstr("once on"));
    EXPECT_THAT(file, Not(HasSubstr("while off")));
}

} // namespace
