#include "reportserver/ui/uReportLauncherForm.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "platform/uDialogs.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uServiceWindowStart.h"

#include <QComboBox>
#include <QPushButton>

#include <exception>
#include <memory>

namespace reportserver {

using namespace platform;

TReportLauncherForm::TReportLauncherForm(TReportLauncherOptions options, bool debug, TDialogs &dialogs,
                                         QWidget *parent)
    : TServiceShellWindow({"ReportLauncherForm", "Velto Report Server", {280, 86}}, std::move(options), dialogs,
                          parent)
{
    BuildWindow(debug);
}

void TReportLauncherForm::BuildWindow(bool debug)
{
    setFont(QFont("Arial"));
    AddLabel(*this, QString::fromStdString(ProgramVersion()), "lblVersion", {8, 8, 216, 16});
    AddStartStop(*this, {8, 28});
    QPushButton *addTest = AddButton(*this, "Add Test", "Button1", {8, 57, 75, 25}, [this] { Button1Click(); });
    FReportType = new QComboBox(this);
    FReportType->setObjectName("comboReportType");
    FReportType->setGeometry(89, 57, 135, 25);
    FReportType->addItems({"Site Test Report", "Discharge Report", "Float Report"});
    FReportType->setCurrentIndex(0);
    addTest->setVisible(debug);
    FReportType->setVisible(debug);
}

void TReportLauncherForm::Button1Click()
{
    if (!Launcher())
        return;
    try {
        Launcher()->AddTestReportItem(FReportType->currentIndex());
    } catch (const std::exception &e) {
        KroLog(e.what(), kltError);
        Dialogs().MessageDlg(e.what(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
    }
}

int RunReportLauncherWindow(int argc, char **argv, const TReportServerCommandLine &commandLine)
{
    return RunServiceWindow(argc, argv, {"CvReportServer", "the report server", "Velto Report Server"},
                            [&](TQtDialogs &dialogs) {
                                TReportLauncherOptions options;
                                options.StatsFullSpeed = commandLine.StatsFullSpeed;
                                return std::make_unique<TReportLauncherForm>(std::move(options), commandLine.Debug,
                                                                             dialogs);
                            });
}

} // namespace reportserver
