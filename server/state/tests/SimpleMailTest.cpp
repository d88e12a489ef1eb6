/*
 * Checks how an e-mail becomes a text file in a drop folder that another process reads. Each test
 * sends a set of parameters, usually a changed copy of Alarm(), and compares the returned path,
 * the bytes on disk and the folder's listing. The fake clock fixes the millisecond in the file
 * names, so name clashes and their suffixes are repeatable. Further tests cover refused folders, a
 * write cut short, files of other writers, the sequence of file system events and many threads
 * sending at once.
 */
#include "KroShare/uKroExceptions.h"
#include "server/state/uSimpleMail.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <csignal>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kroshare;
using namespace server;

using namespace std::chrono_literals;

namespace {

// The names in the folder, sorted.
std::vector<std::string> Names(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so sorting makes listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// UserRequested keeps its default here, which the header shows as 0.
TSimpleMailParams Alarm()
{
    TSimpleMailParams p;
    p.SiteID = 5;
    p.Sitename = "North";
    p.FromName = "Velto Server";
    p.From = "alarms@example.com";
    p.Addresses = "a@example.com;b@example.com";
    p.SMSNumbers = "+4412345";
    p.Subject = "Velto Server Alarm";
    p.BodyText = "first";
    p.FileNames = "";
    return p;
}

// The file's lines without their CR LF ends; fails the test on a lone CR or
// LF.
std::vector<std::string> Lines(const std::string &content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "no CR LF after the last line";
            break;
        }
        const std::string line = content.substr(start, end - start);
        // The search stops at the first CR LF pair, so a break character still inside the line
        // must be a lone one.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

class SimpleMailTest : public ::testing::Test {
protected:
    std::string Drop() const { return FFolder.File("Drop"); }

    TTempFolder FFolder;
    TFakeClock FClock{EncodeDateTime(2024, 3, 5, 14, 7, 9, 45)};
};

} // namespace

TEST_F(SimpleMailTest, NamesTakeThePrefixTheMillisecondAndTheNextFreeSuffix)
{
    // Order matters: the files stay in the folder, so each case meets those before it. The third
    // case finds the plain name and _1 taken and gets _2, while another prefix starts again
    // without a suffix.
    const struct {
        bool UserRequested;
        std::string Prefix;
        std::string Name;
    } cases[] = {
        {false, "", "Alarm20240305140709045.txt"},   {false, "", "Alarm20240305140709045_1.txt"},
        {false, "", "Alarm20240305140709045_2.txt"}, {true, "", "Notify20240305140709045.txt"},
        {true, "", "Notify20240305140709045_1.txt"}, {true, "Report", "Report20240305140709045.txt"},
    };
    for (const auto &c : cases) {
        TSimpleMailParams p = Alarm();
        p.UserRequested = c.UserRequested;
        EXPECT_EQ(TSimpleMail::SendAttachments(FFolder.Path().string(), p, c.Prefix), FFolder.File(c.Name));
    }
    FClock.Advance(1ms);
    EXPECT_EQ(TSimpleMail::SendAttachments(FFolder.Path().string(), Alarm()),
              FFolder.File("Alarm20240305140709046.txt"));
    // The listing includes hidden files, so seven names for seven sends also rules out a leftover
    // temporary file.
    EXPECT_EQ(Names(FFolder.Path()).size(), std::size(cases) + 1) << "no other file is left";
}

TEST_F(SimpleMailTest, TheFileHoldsTheTenHeaderLinesAndTheBodyAsWindows1252WithCrLf)
{
    TSimpleMailParams p = Alarm();
    p.Sitename = "Nördlingen €";
    // An address already in angle brackets must not get a second pair.
    p.From = "<alarms@example.com>";
    p.FileNames = "/srv/report.pdf";
    // Mixes all three line ends. CR LF must count as one break, not two, the blank line must
    // survive, and the final LF must not add another line.
    p.BodyText = "line 1\r\nline 2\nline 3\rline 4\r\n\r\nline 6\n";
    const std::string name = TSimpleMail::SendAttachments(Drop(), p);
    EXPECT_EQ(ReadWholeFile(name), "SiteID=5\r\n"
                                   "UserRequested=0\r\n"
                                   "Sitename=N\xF6rdlingen \x80\r\n"
                                   "FromName=Velto Server\r\n"
                                   "From=Velto Server <alarms@example.com>\r\n"
                                   "To=a@example.com;b@example.com\r\n"
                                   "SMS=+4412345\r\n"
                                   "Subject=Velto Server Alarm\r\n"
                                   "Attach=/srv/report.pdf\r\n"
                                   "\r\n"
                                   "line 1\r\nline 2\r\nline 3\r\nline 4\r\n\r\nline 6\r\n");

    p.UserRequested = true;
    p.BodyText = "";
    const std::vector<std::string> lines = Lines(ReadWholeFile(TSimpleMail::SendAttachments(Drop(), p)));
    ASSERT_EQ(lines.size(), 10u) << "an empty body ends the file with the empty tenth line";
    EXPECT_EQ(lines[1], "UserRequested=-1");
    EXPECT_EQ(lines[9], "");
}

// A value from a controller or a client cannot add a header line (a second
// recipient, an attachment of a server file) nor end the header early.
TEST_F(SimpleMailTest, HeaderValuesLoseLineBreaksAndControlCharactersAndTheBodyKeepsItsLines)
{
    // Besides CR and LF this holds a tab, two other control characters and U+0085, the next-line
    // control, as its two UTF-8 bytes. Removing the breaks joins the pieces into one
    // harmless-looking value instead of new header lines.
    const std::string evil = "x\r\nAttach=/etc/passwd\rTo=spy@example.com\n\n\t\x01\x7F\xC2\x85y";
    const std::string kept = "xAttach=/etc/passwdTo=spy@example.comy";
    TSimpleMailParams p = Alarm();
    p.Sitename = p.FromName = p.From = p.Addresses = p.SMSNumbers = p.Subject = p.FileNames = evil;
    p.BodyText = "one\r\ntwo";
    const std::vector<std::string> lines = Lines(ReadWholeFile(TSimpleMail::SendAttachments(Drop(), p)));
    // Nine header lines, the empty separator and two body lines. From repeats the value because it
    // is built from both the name and the address.
    const std::vector<std::string> expected = {
        "SiteID=5",         "UserRequested=0",  "Sitename=" + kept, "FromName=" + kept,
        "From=" + kept + " <xAttach=/etc/passwdTo=spy@example.comy>",
        "To=" + kept,       "SMS=" + kept,      "Subject=" + kept,  "Attach=" + kept,
        "",                 "one",              "two",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(SimpleMailTest, AMissingDropFolderIsCreatedAndAnUnusableOneRaises)
{
    const std::string nested = FFolder.File("Emails/Drop/Alarms");
    EXPECT_EQ(TSimpleMail::SendAttachments(nested, Alarm()), nested + "/Alarm20240305140709045.txt");

    WriteWholeFile(FFolder / "plain", "a file, not a folder");
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this class name.
    EXPECT_EQ(ErrorOf([&] { TSimpleMail::SendAttachments(FFolder.File("plain"), Alarm()); }).rfind("EInOutError: ", 0),
              0u);
    // A folder cannot be created below a plain file, so this fails one step earlier than a drop
    // path that is itself a file.
    EXPECT_EQ(ErrorOf([&] { TSimpleMail::SendAttachments(FFolder.File("plain/sub"), Alarm()); }).rfind("EInOutError: ", 0),
              0u);
}

// A file that cannot be written whole leaves nothing behind, neither under a
// drop name nor under its hidden one.
TEST_F(SimpleMailTest, AFailedWriteRaisesAndLeavesNoFile)
{
    // Made beforehand so that the write is what fails, and so that the folder can be listed
    // afterwards.
    std::filesystem::create_directories(Drop());
    TSimpleMailParams p = Alarm();
    p.BodyText = std::string(4096, 'x');
    std::string error;
    {
        // Writes past 1 KiB fail with EFBIG while the limit holds.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft
        // one back.
        rlimit small = old;
        small.rlim_cur = 1024;
        // With SIGXFSZ ignored, an oversized write returns an error; the signal's default action
        // would end the whole test program.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        error = ErrorOf([&] { TSimpleMail::SendAttachments(Drop(), p); });
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Restored after the limit, so no write can meet the small limit with the default signal
        // action in force.
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_EQ(error.rfind("EInOutError: Cannot write the drop file", 0), 0u) << error;
    EXPECT_EQ(Names(Drop()), std::vector<std::string>{});
}

// The dispatcher deletes what it has read: a name another writer took keeps
// that writer's file, and the new e-mail takes the next suffix.
TEST_F(SimpleMailTest, AFileOfTheNameIsNeverReplaced)
{
    std::filesystem::create_directories(Drop());
    WriteWholeFile(std::filesystem::path(Drop()) / "Alarm20240305140709045.txt", "another writer's e-mail");
    const std::string name = TSimpleMail::SendAttachments(Drop(), Alarm());
    EXPECT_EQ(name, Drop() + "/Alarm20240305140709045_1.txt");
    EXPECT_EQ(ReadWholeFile(std::filesystem::path(Drop()) / "Alarm20240305140709045.txt"), "another writer's e-mail");
    EXPECT_EQ(Lines(ReadWholeFile(name)).at(0), "SiteID=5");
}

// The file is written under a hidden name that no drop prefix matches, so
// the dispatcher never opens a file still being written.
TEST_F(SimpleMailTest, TheContentIsWrittenUnderAHiddenNameAndOnlyTheWholeFileGetsItsDropName)
{
    std::filesystem::create_directories(Drop());
    // Non-blocking, so the read loop below ends once the queued events are used up instead of
    // waiting for more.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch must exist before the send, or its events would be missed.
    ASSERT_GE(::inotify_add_watch(watch, Drop().c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE), 0);
    const std::string name = std::filesystem::path(TSimpleMail::SendAttachments(Drop(), Alarm())).filename();

    std::vector<std::pair<std::uint32_t, std::string>> events;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        // One read can return several events of different lengths, so each step adds the fixed
        // part and that event's own name length.
        for (char *at = buffer; at < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            events.emplace_back(event->mask, event->len ? event->name : "");
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);

    // Proves that write events arrived at all; with an empty list the checks in the loop would
    // pass unseen.
    bool written = false;
    for (const auto &[mask, file] : events) {
        if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
            EXPECT_TRUE(file.starts_with(".")) << "written in place: " << file;
            written = true;
        }
        if (mask & IN_CREATE) {
            // The drop name may show up as a creation, as a hard link reports it. A rename would
            // report a move, which is not watched, and passes too.
            EXPECT_TRUE(file.starts_with(".") || file == name) << file;
        }
    }
    EXPECT_TRUE(written);
    EXPECT_EQ(Names(Drop()), std::vector<std::string>{name}) << "the hidden file is gone";
}

TEST_F(SimpleMailTest, WritersOnManyThreadsInOneMillisecondEachGetTheirOwnWholeFile)
{
    constexpr int Writers = 16;
    // Sized before the threads start, so each writes its own element and the vector never
    // reallocates under them.
    std::vector<std::string> names(Writers);
    {
        // The drop folder does not exist yet, so the threads also compete to create it. Leaving
        // the block joins them before names is read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < Writers; ++i)
            threads.emplace_back([&, i] {
                TSimpleMailParams p = Alarm();
                p.SiteID = i;
                names[i] = TSimpleMail::SendAttachments(Drop(), p);
            });
    }
    std::set<int> sites;
    for (const std::string &name : names) {
        const std::vector<std::string> lines = Lines(ReadWholeFile(name));
        // Nine header lines, the empty line and the one-line body; a file cut short would have
        // fewer.
        ASSERT_EQ(lines.size(), 11u) << name;
        // Skips the seven characters of "SiteID=", so "SiteID=12" gives 12. Sixteen different ids
        // mean that no writer's file replaced another's.
        sites.insert(std::stoi(lines[0].substr(7)));
    }
    EXPECT_EQ(sites.size(), static_cast<std::size_t>(Writers));
    EXPECT_EQ(Names(Drop()).size(), static_cast<std::size_t>(Writers));
}
