#pragma once

#include "adminutility/ui/uBaseConfigurationForm.h"

#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace adminutility {

class TTestResultPanel;

// The "Email Settings" page: the e-mail dispatcher's SMTP server, its
// security, the account (kept in the credentials store, slots 4 to 6) and
// the sender, with a test e-mail that the running dispatcher sends with the
// values on the page, saved or not. The result poll runs from a window timer
// every second (when the environment runs timers); tests call it by hand.
// Window thread only.
class TEmailForm : public TBaseConfigurationForm {
public:
    explicit TEmailForm(TAdminEnvironment environment, QWidget *parent = nullptr);
    ~TEmailForm() override;

    // "INITIALIZE", "SAVE" and "PRE_SAVE".
    void Execute(const std::string &command) override;

    void LoadControls();
    // The account from a settings file that still holds one, else from the
    // credentials store.
    void LoadSecurity();
    // Follows the authentication choice into the model and the layout.
    void ToggleAuthentication();
    void SaveControls();
    // The account into the credentials store, out of the model.
    void SaveSecurity();
    // The page's values into the model's untested fields.
    void SaveTempValues();
    // Asks for a recipient and leaves a request for the dispatcher.
    void TestEmailDispatcher();
    // Shows the state of the latest request.
    void CheckTestResults();

    int TestEmailId() const { return FTestEmailId; }
    TTestResultPanel &ResultPanel() { return *FResult; }

private:
    bool UserAuthentication() const;
    void SetSecurity(bool ssl, bool tls);

    int FTestEmailId = -1;
    std::string FTestAddress;

    QLineEdit *FHost = nullptr;
    QSpinBox *FPort = nullptr;
    QComboBox *FSecurity = nullptr;
    QGroupBox *FAuthentication = nullptr;
    QRadioButton *FNoAuthentication = nullptr;
    QRadioButton *FUserAuthentication = nullptr;
    QWidget *FCredentials = nullptr;
    QLineEdit *FUsername = nullptr;
    QLineEdit *FPassword = nullptr;
    QLineEdit *FSenderAddress = nullptr;
    QLineEdit *FSenderDescription = nullptr;
    TTestResultPanel *FResult = nullptr;
    QTimer *FResultTimer = nullptr;
};

} // namespace adminutility
