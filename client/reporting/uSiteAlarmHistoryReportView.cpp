#include "client/reporting/uSiteAlarmHistoryReportView.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uCvR3300.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace model;

namespace {

constexpr int MonitorTypeR3300 = 1;
constexpr int MonitorTypeR3302 = 2;

} // namespace

TSiteAlarmHistoryReportView::TSiteAlarmHistoryReportView(QWidget *parent) : TReportForm(parent)
{
    QGroupBox *system = AddGroup(QString());
    AddSitePicker(*system, true, false);
    auto *grid = static_cast<QGridLayout *>(system->layout());
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Event Time"), system), row, 0, Qt::AlignTop);
    auto *times = new QWidget(system);
    auto *column = new QVBoxLayout(times);
    column->setContentsMargins(0, 0, 0, 0);
    rbReceivedTime = new QRadioButton(QStringLiteral("Velto Received Time"), times);
    rbReceivedTime->setObjectName(QStringLiteral("rbReceivedTime"));
    rbMonitorTime = new QRadioButton(QStringLiteral("Monitor Time (Local Timezone)"), times);
    rbMonitorTime->setObjectName(QStringLiteral("rbMonitorTime"));
    rbUTC = new QRadioButton(QStringLiteral("UTC"), times);
    rbUTC->setObjectName(QStringLiteral("rbUTC"));
    // Not exclusive by Qt's rule: all three may be cleared.
    auto *group = new QButtonGroup(this);
    group->setExclusive(false);
    for (QRadioButton *button : {rbReceivedTime, rbMonitorTime, rbUTC}) {
        column->addWidget(button);
        group->addButton(button);
    }
    connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *button, bool on) {
        if (!on)
            return;
        for (QRadioButton *other : {rbReceivedTime, rbMonitorTime, rbUTC})
            if (other != button)
                other->setChecked(false);
    });
    rbReceivedTime->setChecked(true);
    grid->addWidget(times, row, 1, Qt::AlignLeft);
    dsRange = AddDateRange(*system);
    dsRange->Initialize(0);

    QGroupBox *option = AddGroup(QStringLiteral("Option"));
    cbFilterStringState = AddRememberedCheckBox(*option, "cbFilterStringState", "Filter out String State changes:", true);
    AddNoteButton(*option);
    SetTitle("System Alarm History Report");
}

void TSiteAlarmHistoryReportView::SiteSelected(int id)
{
    TReportForm::SiteSelected(id);
    SetEventTimes();
}

void TSiteAlarmHistoryReportView::SiteSearched(int id)
{
    TReportForm::SiteSearched(id);
    SetEventTimes();
}

void TSiteAlarmHistoryReportView::SetEventTimes()
{
    for (QRadioButton *button : {rbReceivedTime, rbMonitorTime, rbUTC}) {
        button->hide();
        button->setChecked(false);
    }
    const int monitorType = TCvR3300GuiMgr::Singleton().GetMonitorType(FR3300ID);
    if (monitorType != MonitorTypeR3300 && monitorType != MonitorTypeR3302)
        return;
    rbMonitorTime->show();
    rbReceivedTime->show();
    if (monitorType == MonitorTypeR3302)
        rbUTC->show();
    rbMonitorTime->setChecked(true);
}

int TSiteAlarmHistoryReportView::TimestampColumn() const
{
    if (rbUTC->isChecked())
        return 2;
    if (rbReceivedTime->isChecked())
        return 0;
    return 1;
}

bool TSiteAlarmHistoryReportView::GetCanRunReport()
{
    if (const TCvR3300s *systems = cbSites->R3300s())
        for (const TCvR3300 *r3300 : systems->Records())
            if (r3300->GetR3300ID() == FR3300ID)
                return true;
    return false;
}

void TSiteAlarmHistoryReportView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    const TDateTime start = dsRange->FromDate();
    const TDateTime end = dsRange->ToDate();
    TReportParameterText text = ReportHead(start, end, FR3300ID);
    text.Section("Pellinor")
        .Line("IncludeStringState", cbFilterStringState->isChecked() ? "No" : "Yes")
        .Line("TimestampColumn", TimestampColumn());
    FillItem(item, rtPellinor, start, end, text.Text(),
             "System Alarm History - " + FSiteName + " - " + DatePeriod(FileNameDate(start), FileNameDate(end)) + " - SA");
}
