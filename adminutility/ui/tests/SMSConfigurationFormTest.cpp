#include "adminutility/ui/tests/EmailPageFixture.h"

#include "KroShare/uBase64.h"
#include "adminutility/ui/uEmailForm.h"
#include "adminutility/ui/uSMSConfigurationForm.h"
#include "testing/uEmailDispatcherDaemon.h"
#include "testing/uSmtpSink.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

using namespace kroshare;

using namespace adminutility;

namespace {

class SMSConfigurationForm : public EmailPageFixture {};

} // namespace

// The templates go to the model's [SMS] at "SAVE" only.
TEST_F(SMSConfigurationForm, TemplatesComeFromAndGoToTheModel)
{
    auto page = MakePage<TSMSConfigurationForm>();
    Model().Settings().SMS_Address = "sms-number@gateway.test";
    page->Execute("INITIALIZE");
    EXPECT_EQ(Child<QLineEdit>(*page, "EditAddressFormat").text().toStdString(), "sms-number@gateway.test");
    Child<QLineEdit>(*page, "EditSubjectFormat").setText("Alarm sms-number");
    Child<QPlainTextEdit>(*page, "MemoMessageBody").setPlainText("line one\nsms-message");
    EXPECT_EQ(Model().Settings().SMS_Subject, "");
    page->Execute("SAVE");
    EXPECT_EQ(Model().Settings().SMS_Subject, "Alarm sms-number");
    EXPECT_EQ(Model().Settings().SMS_Message, "line one\nsms-message");
}

// A test SMS right after a save, through the running dispatcher (started
// before the save, so it holds no account of its own) and a sink that wants
// STARTTLS and the account: the placeholders, in any letter case, are filled
// in the unsaved templates on the page, and the saved account, which the
// save moved out of the model, goes with the request.
TEST_F(SMSConfigurationForm, ATestRightAfterASaveCarriesTheSavedAccount)
{
    TSmtpSink sink({.Security = TSmtpSinkSecurity::StartTls, .User = "sms-user", .Password = "sms-pw"});
    TEmailDispatcherDaemon daemon({.Home = FHome,
                                   .MachineKey = FMachineKey,
                                   .Settings = {{"Server", "host", sink.Host()},
                                                {"Server", "port", std::to_string(sink.Port())},
                                                {"Server", "ssl", "true"},
                                                {"Server", "tls", "true"},
                                                {"Notifications", "sender_address", "alarms@example.org"},
                                                {"Notifications", "sender_name", "Velto Alarms"}},
                                   .Environment = {"VELTO_SMTP_CA_FILE=" + sink.CaFile().string()}});
    daemon.Start();

    auto email = MakePage<TEmailForm>();
    Child<QRadioButton>(*email, "RadioUserAuthentication").click();
    Child<QLineEdit>(*email, "EditUsername").setText("sms-user");
    Child<QLineEdit>(*email, "EditPassword").setText("sms-pw");
    email->Execute("SAVE");
    Model().Save();
    ASSERT_EQ(Model().Settings().Server_Username, "");

    auto page = MakePage<TSMSConfigurationForm>();
    Child<QLineEdit>(*page, "EditAddressFormat").setText("SMS-NUMBER@gateway.test");
    Child<QLineEdit>(*page, "EditSubjectFormat").setText("Alarm for Sms-Number");
    Child<QPlainTextEdit>(*page, "MemoMessageBody").setPlainText("sms-MESSAGE to sms-number");
    FDialogs.AnswerInput("0700123");
    Child<QPushButton>(*page, "ButtonTest").click();
    ASSERT_EQ(FDialogs.Shown().size(), 1u);
    EXPECT_EQ(FDialogs.Shown()[0].Text, "Enter the test SMS number");
    EXPECT_EQ(page->TestSMSId(), 2);

    ASSERT_TRUE(WaitForShown(*page, "Test Successful")) << page->ResultPanel().Shown() << daemon.Log();
    ASSERT_EQ(sink.Messages().size(), 1u);
    const TSmtpSinkMessage message = sink.Messages()[0];
    EXPECT_EQ(message.RcptTos, std::vector<std::string>{"0700123@gateway.test"});
    EXPECT_EQ(message.AuthUser, "sms-user");
    EXPECT_NE(message.Raw.find("Subject: Alarm for 0700123"), std::string::npos) << message.Raw;
    // The body travels as Base64; its first 27 bytes are whole groups of three.
    EXPECT_NE(message.Raw.find(Base64Encode("Test SMS Message to 0700123")), std::string::npos) << message.Raw;
    EXPECT_NE(message.Raw.find("alarms@example.org"), std::string::npos) << message.Raw;
    Screenshot(*page, "AdminUtilitySMSConfigurationForm.png");
    EXPECT_EQ(daemon.Stop(), 0) << daemon.Errors();
}
