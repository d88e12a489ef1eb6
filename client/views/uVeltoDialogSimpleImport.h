#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <string>

namespace importexport {
class TSiteConfigurationDetails;
} // namespace importexport

class QLabel;
class QPushButton;

// "Import": the operator's import of one file into the system its site
// configuration names. Choosing a file reads that configuration as the
// import service will (the client's import zip password opens zips), shows
// the file, its entry count and its system name, and says whether the data
// can go into a new system or into the one disabled system of that name and
// layout; "Import" saves the job and uploads the file through the client's
// import manager.
//
// Window thread only; the import manager and the controller cache must
// outlive it.
class TVeltoDialogSimpleImport : public TVeltoDialog {
public:
    explicit TVeltoDialogSimpleImport(QWidget *owner = nullptr);
    ~TVeltoDialogSimpleImport() override;

    // The system the data goes into, -1 for a new one.
    int TargetMonitorId() const { return FTargetMonitorId; }

    QLabel *lbFilenameValue;
    QLabel *lbFileCountValue;
    QLabel *lbSystemNameValue;
    QLabel *lbMessageValue;
    QPushButton *ButtonSelectFile;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void BuildControls();
    void ResetDisplay();
    void ButtonSelectFileClick();
    // Reads the file and judges its target; raises what reading raises.
    void CheckFile(const std::string &file);
    void ShowMessage(const std::string &text, bool importEnabled);
    void btnOkClick();

    int FTargetMonitorId = -1;
    std::string FFileName;
};
