#include "adminutility/ui/tests/EmailPageFixture.h"

#include "KroShare/uBase64.h"
#include "KroShare/uBlowfish.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "adminutility/uEmailTestRequests.h"
#include "adminutility/ui/uEmailForm.h"
#include "services/uEmailConfiguration.h"
#include "services/uTestEmailObject.h"
#include "testing/uEmailDispatcherDaemon.h"
#include "testing/uSmtpSink.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <string>
#include <vector>

using namespace kroshare;

using namespace adminutility;
namespace fs = std::filesystem;

namespace {

class EmailForm : public EmailPageFixture {
protected:
    void Type(TEmailForm &page, const char *name, const std::string &text)
    {
        Child<QLineEdit>(page, name).setText(QString::fromStdString(text));
    }
    std::string Security(TEmailForm &page) { return Child<QComboBox>(page, "ComboSecurity").currentText().toStdString(); }
    void ChooseSecurity(TEmailForm &page, const char *choice)
    {
        Child<QComboBox>(page, "ComboSecurity").setCurrentText(choice);
    }
    void Authenticate(TEmailForm &page, bool user)
    {
        Child<QRadioButton>(page, user ? "RadioUserAuthentication" : "RadioNoAuthentication").click();
    }
    void TestConnection(TEmailForm &page, const std::string &address)
    {
        FDialogs.AnswerInput(address);
        Child<QPushButton>(page, "ButtonTestConnection").click();
    }
    // The main window's save: the page, then the model's file.
    void Save(TEmailForm &page)
    {
        page.Execute("SAVE");
        Model().Save();
    }
    std::vector<std::string> Slots()
    {
        const TVeltoSecurity store((FHome / "security.dat").string());
        return {store.ReadData(VeltoSecuritySlot::MailAuthentication), store.ReadData(VeltoSecuritySlot::MailUser),
                store.ReadData(VeltoSecuritySlot::MailPassword)};
    }
    std::string FileValue(const char *key, const char *section = "Server")
    {
        const TMemIniFile file(SettingsFile().string());
        return file.ValueExists(section, key) ? file.ReadString(section, key, "") : "<none>";
    }
};

} // namespace

// Each choice saves its pair of switches; each pair loads as its choice, and
// ssl off with tls on, which is no choice, as "None", saved as both off.
TEST_F(EmailForm, SecurityMapsToTheDispatchersSwitchesBothWays)
{
    const struct {
        const char *Ssl, *Tls, *Shown, *SavedSsl, *SavedTls;
    } cases[] = {
        {"false", "false", "None", "false", "false"},
        {"true", "false", "SSL/TLS", "true", "false"},
        {"true", "true", "StartTLS", "true", "true"},
        {"false", "true", "None", "false", "false"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Ssl) + "/" + c.Tls);
        WriteWholeFile(SettingsFile(), std::string("[Server]\r\nhost=mail.example.org\r\nssl=") + c.Ssl +
                                           "\r\ntls=" + c.Tls + "\r\n");
        FModel.reset();
        auto page = MakePage<TEmailForm>();
        EXPECT_EQ(Security(*page), c.Shown);
        Save(*page);
        EXPECT_EQ(FileValue("ssl"), c.SavedSsl);
        EXPECT_EQ(FileValue("tls"), c.SavedTls);
    }
    // And the choice made on the page.
    for (const auto &[choice, ssl, tls] : {std::tuple{"SSL/TLS", "true", "false"}, std::tuple{"None", "false", "false"},
                                           std::tuple{"StartTLS", "true", "true"}}) {
        SCOPED_TRACE(choice);
        auto page = MakePage<TEmailForm>();
        ChooseSecurity(*page, choice);
        Save(*page);
        EXPECT_EQ(FileValue("ssl"), ssl);
        EXPECT_EQ(FileValue("tls"), tls);
    }
}

// "StartTLS" with user authentication saves the switches and the account
// into the store (slots 4 to 6, the store created the base folder's user's),
// none into the file; "No Authentication" saves "FALSE" and two empty slots;
// a later start shows the stored account.
TEST_F(EmailForm, SaveKeepsTheAccountInTheStoreOnly)
{
    WriteWholeFile(SettingsFile(), "[Server]\r\nhost=mail.example.org\r\nport=25\r\n");
    auto page = MakePage<TEmailForm>();
    ChooseSecurity(*page, "StartTLS");
    Authenticate(*page, true);
    Type(*page, "EditUsername", "velto-mail");
    Type(*page, "EditPassword", "s3cret pw");
    Save(*page);
    EXPECT_EQ(FileValue("ssl"), "true");
    EXPECT_EQ(FileValue("tls"), "true");
    for (const char *key : {"username", "password", "encrypted"})
        EXPECT_EQ(FileValue(key), "<none>") << key;
    EXPECT_EQ(Slots(), (std::vector<std::string>{"TRUE", "velto-mail", "s3cret pw"}));
    EXPECT_EQ(OwnerAndMode(FHome / "security.dat").first, ServiceUser);
    EXPECT_EQ(ReadWholeFile(SettingsFile()).find("s3cret"), std::string::npos);

    auto restarted = MakePage<TEmailForm>();
    EXPECT_TRUE(Child<QRadioButton>(*restarted, "RadioUserAuthentication").isChecked());
    EXPECT_EQ(Child<QLineEdit>(*restarted, "EditUsername").text().toStdString(), "velto-mail");
    EXPECT_EQ(Child<QLineEdit>(*restarted, "EditPassword").text().toStdString(), "s3cret pw");

    Authenticate(*restarted, false);
    EXPECT_EQ(Model().Settings().Server_Username, "");
    Save(*restarted);
    EXPECT_EQ(Slots(), (std::vector<std::string>{"FALSE", "", ""}));
    auto again = MakePage<TEmailForm>();
    EXPECT_TRUE(Child<QRadioButton>(*again, "RadioNoAuthentication").isChecked());
    EXPECT_FALSE(Child<QLineEdit>(*again, "EditUsername").isVisibleTo(again.get()));
}

// The port is a TCP port: what lies outside 1 to 65535 is never saved.
TEST_F(EmailForm, ThePortStaysATcpPort)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {70000, "65535"}, {-5, "1"}, {0, "1"}, {587, "587"}, {65535, "65535"}};
    for (const auto &[entered, saved] : cases) {
        WriteWholeFile(SettingsFile(), "[Server]\r\nhost=mail.example.org\r\nport=25\r\n");
        auto page = MakePage<TEmailForm>();
        Child<QSpinBox>(*page, "EditPort").setValue(entered);
        Save(*page);
        EXPECT_EQ(FileValue("port"), saved) << entered;
    }
}

// A dispatcher file that still holds an account shows it, although the
// store says otherwise; the next save moves it into the store and out of
// the file.
TEST_F(EmailForm, AnAccountLeftInTheFileIsShownAndMovedAtTheNextSave)
{
    {
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::MailAuthentication, "FALSE");
        store.SaveToFile();
    }
    const std::string encrypted = Base64Encode(DispatcherCipher(DefaultDispatcherPasswordKey).Encrypt("old-pw"));
    WriteWholeFile(SettingsFile(), "[Server]\r\nhost=mail.example.org\r\nusername=old-user\r\nencrypted=" + encrypted +
                                       "\r\n");
    auto page = MakePage<TEmailForm>();
    EXPECT_TRUE(Child<QRadioButton>(*page, "RadioUserAuthentication").isChecked());
    EXPECT_EQ(Child<QLineEdit>(*page, "EditUsername").text().toStdString(), "old-user");
    EXPECT_EQ(Child<QLineEdit>(*page, "EditPassword").text().toStdString(), "old-pw");
    Save(*page);
    EXPECT_EQ(Slots(), (std::vector<std::string>{"TRUE", "old-user", "old-pw"}));
    for (const char *key : {"username", "password", "encrypted"})
        EXPECT_EQ(FileValue(key), "<none>") << key;
}

// Cancel in the input box ends the test: no request, no number drawn.
TEST_F(EmailForm, CancelWritesNoRequest)
{
    auto page = MakePage<TEmailForm>();
    FDialogs.AnswerInput(std::nullopt);
    Child<QPushButton>(*page, "ButtonTestConnection").click();
    ASSERT_EQ(FDialogs.Shown().size(), 1u);
    EXPECT_EQ(FDialogs.Shown()[0].Kind, TScriptedDialogs::TKind::Input);
    EXPECT_EQ(FDialogs.Shown()[0].Title, "Velto Admin Utility");
    EXPECT_EQ(FDialogs.Shown()[0].Text, "Test email");
    EXPECT_EQ(page->TestEmailId(), -1);
    EXPECT_FALSE(fs::exists(TestFolder()));
    EXPECT_FALSE(fs::exists(FHome / "EmailTestIds.txt"));
    page->CheckTestResults();
    EXPECT_EQ(page->ResultPanel().Shown(), "Click the button to test the above email configuration");
}

// A test folder that cannot be created ends the test with "Unable to write
// to" the request's file; its number is used up.
TEST_F(EmailForm, AnUncreatableTestFolderUsesUpTheNumber)
{
    WriteWholeFile(FHome / "blocker", "a file where the folder would go\n");
    const fs::path folder = FHome / "blocker" / "tests";
    WriteWholeFile(SettingsFile(), "[Directories]\r\nemail_test=" + folder.string() + "\r\n");
    auto page = MakePage<TEmailForm>();
    TestConnection(*page, "ops@example.org");
    TestConnection(*page, "ops@example.org");
    EXPECT_EQ(FDialogs.Messages(), (std::vector<std::string>{"Unable to write to " + (folder / "Test2.ini").string(),
                                                             "Unable to write to " + (folder / "Test3.ini").string()}));
    EXPECT_EQ(ReadWholeFile(FHome / "EmailTestIds.txt"), "3");
}

// Test e-mails through the running dispatcher and a sink that wants
// STARTTLS and the account: the unsaved values on the page go out as Test2
// on a fresh counter, in a test folder the page creates as the dispatcher
// would, the base folder's user's; a wrong password fails with the sink's
// 535, which a click copies; of two tests in quick succession only the
// second's result shows.
TEST_F(EmailForm, TestEmailsGoThroughTheDispatcherWithTheUnsavedValues)
{
    TSmtpSink sink({.Security = TSmtpSinkSecurity::StartTls, .User = "velto-mail", .Password = "right-pw"});
    TEmailDispatcherDaemon daemon({.Home = FHome,
                                   .MachineKey = FMachineKey,
                                   .Settings = {{"server", "host", "saved.invalid"}},
                                   .Environment = {"VELTO_SMTP_CA_FILE=" + sink.CaFile().string()}});
    auto page = MakePage<TEmailForm>();
    page->show();
    Type(*page, "EditHost", sink.Host());
    Child<QSpinBox>(*page, "EditPort").setValue(sink.Port());
    ChooseSecurity(*page, "StartTLS");
    Authenticate(*page, true);
    Type(*page, "EditUsername", "velto-mail");
    Type(*page, "EditPassword", "right-pw");
    Type(*page, "EditSenderAddress", "velto@example.org");
    Type(*page, "EditSenderDescription", "Velto Site");
    TestConnection(*page, "ops@example.org");

    EXPECT_EQ(page->TestEmailId(), 2);
    const fs::path request = TestFolder() / "Test2.ini";
    TTestEmailObject written(DefaultTestRequestKey);
    ASSERT_TRUE(written.LoadFromDisk(request.string()));
    EXPECT_EQ(written.Email, "ops@example.org");
    EXPECT_EQ(written.Subject, "Test email");
    EXPECT_EQ(written.Content, "This is a test message from Velto ");
    EXPECT_EQ(written.SMTPServer, sink.Host());
    EXPECT_EQ(written.SMTPUsername, "velto-mail");
    EXPECT_EQ(written.SMTPPassword, "right-pw");
    EXPECT_EQ(OwnerAndMode(request), std::make_pair(ServiceUser, 0600u));
    EXPECT_EQ(OwnerAndMode(TestFolder()), std::make_pair(ServiceUser, 0700u));
    EXPECT_EQ(OwnerAndMode(FHome / "Emails").first, ServiceUser);
    EXPECT_EQ(OwnerAndMode(FHome / "EmailTestIds.txt").first, ServiceUser);
    EXPECT_EQ(page->ResultPanel().Shown(), "Test #2 in progress");

    daemon.Start();
    ASSERT_TRUE(WaitForShown(*page, "Test Successful")) << page->ResultPanel().Shown() << daemon.Log();
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].RcptTos, std::vector<std::string>{"ops@example.org"});
    EXPECT_EQ(sink.Messages()[0].AuthUser, "velto-mail");
    EXPECT_TRUE(sink.Messages()[0].Tls);

    Type(*page, "EditPassword", "wrong-pw");
    TestConnection(*page, "ops2@example.org");
    EXPECT_EQ(FDialogs.Shown().back().Value, "ops@example.org") << "the last recipient is offered";
    ASSERT_TRUE(WaitFor(
        [&] {
            page->CheckTestResults();
            return page->ResultPanel().Shown().starts_with("Test #3 failed\n");
        },
        std::chrono::seconds(60)))
        << page->ResultPanel().Shown();
    const std::string error = Child<QLabel>(*page, "TestErrorText").text().toStdString();
    EXPECT_NE(error.find("535"), std::string::npos) << error;
    QTest::mouseClick(&Child<QLabel>(*page, "TestErrorText"), Qt::LeftButton);
    EXPECT_EQ(FDialogs.Copied(), std::vector<std::string>{error});
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{"Copied to clipboard"});
    Screenshot(*page, "AdminUtilityEmailForm.png");

    Type(*page, "EditPassword", "right-pw");
    TestConnection(*page, "first@example.org");
    Type(*page, "EditPassword", "wrong-pw");
    TestConnection(*page, "second@example.org");
    ASSERT_EQ(page->TestEmailId(), 5);
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto first = ReadTestResult(4, Model().Settings());
            const auto second = ReadTestResult(5, Model().Settings());
            return first && first->Status == "SENT" && second && second->Status == "FAIL";
        },
        std::chrono::seconds(60)));
    page->CheckTestResults();
    EXPECT_TRUE(page->ResultPanel().Shown().starts_with("Test #5 failed\n")) << page->ResultPanel().Shown();
    EXPECT_EQ(daemon.Stop(), 0) << daemon.Errors();
}

// A request is enciphered with the store's test-request key, which the
// dispatcher reads it with.
TEST_F(EmailForm, RequestsAreEncipheredWithTheStoresTestRequestKey)
{
    const std::string key = "k3yFromTheStore-0123456";
    {
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::TestRequestKey, key);
        store.SaveToFile();
    }
    auto page = MakePage<TEmailForm>();
    Authenticate(*page, true);
    Type(*page, "EditUsername", "velto-mail");
    TestConnection(*page, "ops@example.org");
    TTestEmailObject written(key);
    ASSERT_TRUE(written.LoadFromDisk((TestFolder() / "Test2.ini").string()));
    EXPECT_EQ(written.Subject, "Test email");
    EXPECT_EQ(written.SMTPUsername, "velto-mail");
}
