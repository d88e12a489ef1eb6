#include "adminutility/ui/uSMSConfigurationForm.h"

#include "adminutility/uEmailTestRequests.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uMailAccount.h"
#include "adminutility/ui/uTestResultPanel.h"
#include "platform/uDialogs.h"

#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace adminutility {

namespace {

constexpr int ResultInterval = 1000;  // ms

// The template with both placeholders filled, found in any letter case.
std::string Filled(const QString &text, const std::string &number, const std::string &message)
{
    QString filled = text;
    filled.replace("sms-number", QString::fromStdString(number), Qt::CaseInsensitive);
    filled.replace("sms-message", QString::fromStdString(message), Qt::CaseInsensitive);
    return filled.toStdString();
}

} // namespace

TSMSConfigurationForm::TSMSConfigurationForm(TAdminEnvironment environment, QWidget *parent)
    : TBaseConfigurationForm(std::move(environment), parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *parameters = new QGroupBox("Parameters");
    auto *parametersLayout = new QVBoxLayout(parameters);
    parametersLayout->addWidget(
        new QLabel("To specify where to insert the number into the emaill address or subject use: sms-number"));
    parametersLayout->addWidget(
        new QLabel("To specify where to insert the alarm message into the email message body use: sms-message"));
    layout->addWidget(parameters);

    auto *format = new QGroupBox("Email Format");
    auto *formatForm = new QFormLayout(format);
    FAddress = new QLineEdit;
    FAddress->setObjectName("EditAddressFormat");
    FSubject = new QLineEdit;
    FSubject->setObjectName("EditSubjectFormat");
    FMessage = new QPlainTextEdit;
    FMessage->setObjectName("MemoMessageBody");
    formatForm->addRow("Address Format", FAddress);
    formatForm->addRow("Subject Format", FSubject);
    formatForm->addRow("Email Message Body", FMessage);
    layout->addWidget(format);

    auto *test = new QGroupBox("Test");
    auto *testLayout = new QHBoxLayout(test);
    auto *testButton = new QPushButton("Test");
    testButton->setObjectName("ButtonTest");
    connect(testButton, &QPushButton::clicked, this, [this] { TestSMS(); });
    FResult = new TTestResultPanel("Click the button to test sending an SMS", *FEnvironment.Dialogs);
    FResult->setMinimumHeight(60);
    testLayout->addWidget(testButton, 0, Qt::AlignTop);
    testLayout->addWidget(FResult, 1);
    layout->addWidget(test);

    auto *note = new QLabel("Please refer to the Corvane Velto Admin Utility Instructions for support");
    note->setFrameStyle(QFrame::Box | QFrame::Plain);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);

    FResultTimer = new QTimer(this);
    FResultTimer->setInterval(ResultInterval);
    connect(FResultTimer, &QTimer::timeout, this, [this] { CheckTestResults(); });
    if (FEnvironment.RunTimers)
        FResultTimer->start();
}

TSMSConfigurationForm::~TSMSConfigurationForm() = default;

void TSMSConfigurationForm::Execute(const std::string &command)
{
    if (!FEmailSettings)
        return;
    TEmailSettings &s = FEmailSettings->Settings();
    if (command == "INITIALIZE") {
        FAddress->setText(QString::fromStdString(s.SMS_Address));
        FSubject->setText(QString::fromStdString(s.SMS_Subject));
        FMessage->setPlainText(QString::fromStdString(s.SMS_Message));
    } else if (command == "SAVE") {
        s.SMS_Address = FAddress->text().toStdString();
        s.SMS_Subject = FSubject->text().toStdString();
        s.SMS_Message = FMessage->toPlainText().toStdString();
    }
}

void TSMSConfigurationForm::TestSMS()
{
    if (!FEmailSettings)
        return;
    platform::TDialogs &dialogs = *FEnvironment.Dialogs;
    try {
        const std::optional<std::string> number =
            dialogs.InputBox("Velto Admin Utility", "Enter the test SMS number", FTestNumber);
        if (!number)
            return;
        FTestNumber = *number;
        FTestSMSId = NextTestEmailId();
        FTestMessage = "Test SMS Message";

        const TEmailSettings &s = FEmailSettings->Settings();
        TTestEmailObject request = NewTestRequest();
        request.Id = FTestSMSId;
        request.Email = Filled(FAddress->text(), *number, FTestMessage);
        request.Subject = Filled(FSubject->text(), *number, FTestMessage);
        request.Content = Filled(FMessage->toPlainText(), *number, FTestMessage);
        request.SenderAddress = s.Notifications_Sender_Address;
        request.SenderDescription = s.Notifications_Sender_Name;
        request.SMTPServer = s.Server_Host;
        request.SMTPPort = s.Server_Port;
        request.SMTPTLS = s.Server_UseTLS;
        request.SMTPSSL = s.Server_UseSSL;
        request.SMTPUsername = s.Server_Username;
        request.SMTPPassword = s.Server_Password;
        // A save moves the account out of the model into the store: the
        // saved one is then the one to test with.
        if (s.Server_Username.empty() && s.Server_Password.empty()) {
            const TMailAccount stored = StoredMailAccount();
            request.SMTPUsername = stored.User;
            request.SMTPPassword = stored.Password;
        }
        WriteTestRequest(request, s);
        CheckTestResults();
    } catch (const std::exception &e) {
        dialogs.MessageDlg(e.what(), platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
    }
}

void TSMSConfigurationForm::CheckTestResults()
{
    if (!FEmailSettings)
        return;
    if (FTestSMSId == -1) {
        FResult->ShowBegin();
        return;
    }
    const std::optional<TEmailObject> result = ReadTestResult(FTestSMSId, FEmailSettings->Settings());
    if (!result)
        FResult->ShowInProgress(FTestSMSId);
    else if (result->Status == "SENT")
        FResult->ShowPassed();
    else if (result->Status == "FAIL")
        FResult->ShowFailed(FTestSMSId, result->LastError);
}

} // namespace adminutility
