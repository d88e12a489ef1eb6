#include "adminutility/ui/uEmailForm.h"

#include "adminutility/uEmailTestRequests.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uMailAccount.h"
#include "adminutility/ui/uTestResultPanel.h"
#include "platform/uDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace adminutility {

namespace {

constexpr int ResultInterval = 1000;  // ms
constexpr int AuthenticationShrunk = 76;
constexpr int AuthenticationGrown = 132;

// The "Security" choices and the dispatcher's switches (ssl, tls).
enum TSecurity { SecurityNone = 0, SecuritySslTls = 1, SecurityStartTls = 2 };

QLineEdit *Edit(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string S(const QLineEdit *edit)
{
    return edit->text().toStdString();
}

} // namespace

TEmailForm::TEmailForm(TAdminEnvironment environment, QWidget *parent)
    : TBaseConfigurationForm(std::move(environment), parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *server = new QGroupBox("Server");
    auto *serverForm = new QFormLayout(server);
    FHost = Edit("EditHost");
    FPort = new QSpinBox;
    FPort->setObjectName("EditPort");
    FPort->setRange(1, 65535);
    FSecurity = new QComboBox;
    FSecurity->setObjectName("ComboSecurity");
    FSecurity->addItems({"None", "SSL/TLS", "StartTLS"});
    serverForm->addRow("Host", FHost);
    serverForm->addRow("Port", FPort);
    serverForm->addRow("Security", FSecurity);
    layout->addWidget(server);

    FAuthentication = new QGroupBox("Authentication");
    FAuthentication->setObjectName("GroupAuthentication");
    auto *authenticationLayout = new QVBoxLayout(FAuthentication);
    auto *choices = new QHBoxLayout;
    FNoAuthentication = new QRadioButton("No Authentication");
    FNoAuthentication->setObjectName("RadioNoAuthentication");
    FUserAuthentication = new QRadioButton("User Authentication");
    FUserAuthentication->setObjectName("RadioUserAuthentication");
    FNoAuthentication->setChecked(true);
    choices->addWidget(FNoAuthentication);
    choices->addWidget(FUserAuthentication);
    choices->addStretch();
    authenticationLayout->addLayout(choices);
    FCredentials = new QWidget;
    auto *credentials = new QFormLayout(FCredentials);
    credentials->setContentsMargins(0, 0, 0, 0);
    FUsername = Edit("EditUsername");
    FPassword = Edit("EditPassword");
    FPassword->setEchoMode(QLineEdit::Password);
    FPassword->setStyleSheet("lineedit-password-character: 35;");  // "#"
    credentials->addRow("Username", FUsername);
    credentials->addRow("Password", FPassword);
    authenticationLayout->addWidget(FCredentials);
    layout->addWidget(FAuthentication);
    for (QRadioButton *choice : {FNoAuthentication, FUserAuthentication})
        connect(choice, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                ToggleAuthentication();
        });

    auto *sender = new QGroupBox("Sender");
    auto *senderForm = new QFormLayout(sender);
    FSenderAddress = Edit("EditSenderAddress");
    FSenderDescription = Edit("EditSenderDescription");
    senderForm->addRow("Email Address", FSenderAddress);
    senderForm->addRow("Sender Description", FSenderDescription);
    layout->addWidget(sender);
    connect(FSenderDescription, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (FEmailSettings)
            FEmailSettings->Settings().Temp_Server_Sender_Description = text.toStdString();
    });

    auto *test = new QGroupBox("Test");
    auto *testLayout = new QHBoxLayout(test);
    auto *testButton = new QPushButton("Test Connection");
    testButton->setObjectName("ButtonTestConnection");
    connect(testButton, &QPushButton::clicked, this, [this] { TestEmailDispatcher(); });
    FResult = new TTestResultPanel("Click the button to test the above email configuration", *FEnvironment.Dialogs);
    FResult->setMinimumHeight(60);
    testLayout->addWidget(testButton, 0, Qt::AlignTop);
    testLayout->addWidget(FResult, 1);
    layout->addWidget(test);
    layout->addStretch();

    FResultTimer = new QTimer(this);
    FResultTimer->setInterval(ResultInterval);
    connect(FResultTimer, &QTimer::timeout, this, [this] { CheckTestResults(); });
    if (FEnvironment.RunTimers)
        FResultTimer->start();
    ToggleAuthentication();
}

TEmailForm::~TEmailForm() = default;

void TEmailForm::Execute(const std::string &command)
{
    if (!FEmailSettings)
        return;
    if (command == "INITIALIZE") {
        LoadControls();
        LoadSecurity();
        ToggleAuthentication();
        FTestEmailId = -1;
    } else if (command == "SAVE") {
        SaveControls();
        SaveSecurity();
    } else if (command == "PRE_SAVE") {
        SaveTempValues();
    }
}

bool TEmailForm::UserAuthentication() const
{
    return FUserAuthentication->isChecked();
}

void TEmailForm::SetSecurity(bool ssl, bool tls)
{
    // ssl off with tls on is no choice: "None", saved as both off.
    if (ssl && tls)
        FSecurity->setCurrentIndex(SecurityStartTls);
    else if (ssl)
        FSecurity->setCurrentIndex(SecuritySslTls);
    else
        FSecurity->setCurrentIndex(SecurityNone);
}

void TEmailForm::LoadControls()
{
    const TEmailSettings &s = FEmailSettings->Settings();
    FHost->setText(Q(s.Server_Host));
    FPort->setValue(s.Server_Port);
    FSenderAddress->setText(Q(s.Notifications_Sender_Address));
    FSenderDescription->setText(Q(s.Notifications_Sender_Name));
    // A text equal to the one shown sends no change.
    FEmailSettings->Settings().Temp_Server_Sender_Description = s.Notifications_Sender_Name;
    SetSecurity(s.Server_UseSSL, s.Server_UseTLS);
}

void TEmailForm::LoadSecurity()
{
    // Taken first: unticking "User Authentication" empties the model's.
    const TEmailSettings s = FEmailSettings->Settings();
    FNoAuthentication->setChecked(true);
    FUsername->clear();
    FPassword->clear();
    if (!s.Server_Encrypted.empty() || !s.Server_Password.empty()) {
        // Still in the file: shown, and moved into the store at the next save.
        FUsername->setText(Q(s.Server_Username));
        FPassword->setText(Q(s.Server_Password));
        FUserAuthentication->setChecked(true);
        return;
    }
    const TMailAccount stored = StoredMailAccount();
    if (stored.Authentication) {
        FUsername->setText(Q(stored.User));
        FPassword->setText(Q(stored.Password));
        FUserAuthentication->setChecked(true);
    }
}

void TEmailForm::ToggleAuthentication()
{
    const bool user = UserAuthentication();
    if (FEmailSettings) {
        TEmailSettings &s = FEmailSettings->Settings();
        s.Server_Username = user ? S(FUsername) : std::string();
        s.Server_Password = user ? S(FPassword) : std::string();
    }
    FCredentials->setVisible(user);
    FAuthentication->setFixedHeight(user ? AuthenticationGrown : AuthenticationShrunk);
}

void TEmailForm::SaveControls()
{
    TEmailSettings &s = FEmailSettings->Settings();
    s.Server_Host = S(FHost);
    s.Server_Port = FPort->value();
    s.Notifications_Sender_Address = S(FSenderAddress);
    s.Export_Sender_Address = S(FSenderAddress);
    s.Notifications_Sender_Name = S(FSenderDescription);
    s.Export_Sender_Description = S(FSenderDescription);
    s.Server_UseSSL = FSecurity->currentIndex() != SecurityNone;
    s.Server_UseTLS = FSecurity->currentIndex() == SecurityStartTls;
}

void TEmailForm::SaveSecurity()
{
    if (UserAuthentication())
        SaveMailAccount(S(FUsername), S(FPassword));
    else
        SaveMailAccount({}, {});
    // The settings file keeps no account.
    TEmailSettings &s = FEmailSettings->Settings();
    s.Server_Username.clear();
    s.Server_Password.clear();
    s.Server_Encrypted.clear();
}

void TEmailForm::SaveTempValues()
{
    TEmailSettings &s = FEmailSettings->Settings();
    s.Temp_Server_Host = S(FHost);
    s.Temp_Server_Port = FPort->value();
    s.Temp_Server_Sender_Address = S(FSenderAddress);
    s.Temp_Server_Sender_Description = S(FSenderDescription);
    s.Temp_Server_UseSSL = FSecurity->currentIndex() != SecurityNone;
    s.Temp_Server_UseTLS = FSecurity->currentIndex() == SecurityStartTls;
    s.Temp_Server_Username = UserAuthentication() ? S(FUsername) : std::string();
    s.Temp_Server_Password = UserAuthentication() ? S(FPassword) : std::string();
    s.Temp_Server_Encrypted.clear();
}

void TEmailForm::TestEmailDispatcher()
{
    if (!FEmailSettings)
        return;
    platform::TDialogs &dialogs = *FEnvironment.Dialogs;
    try {
        SaveTempValues();
        const std::optional<std::string> address = dialogs.InputBox("Velto Admin Utility", "Test email", FTestAddress);
        if (!address)
            return;
        FTestAddress = *address;
        FTestEmailId = NextTestEmailId();

        const TEmailSettings &s = FEmailSettings->Settings();
        TTestEmailObject request = NewTestRequest();
        request.Id = FTestEmailId;
        request.Email = *address;
        request.Subject = "Test email";
        request.Content = "This is a test message from Velto ";
        request.SenderAddress = s.Temp_Server_Sender_Address;
        request.SenderDescription = s.Temp_Server_Sender_Description;
        request.SMTPServer = s.Temp_Server_Host;
        request.SMTPPort = s.Temp_Server_Port;
        request.SMTPTLS = s.Temp_Server_UseTLS;
        request.SMTPSSL = s.Temp_Server_UseSSL;
        request.SMTPUsername = s.Temp_Server_Username;
        request.SMTPPassword = s.Temp_Server_Password;
        WriteTestRequest(request, s);
        CheckTestResults();
    } catch (const std::exception &e) {
        dialogs.MessageDlg(e.what(), platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
    }
}

void TEmailForm::CheckTestResults()
{
    if (FTestEmailId == -1) {
        FResult->ShowBegin();
        return;
    }
    const std::optional<TEmailObject> result = FEmailSettings ? ReadTestResult(FTestEmailId, FEmailSettings->Settings())
                                                              : std::nullopt;
    if (!result)
        FResult->ShowInProgress(FTestEmailId);
    else if (result->Status == "SENT")
        FResult->ShowPassed();
    else if (result->Status == "FAIL")
        FResult->ShowFailed(FTestEmailId, result->LastError);
}

} // namespace adminutility
