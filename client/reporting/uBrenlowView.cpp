/*
 * Lays out the request form and turns its input into a report item covering the 90 days before the
 * start of the chosen end date. The constructor adds the controls and then loads the saved form
 * state, and each showing refreshes the system list. FR3300ID carries the chosen system:
 * GetCanRunReport checks it against the picker's list, and SetReportItem writes it into the item.
 */
#include "client/reporting/uBrenlowView.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/reporting/uReportDateEdits.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uCvR3300.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

using namespace kroshare;
using namespace model;

namespace {

// Dates count in days here, so subtracting this value moves back 90 calendar days.
constexpr double OverviewDays = 90.0;

} // namespace

TBrenlowView::TBrenlowView(QWidget *parent) : TReportForm(parent)
{
    QGroupBox *system = AddGroup(QString());
    AddSitePicker(*system, true, false);
    // The cast is unchecked, so the group must keep a grid layout. The row count is read after the
    // picker is added, which puts the end date below it.
    auto *grid = static_cast<QGridLayout *>(system->layout());
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("End Date:"), system), row, 0);
    dtEndDate = NewDateEdit(*system, "dtEndDate", Now());
    grid->addWidget(dtEndDate, row, 1, Qt::AlignLeft);

    QGroupBox *options = AddGroup(QStringLiteral("Options"));
    cbIncludeStringState =
            AddRememberedCheckBox(*options, "cbIncludeStringState", "Include string state changes", false);
    cbIncludeAlarms = AddRememberedCheckBox(*options, "cbIncludeAlarms", "Include system alarms", false);
    AddNoteButton(*options);
    SetTitle("Quarterly Overview Report");
    LoadFormState("Brenlow");
}

// Systems added or renamed while the view was hidden show up when it is
// shown again.
void TBrenlowView::showEvent(QShowEvent *event)
{
    cbSites->RefreshItems();
    TReportForm::showEvent(event);
}

bool TBrenlowView::GetCanRunReport()
{
    // A missing list, an empty one, or an ID that has since left the list all give false.
    if (const TCvR3300s *systems = cbSites->R3300s())
        for (const TCvR3300 *r3300 : systems->Records())
            if (r3300->GetR3300ID() == FR3300ID)
                return true;
    return false;
}

void TBrenlowView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    SaveFormState();
    // Drops the time of day: 31 March 2023 14:30 gives an end of 31 March 00:00 and a start of 31
    // December 2022 00:00.
    const TDateTime end = StartOfTheDay(DateEditValue(*dtEndDate));
    const TDateTime start = end - OverviewDays;
    item.SetR3300ID(FR3300ID);
    TReportParameterText text = ReportHead(start, end, FR3300ID);
    // The alarm option is stored inverted: ticking "Include system alarms" writes "No" to
    // MonitorAlarmsOnly.
    text.Section("Brenlow")
        .Line("MonitorAlarmsOnly", cbIncludeAlarms->isChecked() ? "No" : "Yes")
        .Line("ByString", "Yes")
        .Line("IncludeStringState", cbIncludeStringState->isChecked() ? "Yes" : "No");
    FillItem(item, rtBrenlow, start, end, text.Text(),
             "Overview - " + FSiteName + " - " + DatePeriod(FileNameDate(start), FileNameDate(end)) + " - O");
}
