#include "client/reporting/uSellomarView.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "model/jobs/uReportItem.h"

#include <QGroupBox>

using namespace model;

TSellomarView::TSellomarView(QWidget *parent) : TReportForm(parent)
{
    SetTitle("System Log");
    QGroupBox *data = AddGroup(QStringLiteral("Data"));
    AddSitePicker(*data, true, false);
    dsRange = AddDateRange(*data);
    dsRange->SetFromDate(EncodeDate(2013, 11, 15));
    dsRange->SetToDate(EncodeDateTime(2013, 11, 15, 23, 59, 59, 0));
    AddNoteButton(*AddGroup(QStringLiteral(" Report Parameters ")));
}

// Whatever the picker shows becomes the view's system.
void TSellomarView::SiteSelected(int id)
{
    FSellomarID = id;
    SetSite(id, cbSites->currentText().toStdString());
}

void TSellomarView::SiteSearched(int id)
{
    FSellomarID = id;
    TReportForm::SiteSearched(id);
}

void TSellomarView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    const TDateTime start = dsRange->FromDate();
    const TDateTime end = dsRange->ToDate();
    TReportParameterText text = ReportHead(start, end, FSellomarID);
    text.Last("Format=csv");
    FillItem(item, rtSiteLog, start, end, text.Text(),
             "System Log - " + FSiteName + " - " + DatePeriod(FileNameDateTime(start), FileNameDateTime(end)) + " - SL");
}
