/*
 * Exercises the two summary buttons, e-mail and save, by clicking them on an initialised page and
 * checking what comes out: the message an SMTP sink received, the file on disk, the result panels
 * and the dialogs shown. The fixture stores an archive password first, since both commands stop
 * with a message without one. Failure tests blank that password or make the sink refuse the
 * recipient, then check that the page reports it.
 */
#include "adminutility/ui/tests/MaintenancePageFixture.h"

#include "KroShare/uBase64.h"
#include "testing/uMimeParts.h"
#include "testing/uSmtpSink.h"

#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>

#include <algorithm>

using namespace kroshare;

using namespace adminutility;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The page's summary commands, the e-mail going to an SMTP sink through the
// e-mail model's untested server values.
class MaintenanceSummary : public MaintenancePageFixture {
protected:
    // The base constructor has already saved the store, so this reopens it and adds one more slot.
    MaintenanceSummary()
    {
        TVeltoSecurity store(StoreFile());
        store.WriteData(VeltoSecuritySlot::SummaryArchivePassword, "summary pass");
        store.SaveToFile();
    }

    TMaintenanceForm &MailingPage()
    {
        // The sink's host and port are known only at run time, so they are set on the model before
        // INITIALIZE instead of through an ini file. Encryption is off and the user name cleared
        // for a plain session without a login.
        return Page(false, [this] {
            TEmailSettings &settings = FEmail->Settings();
            settings.Temp_Server_Host = FSink.Host();
            settings.Temp_Server_Port = FSink.Port();
            settings.Temp_Server_UseSSL = settings.Temp_Server_UseTLS = false;
            settings.Temp_Server_Username.clear();
            settings.Notifications_Sender_Address = "velto@example.org";
            settings.Notifications_Sender_Name = "Velto";
        });
    }

    // Tests isHidden() because these tests never show the page: isVisible() would be false for
    // every child, whereas isHidden() still reflects whether the panel itself was hidden.
    bool Shown(const char *panel) { return !Child<QWidget>(panel).isHidden(); }

    static std::string Decoded(std::string base64)
    {
        // MIME wraps Base64 bodies over several lines, so the line breaks are removed before
        // decoding. Undecodable input yields a marker text, which makes the caller's comparison
        // fail visibly.
        std::erase_if(base64, [](char c) { return c == '\r' || c == '\n'; });
        return Base64Decode(base64).value_or("<not Base64>");
    }

    TSmtpSink FSink;
};

} // namespace

TEST_F(MaintenanceSummary, EmailFileNamesTakeTheFirstFreeNumber)
{
    TMaintenanceForm &page = Page();
    EXPECT_EQ(page.GenerateSummaryEmailFilename(), (FMaintenance / "Summary1.vsf").string());
    // With 1, 2 and 4 taken the expected name is Summary3.vsf: the gap is filled, not the number
    // after the highest.
    for (const char *name : {"Summary1.vsf", "Summary2.vsf", "Summary4.vsf"})
        WriteWholeFile(FMaintenance / name, "");
    EXPECT_EQ(page.GenerateSummaryEmailFilename(), (FMaintenance / "Summary3.vsf").string());
}

TEST_F(MaintenanceSummary, EmailSummaryFileReachesTheSupportMailbox)
{
    MailingPage();
    Child<QPushButton>("ButtonSummaryEmail").click();
    // Waits for the sink to have the message before inspecting it; the fatal assertions on sizes
    // guard the indexing that follows.
    ASSERT_TRUE(FSink.WaitReceived(1));
    const std::vector<TSmtpSinkMessage> messages = FSink.Messages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].MailFrom, "velto@example.org");
    // The envelope recipient comes from SupportMailbox, while the To header below carries the
    // Email setting.
    EXPECT_THAT(messages[0].RcptTos, ElementsAre("data@example.org"));
    const TMimePart message = SplitMimePart(messages[0].Raw);
    EXPECT_THAT(message.Header("To"), HasSubstr("support@example.org"));
    EXPECT_EQ(message.Header("Subject"), "Maintenance Data");
    const std::vector<TMimePart> parts = MimeSubParts(message);
    ASSERT_EQ(parts.size(), 2U);
    EXPECT_THAT(Decoded(parts[0].Body), HasSubstr("Summary Email"));
    EXPECT_THAT(parts[1].Header("Content-Disposition"), HasSubstr("Summary1.vsf"));
    // The attachment must match the file in the maintenance folder byte for byte, which also
    // requires that file to remain after sending.
    EXPECT_EQ(Decoded(parts[1].Body), ReadWholeFile(FMaintenance / "Summary1.vsf"));
    EXPECT_TRUE(Shown("PanelEmailSent"));
    EXPECT_FALSE(Shown("PanelEmailFailed"));
    EXPECT_TRUE(Child<QPushButton>("ButtonSummaryEmail").isEnabled());
}

TEST_F(MaintenanceSummary, ARefusedEmailShowsTheNumberAndText)
{
    MailingPage();
    // The sink answers the recipient command with 550, so the failure arises in the SMTP dialogue,
    // after a connection was made.
    FSink.SetMode({.RcptReply = 550});
    Child<QPushButton>("ButtonSummaryEmail").click();
    EXPECT_TRUE(Shown("PanelEmailFailed"));
    EXPECT_FALSE(Shown("PanelEmailSent"));
    EXPECT_THAT(Child<QLabel>("LabelEmailError").text().toStdString(), ::testing::StartsWith("550:"));
    // "550:" alone is four characters, so a longer text proves that the server's message follows
    // the number.
    EXPECT_GT(Child<QLabel>("LabelEmailError").text().size(), 4);
}

// A summary that could not be built is not sent.
TEST_F(MaintenanceSummary, AFailedBuildSendsNothing)
{
    MailingPage();
    // The slot changes after the page was initialised, so the click has to work from the store's
    // current content.
    TVeltoSecurity store(StoreFile());
    store.WriteData(VeltoSecuritySlot::SummaryArchivePassword, "");
    store.SaveToFile();
    // Drops dialogs recorded during initialisation, leaving only those the click causes.
    FDialogs.Clear();
    Child<QPushButton>("ButtonSummaryEmail").click();
    EXPECT_THAT(FDialogs.Messages(), ElementsAre(HasSubstr("store-summary-password")));
    EXPECT_TRUE(Shown("PanelEmailFailed"));
    EXPECT_EQ(Child<QLabel>("LabelEmailError").text().toStdString(), "Failed to send email");
    // No connection at all shows that the command stopped before mailing, unlike a refusal by the
    // server.
    EXPECT_EQ(FSink.Connections(), 0);
}

// Without an archive password no file is asked for.
TEST_F(MaintenanceSummary, SaveWithoutAnArchivePasswordAsksForNoFile)
{
    Page();
    TVeltoSecurity store(StoreFile());
    store.WriteData(VeltoSecuritySlot::SummaryArchivePassword, "");
    store.SaveToFile();
    FDialogs.Clear();
    // An answer is ready in case a file dialog opens, yet the single recorded dialog must be the
    // message.
    FDialogs.AnswerFile((FTemp / "chosen").string());
    Child<QPushButton>("ButtonSummarySave").click();
    const std::vector<TScriptedDialogs::TShown> shown = FDialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, TScriptedDialogs::TKind::Message);
    EXPECT_THAT(shown[0].Text, HasSubstr("store-summary-password"));
    EXPECT_FALSE(std::filesystem::exists(FTemp / "chosen.vsf"));
}

TEST_F(MaintenanceSummary, SaveSummaryFileWritesTheChosenFile)
{
    Page();
    // The answer has no extension, and the file is expected as chosen.vsf, so the page has to add
    // it.
    FDialogs.AnswerFile((FTemp / "chosen").string());
    Child<QPushButton>("ButtonSummarySave").click();
    const std::vector<TScriptedDialogs::TShown> shown = FDialogs.Shown();
    ASSERT_FALSE(shown.empty());
    // Checking the last dialog allows earlier ones but rules out an error message after the file
    // was chosen.
    EXPECT_EQ(shown.back().Kind, TScriptedDialogs::TKind::SaveFile);
    EXPECT_GT(std::filesystem::file_size(FTemp / "chosen.vsf"), 0U);
}
