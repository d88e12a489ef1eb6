#pragma once

#include "adminutility/ui/uBaseConfigurationForm.h"

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace adminutility {

// The "Reporting Service" page: the periodic data e-mails to a remote
// reporting service, their recipients and organisation details, and a
// one-off export of the whole history. One choice drives the dispatcher's
// [Export] section, the server's [FILE EXPORT] switch and the export
// service's automatic export; the backlog is asked for through the trigger
// file export_all.trigger in the base folder, where the export service looks
// for it. The maker's data-service address and web address come from the
// utility's own settings file, [RemoteReporting] "ServiceAddress" and
// "WebAddress". Window thread only.
class TRemoteMonitoringForm : public TBaseConfigurationForm {
public:
    explicit TRemoteMonitoringForm(TAdminEnvironment environment, QWidget *parent = nullptr);
    ~TRemoteMonitoringForm() override;

    // "INITIALIZE": the controls from the models and the trigger file.
    // "SAVE": the controls into the models and the trigger file.
    void Execute(const std::string &command) override;

    void LoadControls();
    void SaveControls();
    // Shows the address field while "Other" is ticked and sizes the group.
    void ToggleOtherService();

    // The base folder's export_all.trigger.
    static std::string GetExportFilename();
    static bool CheckExportFile();
    // With `write`, (re)writes the trigger holding "All"; without, deletes it.
    // Raises EUnableToWrite when the file cannot be written or deleted.
    static void ToggleExportFile(bool write);

    // Opens the maker's web address with the desktop.
    void LabelWebAddressClick();

    const std::string &ServiceAddress() const { return FServiceAddress; }
    const std::string &WebAddress() const { return FWebAddress; }

private:
    void BuildLayout();

    std::string FServiceAddress;
    std::string FWebAddress;

    QLabel *FLabelWebAddress = nullptr;
    QGroupBox *FGroupExports = nullptr;
    QWidget *FPanelExports = nullptr;
    QCheckBox *FCheckBoxServiceCorvane = nullptr;
    QCheckBox *FCheckBoxServiceOther = nullptr;
    QWidget *FPanelOther = nullptr;
    QLineEdit *FEditOtherEmail = nullptr;
    QSpinBox *FEditFileSize = nullptr;
    QLineEdit *FEditCompany = nullptr;
    QLineEdit *FEditFacility = nullptr;
    QLineEdit *FEditCity = nullptr;
    QLineEdit *FEditCountryCode = nullptr;
    QCheckBox *FCheckBoxExportHistory = nullptr;
};

} // namespace adminutility
