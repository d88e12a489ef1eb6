#include "client/reporting/uReportSiteTestSummaryView_new.h"

#include "KroShare/uKroClock.h"
#include "client/reporting/uReportDateEdits.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "model/jobs/uReportItem.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

using namespace kroshare;
using namespace model;

TReportSiteTestSummaryView::TReportSiteTestSummaryView(QWidget *parent) : TReportForm(parent)
{
    QGroupBox *data = AddGroup(QStringLiteral("Data"));
    auto *grid = static_cast<QGridLayout *>(data->layout());
    grid->addWidget(new QLabel(QStringLiteral("From:"), data), 0, 0);
    dtFrom = NewDateEdit(*data, "dtFrom", Now() - 7);
    grid->addWidget(dtFrom, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("To:"), data), 1, 0);
    dtTo = NewDateEdit(*data, "dtTo", Now());
    grid->addWidget(dtTo, 1, 1, Qt::AlignLeft);

    QGroupBox *parameters = AddGroup(QStringLiteral(" Report Parameters "));
    cbByString = AddRememberedCheckBox(*parameters, "cbByString", "Report by String:", false);
    cbIgnoreShort = AddRememberedCheckBox(*parameters, "cbIgnoreShort", "Ignore very short discharges", false);
    AddNoteButton(*parameters);

    AddFormatting(*AddGroup(QStringLiteral("Formatting")));
    SetTitle("System Discharge Summary Report");
    LoadFormState("SiteTestSummary");
}

void TReportSiteTestSummaryView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    SaveFormState();
    const TDateTime start = DateEditValue(*dtFrom);
    const TDateTime end = DateEditValue(*dtTo);
    TReportParameterText text = ReportHead(start, end, 0);
    text.Section("Varnholt")
        .Line("Temperature type", TemperatureType())
        .Line("RawDataFormat", RawDataFormat())
        .Line("ByString", cbByString->isChecked() ? "Yes" : "No")
        .Line("IgnoreShort", cbIgnoreShort->isChecked() ? "Yes" : "No");
    FillItem(item, rtVarnholt, start, end, text.Text(),
             "Discharge Summary - " + DatePeriod(FileNameDate(start), FileNameDate(end)) + " - DS");
    item.SetR3300ID(0);
}
