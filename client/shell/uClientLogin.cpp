#include "client/shell/uClientLogin.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvSpinEdit.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uClientSecrets.h"
#include "client/shell/uWaitCursor.h"
#include "model/settings/uCvSetupFile.h"
#include "platform/uAtomicFile.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uCvTransport.h"
#include "qtplatform/uButtonText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <utility>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace fs = std::filesystem;

namespace {

constexpr int DialogWidth = 400;
// The body's margins above and below its panels, together.
constexpr int BodyMargins = 16;
constexpr int AdvancedToggleHeight = 28;
constexpr int ErrorPanelHeight = 48;
constexpr int ProfileListHeight = 64;
constexpr int ProfileEditorHeight = 150;
// The advanced options' top border and the space around their panel.
constexpr int AdvancedBorderWidth = 1;
constexpr int AdvancedSpacing = 40;
constexpr auto Timer1Interval = std::chrono::milliseconds(1000);

constexpr const char *TemplateProfile = "TemplateProfile";
constexpr const char *NewProfileName = "New Profile ";
constexpr const char *NewProfileHost = "127.0.0.1";
constexpr int NewProfilePort = 14000;
const QString Enabled = QStringLiteral("Enabled");
const QString Disabled = QStringLiteral("Disabled");
const QString ShowAdvanced = QStringLiteral("Show Advanced Options");
const QString HideAdvanced = QStringLiteral("Hide Advanced Options");
constexpr const char *WrongUserOrPassword = "Wrong user name or password";
const QColor LinkColour(0x00, 0x55, 0xaa);

struct TPendingLoginMessage {
    std::mutex Lock;  // guards Text
    std::string Text;
};

TPendingLoginMessage &PendingLoginMessage()
{
    static TPendingLoginMessage pending;
    return pending;
}

// The port field: digits and backspace only, 1 to 65535.
class TPortEdit final : public TCvSpinEdit {
public:
    explicit TPortEdit(QWidget *parent) : TCvSpinEdit(parent)
    {
        SetMinValue(1);
        SetMaxValue(65535);
        SetMaxLength(5);
    }

protected:
    bool IsValidChar(QChar key, const QString &text) const override
    {
        return key == QChar('\b') || (key >= QChar('0') && key <= QChar('9') && TCvSpinEdit::IsValidChar(key, text));
    }
};


// What a failed login shows: a refused login names the server's refusal,
// a server out of reach the network's reason.
std::string LoginFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ECvHandshakeRefused &e) {
        return std::string("Login failed: ") + e.what();
    } catch (const ECvLoginRefused &e) {
        return std::string("Login failed: ") + e.what();
    } catch (const ECvNetworkError &e) {
        return std::string("Cannot connect to the Velto server: ") + e.what();
    } catch (const ERPCConnectFailure &e) {
        return std::string("Cannot connect to the Velto server: ") + e.what();
    } catch (const std::exception &e) {
        return std::string("Login failed: ") + e.what();
    }
}

// A padlock: the title picture.
QPixmap LoginPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 32.0;
    painter.setPen(QPen(QColor(90, 96, 104), 3 * unit));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(9 * unit, 3 * unit, 14 * unit, 16 * unit), 0, 180 * 16);
    painter.drawLine(QPointF(9 * unit, 11 * unit), QPointF(9 * unit, 15 * unit));
    painter.drawLine(QPointF(23 * unit, 11 * unit), QPointF(23 * unit, 15 * unit));
    painter.setPen(QPen(QColor(120, 80, 10), unit));
    painter.setBrush(QColor(226, 170, 40));
    painter.drawRoundedRect(QRectF(5 * unit, 14 * unit, 22 * unit, 16 * unit), 2 * unit, 2 * unit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 50, 10));
    painter.drawEllipse(QPointF(16 * unit, 20 * unit), 2.5 * unit, 2.5 * unit);
    painter.drawRect(QRectF(15 * unit, 21 * unit, 2 * unit, 5 * unit));
    return picture;
}

// A link is as wide as its text, not as a push button.
void FitLink(QPushButton &link)
{
    const int margin = link.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &link);
    link.setFixedWidth(link.fontMetrics().horizontalAdvance(link.text()) + 2 * margin + 4);
}

QPushButton *Link(const QString &text, const char *name, QWidget *parent)
{
    auto *link = new QPushButton(text, parent);
    link->setObjectName(QString::fromLatin1(name));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFocusPolicy(Qt::TabFocus);
    // Link blue on the white body, underlined; grey while disabled.
    QPalette colours = link->palette();
    colours.setColor(QPalette::Button, Qt::white);
    colours.setColor(QPalette::Active, QPalette::ButtonText, LinkColour);
    colours.setColor(QPalette::Inactive, QPalette::ButtonText, LinkColour);
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, DisabledButtonTextColour);
    link->setPalette(colours);
    QFont underlined = link->font();
    underlined.setUnderline(true);
    link->setFont(underlined);
    FitLink(*link);
    return link;
}

QFrame *Panel(const char *name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

} // namespace

void SetPendingLoginMessage(std::string message)
{
    TPendingLoginMessage &pending = PendingLoginMessage();
    const std::lock_guard guard(pending.Lock);
    pending.Text = std::move(message);
}

std::string TakePendingLoginMessage()
{
    TPendingLoginMessage &pending = PendingLoginMessage();
    const std::lock_guard guard(pending.Lock);
    return std::exchange(pending.Text, {});
}

TClientLogin::TClientLogin(QWidget *owner) : TVeltoDialog(owner), FGlobalPassword(LoadClientSecrets().GlobalPassword)
{
    setObjectName(QStringLiteral("ClientLogin"));
    setWindowTitle(QStringLiteral("Velto Login..."));
    ShowTitleBar(QStringLiteral("Login"), LoginPicture(32));

    auto *body = new QVBoxLayout(pnBody);
    const int frame = pnBody->frameWidth();
    body->setContentsMargins(16, BodyMargins / 2 - frame, 16, BodyMargins / 2 - frame);
    body->setSpacing(0);

    pnLoginDetails = Panel("pnLoginDetails", pnBody);
    BuildLoginDetails(pnLoginDetails);
    body->addWidget(pnLoginDetails);

    pnError = Panel("pnError", pnBody);
    pnError->setFixedHeight(ErrorPanelHeight);
    auto *errorLayout = new QVBoxLayout(pnError);
    errorLayout->setContentsMargins(0, 2, 0, 2);
    lbError = new QLabel(pnError);
    lbError->setObjectName(QStringLiteral("lbError"));
    lbError->setWordWrap(true);
    lbError->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbError->setStyleSheet(QStringLiteral("color: #c00000;"));
    errorLayout->addWidget(lbError);
    body->addWidget(pnError);

    pnAdvancedToggle = Panel("pnAdvancedToggle", pnBody);
    pnAdvancedToggle->setFixedHeight(AdvancedToggleHeight);
    auto *toggleLayout = new QHBoxLayout(pnAdvancedToggle);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    lnkAdvancedOptions = Link(ShowAdvanced, "lnkAdvancedOptions", pnAdvancedToggle);
    toggleLayout->addWidget(lnkAdvancedOptions);
    toggleLayout->addStretch(1);
    body->addWidget(pnAdvancedToggle);
    connect(lnkAdvancedOptions, &QPushButton::clicked, this, [this] { ToggleAdvancedOptions(); });

    pnAdvancedOptions = Panel("pnAdvancedOptions", pnBody);
    auto *advancedLayout = new QVBoxLayout(pnAdvancedOptions);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    advancedLayout->setSpacing(0);
    auto *border = new QFrame(pnAdvancedOptions);
    border->setFrameShape(QFrame::HLine);
    border->setFrameShadow(QFrame::Plain);
    border->setFixedHeight(AdvancedBorderWidth);
    border->setStyleSheet(QStringLiteral("color: #b0b0b0;"));
    advancedLayout->addWidget(border);
    advancedLayout->addSpacing(AdvancedSpacing / 2);
    pnProfileList = Panel("pnProfileList", pnAdvancedOptions);
    pnProfileList->setFixedHeight(ProfileListHeight);
    BuildProfileList(pnProfileList);
    advancedLayout->addWidget(pnProfileList);
    pnProfileEditor = Panel("pnProfileEditor", pnAdvancedOptions);
    pnProfileEditor->setFixedHeight(ProfileEditorHeight);
    BuildProfileEditor(pnProfileEditor);
    advancedLayout->addWidget(pnProfileEditor);
    advancedLayout->addSpacing(AdvancedSpacing / 2);
    body->addWidget(pnAdvancedOptions);
    body->addStretch(1);

    bnCancel = new QPushButton(QStringLiteral("Cancel"), pnCommands);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnLogin = new QPushButton(QStringLiteral("Login"), pnCommands);
    bnLogin->setObjectName(QStringLiteral("bnLogin"));
    bnLogin->setDefault(true);
    FCommandsLayout->addWidget(bnCancel);
    FCommandsLayout->addWidget(bnLogin);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnLogin, &QPushButton::clicked, this, [this] { LoginClick(); });

    Timer1.setSingleShot(true);
    Timer1.setInterval(Timer1Interval);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        raise();
        activateWindow();
    });

    setFixedWidth(DialogWidth);
    edUserName->clear();
    edPassword->clear();
    cbProfiles->clear();
    pnError->hide();
    ShowProfilePanel(false);
    pnAdvancedOptions->hide();
    ApplyMode();
    if (const std::string pending = TakePendingLoginMessage(); !pending.empty())
        ShowError(pending);
}

void TClientLogin::BuildLoginDetails(QWidget *parent)
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    rbSimpleMode = new QRadioButton(QStringLiteral("Simple Mode"), parent);
    rbSimpleMode->setObjectName(QStringLiteral("rbSimpleMode"));
    rbLegacyMode = new QRadioButton(QStringLiteral("Legacy Mode"), parent);
    rbLegacyMode->setObjectName(QStringLiteral("rbLegacyMode"));
    rbSimpleMode->setChecked(true);
    layout->addWidget(rbSimpleMode);
    layout->addWidget(rbLegacyMode);
    layout->addStretch(1);
    connect(rbSimpleMode, &QRadioButton::toggled, this, [this] { ApplyMode(); });

    pnLoginFields = Panel("pnLoginFields", parent);
    auto *fields = new QGridLayout(pnLoginFields);
    fields->setContentsMargins(0, 14, 0, 0);
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(10);
    edUserName = new QLineEdit(pnLoginFields);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edPassword = new QLineEdit(pnLoginFields);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    cbKeepLoggedIn = new QCheckBox(QStringLiteral("Keep me logged in"), pnLoginFields);
    cbKeepLoggedIn->setObjectName(QStringLiteral("cbKeepLoggedIn"));
    fields->addWidget(new QLabel(QStringLiteral("Username:"), pnLoginFields), 0, 0);
    fields->addWidget(edUserName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Password:"), pnLoginFields), 1, 0);
    fields->addWidget(edPassword, 1, 1);
    fields->addWidget(cbKeepLoggedIn, 2, 1);
    fields->setColumnStretch(1, 1);
    layout->addWidget(pnLoginFields);
    layout->addStretch(2);
}

void TClientLogin::BuildProfileList(QWidget *parent)
{
    auto *layout = new QGridLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(8);
    cbProfiles = new QComboBox(parent);
    cbProfiles->setObjectName(QStringLiteral("cbProfiles"));
    layout->addWidget(new QLabel(QStringLiteral("Profile:"), parent), 0, 0);
    layout->addWidget(cbProfiles, 0, 1);
    auto *links = new QHBoxLayout;
    links->setSpacing(12);
    lnkNew = Link(QStringLiteral("New"), "lnkNew", parent);
    lnkEdit = Link(QStringLiteral("Edit"), "lnkEdit", parent);
    lnkDelete = Link(QStringLiteral("Delete"), "lnkDelete", parent);
    links->addWidget(lnkNew);
    links->addWidget(lnkEdit);
    links->addWidget(lnkDelete);
    links->addStretch(1);
    layout->addLayout(links, 1, 1);
    layout->setColumnStretch(1, 1);
    connect(cbProfiles, &QComboBox::currentIndexChanged, this, [this] {
        cbKeepLoggedIn->setVisible(SameText(SelectedProfile(), DefaultProfile));
    });
    // Only the operator's choice clears the check box, not the listing.
    connect(cbProfiles, &QComboBox::activated, this, [this] { ProfileSelected(); });
    connect(lnkNew, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(lnkEdit, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(lnkDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
}

void TClientLogin::BuildProfileEditor(QWidget *parent)
{
    auto *layout = new QGridLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(6);
    edProfileName = new QLineEdit(parent);
    edProfileName->setObjectName(QStringLiteral("edProfileName"));
    edHost = new QLineEdit(parent);
    edHost->setObjectName(QStringLiteral("edHost"));
    edPort = new TPortEdit(parent);
    edPort->setObjectName(QStringLiteral("edPort"));
    cbEncrypted = new QComboBox(parent);
    cbEncrypted->setObjectName(QStringLiteral("cbEncrypted"));
    cbEncrypted->addItems({Enabled, Disabled});
    cbDisableSiteConn = new QCheckBox(QStringLiteral("Disable all System connections when closing"), parent);
    cbDisableSiteConn->setObjectName(QStringLiteral("cbDisableSiteConn"));
    cbDisableSiteConn->hide();
    const auto row = [&](int line, const char *caption, QWidget *field) {
        layout->addWidget(new QLabel(QString::fromLatin1(caption), parent), line, 0);
        layout->addWidget(field, line, 1);
    };
    row(0, "Profile Name:", edProfileName);
    row(1, "Host:", edHost);
    row(2, "Port:", edPort);
    row(3, "Encrypted:", cbEncrypted);
    layout->addWidget(cbDisableSiteConn, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bnSaveProfile = new QPushButton(QStringLiteral("Save"), parent);
    bnSaveProfile->setObjectName(QStringLiteral("bnSaveProfile"));
    bnCancelProfile = new QPushButton(QStringLiteral("Cancel"), parent);
    bnCancelProfile->setObjectName(QStringLiteral("bnCancelProfile"));
    buttons->addWidget(bnSaveProfile);
    buttons->addWidget(bnCancelProfile);
    layout->addLayout(buttons, 5, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    connect(bnSaveProfile, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(bnCancelProfile, &QPushButton::clicked, this, [this] { ShowProfilePanel(false); });
}

std::string TClientLogin::ProfilesFolder()
{
    return GetFolder(TFolderType::PrivateAppDataRoaming) + "/Corvane/Velto/Profiles/";
}

std::string TClientLogin::ProfileFile(const std::string &name)
{
    return ProfilesFolder() + name + ".ini";
}

void TClientLogin::SetDomain(const std::string &domain, const std::vector<std::string> &groups)
{
    FDomainName = domain;
    FDomainGroups = groups;
}

void TClientLogin::SetFields(const std::string &user, const std::string &password)
{
    edUserName->setText(QString::fromStdString(user));
    edPassword->setText(QString::fromStdString(password));
}

void TClientLogin::SetupDialog(const std::string &user, const std::string &password)
{
    SetFields(user, password);
    cbKeepLoggedIn->setChecked(VeltoClientIniConsts().KeepLoggedIn);
}

bool TClientLogin::RunAutoConnect(const std::string &user, const std::string &password)
{
    SetFields(user, password);
    cbKeepLoggedIn->setChecked(true);
    FAuto = true;
    return exec() == QDialog::Accepted;
}

bool TClientLogin::TestAutoConnect(const std::string &user, const std::string &password)
{
    SetFields(user, password);
    cbKeepLoggedIn->setChecked(true);
    LoadProfiles(DefaultProfile);
    return TryLogin().empty();
}

bool TClientLogin::IsSimpleModeLogin() const
{
    return rbSimpleMode->isChecked();
}

std::string TClientLogin::UserName() const
{
    return edUserName->text().toStdString();
}

std::string TClientLogin::Password() const
{
    return edPassword->text().toStdString();
}

std::string TClientLogin::ErrorText() const
{
    return pnError->isHidden() ? std::string() : lbError->text().toStdString();
}

std::string TClientLogin::SelectedProfile() const
{
    return cbProfiles->currentIndex() < 0 ? std::string() : cbProfiles->currentText().toStdString();
}

int TClientLogin::LoginDetailsHeight() const
{
    return IsSimpleModeLogin() ? SimpleModeHeight : LegacyModeHeight;
}

void TClientLogin::showEvent(QShowEvent *event)
{
    LoadProfiles(DefaultProfile);
    TVeltoDialog::showEvent(event);
    Timer1.start();
    if (FAuto) {
        FAuto = false;
        // Pressed once the dialog is on the screen, as a click would be.
        QMetaObject::invokeMethod(this, [this] { LoginClick(); }, Qt::QueuedConnection);
    }
}

void TClientLogin::ApplyMode()
{
    const bool simple = IsSimpleModeLogin();
    pnLoginFields->setVisible(!simple);
    pnLoginDetails->setFixedHeight(LoginDetailsHeight());
    if (simple)
        SetFields("GLOBAL", FGlobalPassword);
    else
        SetFields({}, {});
    FitHeight();
}

void TClientLogin::FitHeight()
{
    int height = LoginDetailsHeight() + AdvancedToggleHeight + pnCommands->maximumHeight() + BodyMargins;
    if (!pnError->isHidden())
        height += ErrorPanelHeight;
    if (!pnAdvancedOptions->isHidden()) {
        const QFrame *panel = pnProfileEditor->isHidden() ? pnProfileList : pnProfileEditor;
        const int advanced = panel->maximumHeight() + AdvancedBorderWidth + AdvancedSpacing;
        pnAdvancedOptions->setFixedHeight(advanced);
        height += advanced;
    }
    // The title bar sits above the client area the sum describes.
    setFixedHeight(height + (pnTitle->isHidden() ? 0 : pnTitle->maximumHeight()));
}

void TClientLogin::ShowError(const std::string &text)
{
    lbError->setText(QString::fromStdString(text));
    pnError->show();
    FitHeight();
}

void TClientLogin::ToggleAdvancedOptions()
{
    const bool show = pnAdvancedOptions->isHidden();
    pnAdvancedOptions->setVisible(show);
    lnkAdvancedOptions->setText(show ? HideAdvanced : ShowAdvanced);
    FitLink(*lnkAdvancedOptions);
    FitHeight();
}

void TClientLogin::LoadProfiles(const std::string &wanted)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(ProfilesFolder(), error), end; !error && it != end; it.increment(error)) {
        const fs::path &path = it->path();
        if (!it->is_regular_file(error) || !SameText(path.extension().string(), ".ini"))
            continue;
        const std::string name = path.stem().string();
        if (!SameText(name, TemplateProfile))
            names.push_back(name);
    }
    cbProfiles->blockSignals(true);
    cbProfiles->clear();
    for (const std::string &name : names)
        cbProfiles->addItem(QString::fromStdString(name));
    cbProfiles->setCurrentIndex(
        cbProfiles->findText(QString::fromStdString(wanted), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    cbProfiles->blockSignals(false);
    cbKeepLoggedIn->setVisible(SameText(SelectedProfile(), DefaultProfile));
}

void TClientLogin::ProfileSelected()
{
    cbKeepLoggedIn->setVisible(SameText(SelectedProfile(), DefaultProfile));
    cbKeepLoggedIn->setChecked(false);
}

void TClientLogin::ShowProfilePanel(bool editor)
{
    pnProfileList->setVisible(!editor);
    pnProfileEditor->setVisible(editor);
    FitHeight();
}

void TClientLogin::NewClick()
{
    int number = 1;
    while (fs::exists(ProfileFile(NewProfileName + std::to_string(number))))
        ++number;
    edProfileName->setText(QString::fromStdString(NewProfileName + std::to_string(number)));
    edProfileName->setReadOnly(false);
    edHost->setText(QString::fromLatin1(NewProfileHost));
    edPort->SetValue(NewProfilePort);
    cbEncrypted->setCurrentText(Enabled);
    cbKeepLoggedIn->setChecked(false);
    cbDisableSiteConn->setChecked(false);
    LoadProfiles(SelectedProfile());
    ShowProfilePanel(true);
}

void TClientLogin::EditClick()
{
    const std::string name = SelectedProfile();
    if (name.empty() || !fs::exists(ProfileFile(name)))
        return;
    const TIniFile ini(ProfileFile(name));
    edProfileName->setText(QString::fromStdString(name));
    edProfileName->setReadOnly(true);
    edHost->setText(QString::fromStdString(ini.ReadString("SERVER", "SERVER_HOST", NewProfileHost)));
    edPort->SetValue(ini.ReadInteger("SERVER", "SERVER_PORT", NewProfilePort));
    cbEncrypted->setCurrentText(ini.ReadBool("SERVER", "SERVER_ENCRYPTED", true) ? Enabled : Disabled);
    cbKeepLoggedIn->setChecked(ini.ReadBool("GENERAL_SETTINGS", "KEEP_LOGGED_IN", false));
    cbDisableSiteConn->setChecked(ini.ReadBool("GENERAL_SETTINGS", "DISABLE_SITE_CONN", false));
    ShowProfilePanel(true);
}

void TClientLogin::SaveClick()
{
    const std::string name = edProfileName->text().trimmed().toStdString();
    // The name becomes a file name in the profiles folder, never a path.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        ShowError("The profile name must not be empty nor contain \"/\".");
        return;
    }
    const std::string file = ProfileFile(name);
    try {
        if (!fs::exists(file)) {
            std::string content;
            if (std::ifstream template_(ProfileFile(TemplateProfile), std::ios::binary); template_)
                content.assign(std::istreambuf_iterator<char>(template_), {});
            // Owner-only from the start: a profile may come to hold credentials.
            platform::CreateFileAtomic(file, content);
        }
        TIniFile ini(file);
        ini.WriteString("SERVER", "SERVER_HOST", edHost->text().trimmed().toStdString());
        ini.WriteInteger("SERVER", "SERVER_PORT", edPort->CheckValue(edPort->Value()));
        ini.WriteBool("SERVER", "SERVER_ENCRYPTED", cbEncrypted->currentText() == Enabled);
        ini.WriteBool("GENERAL_SETTINGS", "DISABLE_SITE_CONN", cbDisableSiteConn->isChecked());
    } catch (const std::exception &e) {
        ShowError(e.what());
        return;
    }
    LoadProfiles(name);
    ShowProfilePanel(false);
}

void TClientLogin::DeleteClick()
{
    const std::string name = SelectedProfile();
    if (name.empty())
        return;
    const auto dialogs = ClientDialogs();
    const std::string question = "Are you sure you want to delete the profile\" " + name + "\" ?";
    if (!dialogs || dialogs->MessageDlg(question, platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::OkCancel) !=
                        platform::TModalResult::Ok) {
        LoadProfiles(name);
        return;
    }
    LoadProfiles(DefaultProfile);
    std::error_code error;
    if (fs::remove(ProfileFile(name), error))
        LoadProfiles({});
}

bool TClientLogin::Connect(const std::string &user, const std::string &password)
{
    try {
        TCvRemoteProcOptions options = ClientLoginOptions(VeltoClientIniConsts(), user, password);
        options.DomainName = FDomainName;
        options.DomainGroups = FDomainGroups;
        // Always a new login: a connection left from an earlier attempt
        // proves nothing about these credentials.
        ConnectMainRPCClient(std::move(options));
        TClientUserMgr &users = TClientUserMgr::Singleton();
        users.CheckLoaded();
        for (const TCvUser *record : users.GetUsers().Records()) {
            if (SameText(record->GetUserName(), user)) {
                TClientUserMgr::SetCurrentUserID(record->GetUserID());
                TVeltoClientIniConsts settings = VeltoClientIniConsts();
                settings.CurrentUserName = user;
                settings.CurrentPassword = password;
                SetVeltoClientIniConsts(std::move(settings));
                return true;
            }
        }
    } catch (...) {
        DisconnectRPC();
        throw;
    }
    DisconnectRPC();
    return false;
}

std::string TClientLogin::TryLogin()
{
    const TWaitCursor wait;
    try {
        const std::string profile = SelectedProfile();
        if (!profile.empty()) {
            SetSetupFileName(ProfileFile(profile));
            LoadVeltoClientIniConsts(LoadClientSecrets().ProfileKey);
        }
        TVeltoClientIniConsts settings = VeltoClientIniConsts();
        settings.KeepLoggedIn = SameText(profile, DefaultProfile) && cbKeepLoggedIn->isChecked();
        SetVeltoClientIniConsts(std::move(settings));
        lbError->clear();
        if (!Connect(UserName(), Password()))
            throw Exception(WrongUserOrPassword);
    } catch (const std::exception &) {
        return LoginFailureText(std::current_exception());
    }
    return {};
}

void TClientLogin::LoginClick()
{
    if (const std::string failure = TryLogin(); !failure.empty()) {
        ShowError(failure);
        return;
    }
    accept();
}
