/*
 * Builds the request form for one system's discharge activity and turns its controls into a report
 * item. The constructor creates the controls and then loads their remembered state; SetReportItem
 * saves that state and writes the [Report] and [Quessary] parameter sections. The base form
 * supplies the chosen system, the note and the formatting boxes.
 */
#include "client/reporting/uQuessaryView.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "model/jobs/uReportItem.h"

#include <QCheckBox>
#include <QGroupBox>

using namespace model;

TQuessaryView::TQuessaryView(QWidget *parent) : TReportForm(parent)
{
    QGroupBox *system = AddGroup(QString());
    AddSitePicker(*system, true, false);
    dsRange = AddDateRange(*system);
    dsRange->Initialize(0);
    QGroupBox *options = AddGroup(QStringLiteral("Options"));
    cbIgnoreShort = AddRememberedCheckBox(*options, "cbIgnoreShort", "Ignore Short Discharges", false);
    AddNoteButton(*options);
    AddFormatting(*AddGroup(QStringLiteral("Formatting")));
    SetTitle("System Discharge Activity Report");
    cbSites->RefreshItems();
    // Comes after every control is built, so that the load can reach them all.
    LoadFormState("Quessary");
}

// The item's controller stays unset: the parameters name the system.
void TQuessaryView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    SaveFormState();
    const TDateTime start = dsRange->FromDate();
    const TDateTime end = dsRange->ToDate();
    TReportParameterText text = ReportHead(start, end, FR3300ID);
    text.Section("Quessary")
        .Line("Temperature type", TemperatureType())
        .Line("RawDataFormat", RawDataFormat())
        .Line("Group", 0)
        .Line("IgnoreShort", cbIgnoreShort->isChecked() ? "Yes" : "No");
    // The date pair from dsRange goes into both the parameters and the item, so the two agree.
    FillItem(item, rtQuessary, start, end, text.Text(),
             "Discharge Activity - " + FSiteName + " - " + DatePeriod(FileNameDate(start), FileNameDate(end)) + " - DA");
}
