#pragma once

#include "adminutility/ui/uBaseConfigurationForm.h"

#include <string>

class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace adminutility {

class TTestResultPanel;

// The "Email to SMS" page: the templates by which the e-mail dispatcher turns
// an alarm SMS into an e-mail to a gateway ("sms-number" and "sms-message"
// in any letter case are the placeholders), with a test SMS that the running
// dispatcher sends through the saved SMTP server. The result poll runs from
// a window timer every second (when the environment runs timers); tests call
// it by hand. Window thread only.
class TSMSConfigurationForm : public TBaseConfigurationForm {
public:
    explicit TSMSConfigurationForm(TAdminEnvironment environment, QWidget *parent = nullptr);
    ~TSMSConfigurationForm() override;

    // "INITIALIZE" and "SAVE".
    void Execute(const std::string &command) override;

    // Asks for a number and leaves a request for the dispatcher.
    void TestSMS();
    // Shows the state of the latest request.
    void CheckTestResults();

    int TestSMSId() const { return FTestSMSId; }
    TTestResultPanel &ResultPanel() { return *FResult; }

private:
    std::string FTestNumber;
    std::string FTestMessage;
    int FTestSMSId = -1;

    QLineEdit *FAddress = nullptr;
    QLineEdit *FSubject = nullptr;
    QPlainTextEdit *FMessage = nullptr;
    TTestResultPanel *FResult = nullptr;
    QTimer *FResultTimer = nullptr;
};

} // namespace adminutility
