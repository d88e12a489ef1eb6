#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TClientReportInfo;
class TReportForm;

// The new-report wizard: a selection page with one button per report type
// the server offers, and the request view of the chosen type, which fills a
// report item that the wizard saves on the server as requested and records
// in the report list. The views live as long as the wizard, so "Back" and
// the same type again find the operator's choices.
//
// Window thread only. The report list handed to SetReportsStatus must
// outlive the wizard.
class TfrmNewReport : public TVeltoDialog {
public:
    explicit TfrmNewReport(QWidget *owner = nullptr);
    ~TfrmNewReport() override;

    // The offered report types; shows exactly their buttons.
    void SetReportTypes(const std::vector<int> &types);
    void SetReportsStatus(TClientReportInfo *reportsStatus) { FReportsStatus = reportsStatus; }

    // The request view of the type, when one is registered.
    TReportForm *View(int reportType) const;
    TReportForm *CurrentView() const { return FReportForm; }
    // The action that opens the type's view.
    QAction *ReportAction(int reportType) const;
    // The type's selection button; none for type 0.
    QToolButton *ReportButton(int reportType) const;
    int LastRequestedID() const { return FLastRequestedID; }

    // Runs the action updates: the view's state decides "Generate the
    // Report" and the page decides "Back". A timer also runs them.
    void UpdateCommands();

    QStackedWidget *pcPages;
    QWidget *tsSelection;
    QGroupBox *gbReportType;
    QGroupBox *gbDescription;
    QLabel *lbDescription;
    QCheckBox *cbKeepOpen;
    QPushButton *bnBack;
    QPushButton *bnGenerate;
    QPushButton *bnClose;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowSelectionPage();
    void ShowReportView(int reportType);
    void GenerateReport();
    void SetWizardTitle(const std::string &title);

    std::vector<int> FReportTypes;
    std::map<int, std::unique_ptr<TReportForm>> FViews;
    std::array<QAction *, 11> FActions{};
    std::array<QToolButton *, 11> FButtons{};
    // Not owned; may stay unset, as in a test of the selection page.
    TClientReportInfo *FReportsStatus = nullptr;
    TReportForm *FReportForm = nullptr;
    int FLastRequestedID = 0;
    QTimer FUpdateTimer;
};
