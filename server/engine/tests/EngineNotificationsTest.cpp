#include "server/engine/tests/EngineOperations.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/engine/tests/StoredEvents.h"

#include "KroShare/uKroLog.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "model/sites/uCvR3300.h"
#include "model/users/uCvUser.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/settings/uServerParameters.h"
#include "testing/uLogCapture.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

// The header lines of a drop file by key, and its body.
struct TDropFile {
    std::string Name;
    std::map<std::string, std::string> Header;
    std::string Body;
};

class EngineNotifications : protected OwnSettings, public EngineOperations {
protected:
    EngineNotifications() : EngineOperations(FSettings)
    {
        FSettings.Email.EmailDropFolder = (FFolder / "Drop").string();
        FSettings.Email.EmailPerSite = false;
        FSettings.ProgramFolder = FFolder.Path().string() + "/";
        FSite = Stored<TCvR3300>([](TCvR3300 &r3300) {
            r3300.SetSiteName("North");
            r3300.SetMonitorType(1);
        });
        FNotifying = Stored<TCvEventType>([](TCvEventType &type) { type.SetNotify(true); });
        FQuiet = Stored<TCvEventType>([](TCvEventType &) {});
        User("A", true, "a@example.org", false, "+441");
        User("B", false, "b@example.org", true, "+442");
        User("C", true, "c@example.org", true, "+443");
    }

    static void User(const char *name, bool email, const char *address, bool sms, const char *number)
    {
        StoredUser(name, email, address, sms, number);
    }

    std::unique_ptr<TCvEvent> Event(int r3300Id, int alarmTypeId)
    {
        auto event = TCvEvent::Create();
        event->SetR3300ID(r3300Id);
        event->SetVeltoAlarmTypeId(alarmTypeId);
        event->SetMonitorType(1);
        event->SetLocalTime(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
        event->EndUpdate();
        return event;
    }

    // The drop files written so far, by name.
    std::vector<TDropFile> DropFiles() const
    {
        std::vector<TDropFile> files;
        const fs::path folder = FSettings.Email.EmailDropFolder;
        if (!fs::exists(folder))
            return files;
        for (const auto &entry : fs::directory_iterator(folder)) {
            TDropFile file;
            file.Name = entry.path().filename().string();
            const std::string text = ReadWholeFile(entry.path());
            const std::size_t headerEnd = text.find("\r\n\r\n");
            std::size_t start = 0;
            while (start < headerEnd) {
                const std::size_t end = text.find("\r\n", start);
                const std::string line = text.substr(start, end - start);
                const std::size_t equals = line.find('=');
                file.Header[line.substr(0, equals)] = line.substr(equals + 1);
                start = end + 2;
            }
            file.Body = text.substr(headerEnd + 4);
            files.push_back(std::move(file));
        }
        std::ranges::sort(files, {}, &TDropFile::Name);
        return files;
    }

    std::vector<std::string> Recipients() const
    {
        std::vector<std::string> recipients;
        for (const TDropFile &file : DropFiles())
            recipients.push_back(file.Header.at("To") + "|" + file.Header.at("SMS"));
        std::ranges::sort(recipients);
        return recipients;
    }

    void SiteEmails(const std::string &content) { WriteWholeFile(FFolder / "SiteEmails.ini", content); }

    TTempFolder FFolder;
    int FSite = 0, FNotifying = 0, FQuiet = 0;
};

TEST_F(EngineNotifications, OneDropFileCarriesEveryAutomaticRecipient)
{
    FEngine.Events().RemoteNotifyEvent(*Event(FSite, FQuiet), false);
    EXPECT_TRUE(DropFiles().empty()) << "a type that does not notify";

    FEngine.Events().RemoteNotifyEvent(*Event(FSite, FNotifying), false);
    const auto files = DropFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].Name.starts_with("Alarm")) << files[0].Name;
    EXPECT_EQ(files[0].Header.at("SiteID"), std::to_string(FSite));
    EXPECT_EQ(files[0].Header.at("UserRequested"), "0");
    EXPECT_EQ(files[0].Header.at("Sitename"), "North");
    EXPECT_EQ(files[0].Header.at("FromName"), "Velto Server");
    EXPECT_EQ(files[0].Header.at("From"), "Velto Server <velto-server@localhost>");
    EXPECT_EQ(files[0].Header.at("To"), "a@example.org,c@example.org");
    EXPECT_EQ(files[0].Header.at("SMS"), "+442,+443");
    EXPECT_EQ(files[0].Header.at("Subject"), "Velto Server Alarm");
    EXPECT_EQ(files[0].Header.at("Attach"), "");
    EXPECT_NE(files[0].Body.find("North"), std::string::npos) << files[0].Body;
}

TEST_F(EngineNotifications, PerSiteModeWritesOneFilePerSiteAddressWithoutSms)
{
    FSettings.Email.EmailPerSite = true;
    SiteEmails("[Site" + std::to_string(FSite) + "]\r\nEmail1=north@example.org\r\nEmail3=ops@example.org\r\n");
    TVeltoServerEngine engine(FCache, FServices); // reads the addresses when made
    engine.Events().RemoteNotifyEvent(*Event(FSite, FNotifying), false);
    EXPECT_EQ(Recipients(), (std::vector<std::string>{"north@example.org|", "ops@example.org|"}));
    for (const TDropFile &file : DropFiles())
        EXPECT_EQ(file.Header.at("UserRequested"), "0");

    // A site without addresses gets nothing.
    fs::remove_all(FSettings.Email.EmailDropFolder);
    engine.Events().RemoteNotifyEvent(*Event(FSite + 1, FNotifying), false);
    EXPECT_TRUE(DropFiles().empty());

    // A user's request still goes to the users' lists, in one file.
    engine.Events().RemoteNotifyEvent(*Event(FSite, FNotifying), true);
    const auto files = DropFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].Name.starts_with("Notify")) << files[0].Name;
    EXPECT_EQ(files[0].Header.at("UserRequested"), "-1");
    EXPECT_EQ(Recipients(), (std::vector<std::string>{"a@example.org,c@example.org|+442,+443"}));
}

TEST_F(EngineNotifications, AControllerTheRegistryDoesNotKnowIsAnUnknownSystem)
{
    FEngine.Events().EmailEvent("x@example.org", "", true, false, *Event(FSite + 1000, FNotifying));
    const auto files = DropFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Header.at("Sitename"), "Unknown system");
    EXPECT_EQ(files[0].Header.at("SiteID"), std::to_string(FSite + 1000));
}

// The drop folder cannot be made: a file stands in its way.
TEST_F(EngineNotifications, AFailedWriteIsPostedOrRaised)
{
    WriteWholeFile(FFolder / "Blocked", "");
    FSettings.Email.EmailDropFolder = (FFolder / "Blocked" / "Drop").string();
    const auto event = Event(FSite, FNotifying);
    {
        TLogCapture log;
        EXPECT_NO_THROW(FEngine.Events().EmailEvent("x@example.org", "", false, true, *event));
        EXPECT_TRUE(WaitFor([&] {
            const auto messages = FBus.Messages();
            return std::ranges::count(messages, std::string("IMLEVENT_EMAILSENDFAIL:")) == 1;
        }));
        const auto lines = TLogCapture::Containing("TVeltoServerEngine.EmailEvent, ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Level, kltException);
    }
    FBus.Clear();
    {
        TLogCapture log;
        EXPECT_THROW(FEngine.Events().EmailEvent("x@example.org", "", true, false, *event), std::exception);
        EXPECT_EQ(TLogCapture::Containing("TVeltoServerEngine.EmailEvent, ").size(), 1u);
        EXPECT_TRUE(FBus.Messages().empty());
    }
    // The automatic notification never raises.
    TLogCapture log;
    EXPECT_NO_THROW(FEngine.Events().RemoteNotifyEvent(*event, false));
    EXPECT_EQ(TLogCapture::Containing("TVeltoServerEngine.EmailEvent, ").size(), 1u);
}

} // namespace
