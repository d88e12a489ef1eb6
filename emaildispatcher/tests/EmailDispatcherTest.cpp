/*
 * Runs the e-mail dispatcher within the test process, on a temporary base folder and against SMTP
 * sinks, with passes cut to milliseconds. The settings file is written first because the
 * dispatcher takes its server from it when it starts. Requests then go in as files and results
 * come back as files, so the tests share nothing with the dispatcher's threads but the folder.
 * Sink counters, the log and the process's thread count show what a run did. The last test needs
 * no running dispatcher and checks the static random generator alone.
 */
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uEmailDispatcher.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "services/uTestEmailObject.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroVersion.h"
#include "server/state/uSimpleMail.h"
#include "testing/uFakeClock.h"
#include "testing/uSmtpSink.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

using namespace kroshare;
using namespace server;
using namespace emaildispatcher;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Fields not set here keep their defaults.
TEmailDispatcherOptions FastOptions(const fs::path &base)
{
    TEmailDispatcherOptions options;
    options.BaseFolder = base;
    options.OutboxPass = 50ms;
    options.PauseBeforeSend = 0ms;
    options.PauseBeforeOutboxStop = 10ms;
    options.TestPass = 50ms;
    return options;
}

// Sets no notification section and no account. Calling it again with another sink points the next
// start at that sink; a dispatcher already running is not the subject of that change.
void WriteSettings(const TTempFolder &base, const TSmtpSink &sink)
{
    WriteWholeFile(base / "CvEmailDispatcher.ini", "[server]\r\nhost=" + sink.Host() + "\r\nport=" +
                                                       std::to_string(sink.Port()) + "\r\nvalidate=0\r\n");
}

// Reads the folders and the request key through the configuration class, so a test's paths follow
// the same settings file that WriteSettings wrote.
TEmailConfiguration Settings(const TTempFolder &base)
{
    TEmailConfiguration configuration(base.Path().string());
    configuration.ReadConfiguration();
    return configuration;
}

// Writes a request and answers whether its result reads "SENT".
bool TestSent(const TTempFolder &base, int id)
{
    const TEmailConfiguration configuration = Settings(base);
    TTestEmailObject request(configuration.TestRequestKey);
    // The id names both the request file and the result folder. Within one base folder each call
    // needs a new id, as a "SENT" result still there from an earlier call would end the wait at
    // once.
    request.Id = id;
    request.Email = "operator@example.test";
    request.Subject = "Test " + std::to_string(id);
    request.SenderAddress = "velto@example.test";
    request.SaveToDisk((fs::path(configuration.EmailTest) / ("Test" + std::to_string(id) + ".ini")).string());
    const std::string result =
        (fs::path(configuration.EmailTestResult) / ("Test" + std::to_string(id)) / "Email.ini").string();
    // No SMTP server is set in the request, so "SENT" also shows that the configured sink was
    // reached.
    return WaitFor([&] {
        TEmailObject read;
        try {
            return read.LoadFromDisk(result) && read.Status == "SENT";
        } catch (const std::exception &) {
            // A read that throws counts as "not there yet", for the result may be looked at while
            // it is still being written.
            return false;
        }
    });
}

// Linux lists one entry per thread of the process here, so threads of the sinks and of the test
// runner count too. Only differences between two calls mean something.
std::size_t ThreadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry &entry : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

std::vector<std::string> LogLines(const TTempFolder &base)
{
    std::vector<std::string> lines;
    const std::string text = ReadWholeFile(base / "LOG/CvEmailDispatcher.log");
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a final line feed, end is npos and substr stops at the end of the text. So
        // "a\r\nb" gives "a" and "b", while "a\r\n" gives "a" alone, with no empty last line.
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(EmailDispatcherTest, WithNothingEnabledOnlyTheTestOutboxIsSentFrom)
{
    TTempFolder base;
    TSmtpSink sink;
    WriteSettings(base, sink);
    // An alarm e-mail left by an earlier run whose alarm producer was on.
    TEmailOutbox alarms(base.File("Emails/Outbox/Alarms"), base.File("EmailIds.txt"));
    TEmailParameters alarm;
    alarm.Address = "alarm@example.test";
    alarm.Subject = "Alarm";
    // Due now and valid for another day, so neither schedule nor expiry can explain why the alarm
    // stays unsent.
    alarm.Schedule = Now();
    alarm.Expiry = Now() + 1.0;
    ASSERT_TRUE(alarms.AddEmail(alarm));

    TEmailDispatcher dispatcher(FastOptions(base.Path()));
    dispatcher.Start();
    ASSERT_TRUE(TestSent(base, 1));
    // Stopped before the checks, so that no pass changes the sink's count or the folders while
    // they are read.
    dispatcher.Stop();

    EXPECT_EQ(sink.Received(), 1);
    EXPECT_EQ(sink.Messages().front().RcptTos, std::vector<std::string>{"operator@example.test"});
    EXPECT_FALSE(fs::is_empty(base / "Emails/Outbox/Alarms")) << "no one sends from an unregistered outbox";
    // Directory order is unspecified; the set makes the comparison independent of it. "Alarms"
    // exists because the test itself queued into it.
    std::set<std::string> outboxes;
    for (const fs::directory_entry &entry : fs::directory_iterator(base / "Emails/Outbox"))
        outboxes.insert(entry.path().filename().string());
    EXPECT_EQ(outboxes, (std::set<std::string>{"Alarms", "Test"}));
}

// The mail server refuses a message without a sender: with notifications on
// and no [Notifications] sender_address the alarm and notification producer
// does not start, its log line names the setting, and a notification's drop
// file waits for a start with the setting. The rest of the dispatcher runs.
TEST(EmailDispatcherTest, WithoutASenderAddressTheAlarmEmailsDoNotStart)
{
    for (const std::string sender : {"", "   "}) {
        SCOPED_TRACE("sender \"" + sender + "\"");
        TTempFolder base;
        TSmtpSink sink;
        WriteWholeFile(base / "CvEmailDispatcher.ini",
                       "[server]\r\nhost=" + sink.Host() + "\r\nport=" + std::to_string(sink.Port()) +
                           "\r\nvalidate=0\r\n[Notifications]\r\nenabled=true\r\nsender_address=" + sender + "\r\n");
        TSimpleMailParams mail;
        mail.UserRequested = true;
        mail.SiteID = 42;
        mail.Addresses = "operator@example.test";
        mail.Subject = "String 1 alarm";
        mail.BodyText = "Door open";
        // Dropped before the start, so the file is already waiting when a producer would first
        // look. The returned path is checked again after the stop.
        const std::string drop = TSimpleMail::SendAttachments(Settings(base).ImmediateDrop, mail);

        TEmailDispatcher dispatcher(FastOptions(base.Path()));
        dispatcher.Start();
        ASSERT_TRUE(TestSent(base, 1));
        // Leaves time for a wrongly started producer to take the drop file and send it: at 50 ms,
        // about 30 outbox passes.
        std::this_thread::sleep_for(1500ms);
        dispatcher.Stop();

        EXPECT_EQ(sink.Received(), 1) << "the test e-mail alone";
        EXPECT_TRUE(fs::exists(drop));
        EXPECT_FALSE(fs::exists(base / "Emails/Outbox/Alarms"));
        std::size_t lines = 0;
        // Compares line ends only, as what precedes the message varies; the closing quote and
        // comma belong to the log's format.
        for (const std::string &line : LogLines(base))
            lines += line.ends_with("The alarm and notification e-mails are not started: [Notifications] "
                                    "sender_address in CvEmailDispatcher.ini is empty; set the sender's address "
                                    "there and start the dispatcher again\",")
                         ? 1
                         : 0;
        EXPECT_EQ(lines, 1u) << ReadWholeFile(base / "LOG/CvEmailDispatcher.log");
    }
}

TEST(EmailDispatcherTest, EachStartReadsTheSettingsAfreshAndLeavesOneSetOfThreads)
{
    TTempFolder base;
    TSmtpSink first;
    TSmtpSink second;
    WriteSettings(base, first);
    // Taken after both sinks exist, so that any threads of theirs are in the baseline and cancel
    // out.
    const std::size_t idle = ThreadCount();

    auto dispatcher = std::make_unique<TEmailDispatcher>(FastOptions(base.Path()));
    dispatcher->Start();
    const std::size_t running = ThreadCount();
    EXPECT_GT(running, idle);
    ASSERT_TRUE(TestSent(base, 1));
    dispatcher->Stop();
    // The object is destroyed before counting, so threads that last until its destructor are gone
    // as well.
    dispatcher.reset();
    EXPECT_EQ(ThreadCount(), idle) << "every thread ended";

    WriteSettings(base, second);
    dispatcher = std::make_unique<TEmailDispatcher>(FastOptions(base.Path()));
    dispatcher->Start();
    // Equality with the first run's count shows that no thread was left over or started twice.
    EXPECT_EQ(ThreadCount(), running);
    ASSERT_TRUE(TestSent(base, 2));
    EXPECT_EQ(first.Received(), 1);
    EXPECT_EQ(second.Received(), 1) << "the second start read the new server";
    // The refused second start must leave the running dispatcher in a state that Stop can still
    // end.
    EXPECT_THROW(dispatcher->Start(), Exception) << "one start per object";
    dispatcher->Stop();
    dispatcher.reset();

    const std::string startLine =
        "[Start CvEmailDispatcher V" + ProgramVersion() + "]" + std::string(219, '=') + "\",";
    std::size_t starts = 0;
    for (const std::string &line : LogLines(base))
        starts += line.ends_with(startLine) ? 1 : 0;
    EXPECT_EQ(starts, 2u);
    const std::vector<std::string> lines = LogLines(base);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().ends_with(startLine)) << lines.front();
}

TEST(EmailDispatcherTest, TheGeneratorRepeatsItsNumbersAfterEachSeedingWithinTheHour)
{
    // Mid-hour on a clock that stands still: no hour turns during the test.
    const TFakeClock clock(EncodeDateTime(2026, 12, 20, 10, 30, 0, 0));
    // The generator's state is static and shared by the process, so the test seeds it before
    // drawing. Without the second seeding the next draw would continue with the fourth number.
    TEmailDispatcher::GenerateSeed();
    const std::vector<std::uint32_t> drawn = TEmailDispatcher::DrawRandom(3);
    TEmailDispatcher::GenerateSeed();
    EXPECT_EQ(TEmailDispatcher::DrawRandom(3), drawn);

    // Division by 3600 gives one seed for a whole hour: timestamps 7200 to 10799 all give 2. Both
    // sides must therefore seed within the same hour.
    std::mt19937 reader(static_cast<std::uint32_t>(TEmailDispatcher::GetUnixTimestamp() / 3600));
    // A braced list is evaluated left to right, which keeps the three numbers in the order they
    // were drawn.
    const std::vector<std::uint32_t> read{static_cast<std::uint32_t>(reader()), static_cast<std::uint32_t>(reader()),
                                          static_cast<std::uint32_t>(reader())};
    EXPECT_EQ(read, drawn)
        << "an archive reader seeds std::mt19937 with the hour number";
}

} // namespace
