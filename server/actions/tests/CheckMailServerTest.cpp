#include "server/actions/uCvActionCheckMailServer.h"

#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "server/actions/tests/HousekeepingDatabase.h"
#include "server/actions/uCvActionQueue.h"
#include "server/actions/uServerActions.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace server;

namespace fs = std::filesystem;

namespace {

constexpr int MailServerError = 1010;
constexpr double Millisecond = 1.0 / 86400000;

class CheckMailServer : public HousekeepingDatabase {
protected:
    // A failure file of the e-mail dispatcher, as it writes them.
    void FailureFile(const std::string &name, int r3300Id, const std::string &lastError, TDateTime timestamp)
    {
        fs::create_directories(FErrorFolder);
        TEmailObject email;
        email.R3300ID = r3300Id;
        email.LastError = lastError;
        email.Timestamp = timestamp;
        email.Subject = "Alarm at the site";
        email.SaveToDisk((FErrorFolder / name).string());
    }

    void Check()
    {
        TCvActionCheckMailServer action(FServices, FErrorFolder.string());
        ASSERT_TRUE(action.AcceptDataPacket("CheckMailServerError"));
        EXPECT_TRUE(action.TryAction());
        Saved();
    }

    std::set<std::string> Left() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(FErrorFolder))
            names.insert(entry.path().filename().string());
        return names;
    }

    TTempFolder FFolder;
    const fs::path FErrorFolder = FFolder / "Error";
};

// The server's own queue and registration: the error folder of the settings.
TEST_F(CheckMailServer, FailureFilesBecomeMailServerErrorEventsAndAreDeleted)
{
    const TDateTime first = EncodeDateTime(2024, 6, 30, 8, 15, 0, 0);
    FailureFile("EmailEvent1.txt", 0, "Connection refused by the mail server", first);
    FailureFile("EmailEvent2.txt", 7, "Timed out", EncodeDateTime(2024, 6, 30, 9, 0, 0, 0));
    FailureFile("EmailEvent3.txt", 9, "Bad recipient", EncodeDateTime(2024, 6, 30, 9, 30, 0, 0));
    WriteWholeFile(FErrorFolder / "notes.ini", "not a failure file");

    TServerParameters parameters;
    parameters.Directories.Error = FErrorFolder.string();
    const TServerServices services(parameters);
    {
        RegisterServerActions();
        TCvActionQueue queue(services);
        ASSERT_EQ(queue.TryAddActionToQueue("ACTION_CHECK_MAIL_SERVER", false, "CheckMailServerError"),
                  TQueueResult::Added);
        EXPECT_TRUE(WaitFor([&] { return Left() == std::set<std::string>{"notes.ini"}; }));
    }
    Saved();

    TCvEvents events;
    StoredEvents(MailServerError, events);
    ASSERT_EQ(events.Count(), 3);
    std::multiset<int> controllers;
    for (const TCvEvent *event : events.Records())
        controllers.insert(event->GetR3300ID());
    EXPECT_EQ(controllers, (std::multiset<int>{-2, 7, 9})) << "controller 0 is every controller";

    const TCvEvent *refused = nullptr;
    for (const TCvEvent *event : events.Records())
        if (event->GetR3300ID() == -2)
            refused = event;
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GetEventTypeID(), MailServerError);
    EXPECT_EQ(refused->GetVeltoAlarmTypeId(), 30);
    EXPECT_NEAR(refused->GetEventTime().Value, Now().Value, Millisecond);
    EXPECT_NEAR(refused->GetLocalTime().Value, first.Value, Millisecond);
    EXPECT_EQ(refused->GetCurrentEventStateMode(), "A  ");
    EXPECT_EQ(refused->GetEventSource(), 1);
    EXPECT_EQ(refused->GetValue(), "Connection refus");
    EXPECT_EQ(refused->GetSeverity(), 1);
    EXPECT_EQ(refused->GetEventGroup(), 4);
    EXPECT_EQ(refused->GetMonitorType(), 0);
    EXPECT_EQ(refused->GetEventStates().Count(), 0);
    EXPECT_EQ(refused->GetReadingLimitLow(), -1000000);
    EXPECT_EQ(refused->GetReadingLimitHigh(), -1000000);
}

// A file that cannot be read no longer ends the check: the events of the
// others are handed over and their files go, and the unreadable one stays
// for the next check with a line in the log.
TEST_F(CheckMailServer, AnUnreadableFileStaysAndTheOthersAreHandedOver)
{
    TLogCapture log;
    FailureFile("EmailEvent1.txt", 3, "Timed out", EncodeDateTime(2024, 6, 30, 9, 0, 0, 0));
    // Larger than any settings file that is read.
    WriteWholeFile(FErrorFolder / "EmailEvent2.txt", "");
    fs::resize_file(FErrorFolder / "EmailEvent2.txt", 17 * 1024 * 1024);
    FailureFile("EmailEvent3.txt", 5, "Bad recipient", EncodeDateTime(2024, 6, 30, 9, 30, 0, 0));

    Check();
    TCvEvents events;
    StoredEvents(MailServerError, events);
    std::multiset<int> controllers;
    for (const TCvEvent *event : events.Records())
        controllers.insert(event->GetR3300ID());
    EXPECT_EQ(controllers, (std::multiset<int>{3, 5}));
    EXPECT_EQ(Left(), std::set<std::string>{"EmailEvent2.txt"});
    const auto lines = TLogCapture::Containing("[TCvActionCheckMailServer][DoTryAction]Exception:EIniFileException-");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].Message.find((FErrorFolder / "EmailEvent2.txt").string() + " stays for the next check."),
              std::string::npos)
        << lines[0].Message;

    // Once readable, the next check hands it over.
    FailureFile("EmailEvent2.txt", 8, "Relay denied", EncodeDateTime(2024, 6, 30, 10, 0, 0, 0));
    Check();
    events.Clear();
    StoredEvents(MailServerError, events);
    EXPECT_EQ(events.Count(), 3);
    EXPECT_TRUE(Left().empty());
}

TEST_F(CheckMailServer, AMissingErrorFolderIsNothingToCheck)
{
    TLogCapture log;
    Check();
    EXPECT_TRUE(TLogCapture::Lines().empty());
    EXPECT_FALSE(fs::exists(FErrorFolder));
}

} // namespace
