#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <QTimer>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;
class TCvSpinEdit;

// The text the next login dialog shows in its error panel, such as "Server
// shut down."; taking it clears it. Any thread.
void SetPendingLoginMessage(std::string message);
std::string TakePendingLoginMessage();

// The login dialog: the shared account's login on demand (simple mode) or a
// named user's (legacy mode), over the connection profile chosen in its
// advanced options, where profiles are also made, edited and deleted. A
// successful login leaves the main connection assigned; a failed one leaves
// none. Window thread only; one login attempt at a time.
class TClientLogin : public TVeltoDialog {
public:
    // Heights of the login-details area in the two modes, in pixels.
    static constexpr int SimpleModeHeight = 92;
    static constexpr int LegacyModeHeight = 260;
    // The profile a start without "-ini" uses.
    static constexpr const char *DefaultProfile = "VeltoClient";

    // Reads the shared password from the secrets file: raises EClientSecrets
    // when the file cannot be read.
    explicit TClientLogin(QWidget *owner = nullptr);

    // The folder of the profile files, with a trailing "/".
    static std::string ProfilesFolder();

    // The domain and groups the connection presents to the server's domain
    // check; kept as copies.
    void SetDomain(const std::string &domain, const std::vector<std::string> &groups);
    // The main window's profile name without ".ini"; read back after a login.
    void SetProfileName(std::string name) { FProfileName = std::move(name); }
    const std::string &ProfileName() const { return FProfileName; }

    // Fills the fields; "Keep me logged in" as the settings say.
    void SetupDialog(const std::string &user, const std::string &password);
    // Fills the fields, checks "Keep me logged in" and shows the dialog,
    // which presses Login by itself once it is visible; whether it closed
    // with OK.
    bool RunAutoConnect(const std::string &user, const std::string &password);
    // Does what Login does over the default profile, showing nothing;
    // whether the login succeeded.
    bool TestAutoConnect(const std::string &user, const std::string &password);
    bool IsSimpleModeLogin() const;
    // Logs the user in on a new main connection: false when the server
    // admits the user but its user list lacks it. Every failure releases
    // the main connection; only the user just authenticated becomes the
    // current one.
    bool Connect(const std::string &user, const std::string &password);
    // The Login button: applies the selected profile, logs in and closes
    // with OK, or shows why not and stays open.
    void LoginClick();

    std::string UserName() const;
    std::string Password() const;
    // The error panel's text; empty while hidden.
    std::string ErrorText() const;
    // The selected profile's name; empty when none is selected.
    std::string SelectedProfile() const;
    // The login-details area's height, by mode.
    int LoginDetailsHeight() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildLoginDetails(QWidget *parent);
    void BuildProfileList(QWidget *parent);
    void BuildProfileEditor(QWidget *parent);
    void ApplyMode();
    void FitHeight();
    void ShowError(const std::string &text);
    void SetFields(const std::string &user, const std::string &password);
    void ToggleAdvancedOptions();
    // The profile files' names, "TemplateProfile" left out; selects `wanted`
    // when listed (case-sensitive), else nothing.
    void LoadProfiles(const std::string &wanted);
    void ProfileSelected();
    void ShowProfilePanel(bool editor);
    void NewClick();
    void EditClick();
    void SaveClick();
    void DeleteClick();
    // Applies the selected profile and logs in; the error text, empty after
    // a successful login.
    std::string TryLogin();
    static std::string ProfileFile(const std::string &name);

    // Never shown: the simple mode's password field holds it masked.
    std::string FGlobalPassword;
    std::string FDomainName;
    std::vector<std::string> FDomainGroups;
    std::string FProfileName;
    // Set by RunAutoConnect; the showing presses Login once.
    bool FAuto = false;

    QRadioButton *rbSimpleMode;
    QRadioButton *rbLegacyMode;
    QFrame *pnLoginDetails;
    QFrame *pnLoginFields;
    QLineEdit *edUserName;
    QLineEdit *edPassword;
    QCheckBox *cbKeepLoggedIn;
    QFrame *pnError;
    QLabel *lbError;
    QFrame *pnAdvancedToggle;
    QPushButton *lnkAdvancedOptions;
    QFrame *pnAdvancedOptions;
    QFrame *pnProfileList;
    QComboBox *cbProfiles;
    QPushButton *lnkNew;
    QPushButton *lnkEdit;
    QPushButton *lnkDelete;
    QFrame *pnProfileEditor;
    QLineEdit *edProfileName;
    QLineEdit *edHost;
    TCvSpinEdit *edPort;
    QComboBox *cbEncrypted;
    QCheckBox *cbDisableSiteConn;
    QPushButton *bnSaveProfile;
    QPushButton *bnCancelProfile;
    QPushButton *bnCancel;
    QPushButton *bnLogin;
    // Brings the dialog to the front once, a second after it shows.
    QTimer Timer1;
};
