/*
 * Builds the options form for a string history report and writes the chosen options into a report
 * item. Choosing a site in SetSite fetches its string numbers, and RebuildStringList asks the
 * server for each string's first and last measurement to label the list and set the period.
 * FChosenStrings links the parts: the server fills it, the check boxes rewrite it, and
 * SetReportItem puts it into the parameters and the title. Strings without measurements add to
 * FMessageToUser, whose being empty or not also decides which period is preset.
 */
#include "client/reporting/uTembrookView.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvSpinEdit.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uStringCheckList.h"
#include "client/shell/uWaitCursor.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uSiteInfo.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// Given to the date range both when the form is built and when a string without data rules out a
// measured period.
constexpr int PastMonth = 1;

const char *YesNo(bool value) { return value ? "Yes" : "No"; }

// Sorts a copy and writes it back into the same list. Duplicates are kept, so 3, 1, 3 becomes 1,
// 3, 3.
void SortAscending(TIntegerList &list)
{
    std::vector<std::int32_t> values;
    for (int i = 0; i < list.Count(); ++i)
        values.push_back(list.Get(i));
    std::ranges::sort(values);
    list.Clear();
    for (const std::int32_t value : values)
        list.Add(value);
}

// "1-2": file names hold no commas.
std::string Dashed(const TIntegerList &list)
{
    // The separator goes before each number but the first: 3, 5 and 9 give "3-5-9", and an empty
    // list gives an empty text.
    std::string text;
    for (int i = 0; i < list.Count(); ++i)
        text.append(i == 0 ? "" : "-").append(std::to_string(list.Get(i)));
    return text;
}

// An unbounded percentage row of the options.
TCvIntegerSpinEdit *AddPercent(QGroupBox &group, const char *name, const char *caption)
{
    // The cast needs a group whose layout is a grid. The row count is read before anything is
    // added, so the label and the field land together on a new row.
    auto *grid = static_cast<QGridLayout *>(group.layout());
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QString::fromLatin1(caption), &group), row, 0);
    // The field and its percent sign share one panel because they have to fit into a single grid
    // cell.
    auto *panel = new QWidget(&group);
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(0, 0, 0, 0);
    auto *edit = new TCvIntegerSpinEdit(panel);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("tag", 100);
    edit->setFixedWidth(80);
    edit->SetValue(0);
    line->addWidget(edit);
    line->addWidget(new QLabel(QStringLiteral("%"), panel));
    line->addStretch();
    grid->addWidget(panel, row, 1);
    return edit;
}

} // namespace

TTembrookView::TTembrookView(QWidget *parent) : TReportForm(parent)
{
    QGroupBox *system = AddGroup(QString());
    AddSitePicker(*system, true, false);
    dsRange = AddDateRange(*system);
    dsRange->Initialize(PastMonth);
    cbTotalHistory = AddRememberedCheckBox(*system, "cbTotalHistory", "Total history", false);
    auto *grid = static_cast<QGridLayout *>(system->layout());
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("String Selection:"), system), row, 0, Qt::AlignTop);
    clbStrings = new QListWidget(system);
    clbStrings->setObjectName(QStringLiteral("clbStrings"));
    clbStrings->setFixedSize(320, 90);
    grid->addWidget(clbStrings, row, 1, Qt::AlignLeft);

    QGroupBox *options = AddGroup(QStringLiteral("Options"));
    cbShowBlockDetails = AddRememberedCheckBox(*options, "cbShowBlockDetails", "Show Block Details:", true);
    cbFilterDischarges = AddRememberedCheckBox(*options, "cbFilterDischarges", "Filter out discharges:", true);
    cbShowAlarms = AddRememberedCheckBox(*options, "cbShowAlarms", "Show alarms:", true);
    seLimit1 = AddPercent(*options, "seLimit1", "Ohmic limit 1");
    seLimit2 = AddPercent(*options, "seLimit2", "Ohmic limit 2");
    auto *formatting = new QGroupBox(QStringLiteral("Formatting"), options);
    // The captions take their width, the drop-downs follow them.
    (new QGridLayout(formatting))->setColumnStretch(1, 1);
    AddFormatting(*formatting);
    AddNoteButton(*formatting);
    // The row count is taken after the check boxes and limits are in place, which puts the
    // formatting box below them, across both columns.
    auto *optionsGrid = static_cast<QGridLayout *>(options->layout());
    optionsGrid->addWidget(formatting, optionsGrid->rowCount(), 0, 1, 2);

    // The handlers are connected before LoadFormState, so a setting it changes reaches them as a
    // click would. With total history on, the date range is hidden because SetReportItem works out
    // the period itself.
    connect(cbTotalHistory, &QCheckBox::toggled, this, [this](bool checked) { dsRange->setVisible(!checked); });
    connect(clbStrings, &QListWidget::itemChanged, this, [this] { StringChecked(); });
    connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] { FormatChanged(); });

    SetTitle("String History Report");
    cbSites->RefreshItems();
    LoadFormState("Tembrook");
    // Called by hand because the combo box sends no signal when the loaded format is the one
    // already current.
    FormatChanged();
}

void TTembrookView::SetSite(int id, const std::string &name)
{
    TReportForm::SetSite(id, name);
    // Cleared before the id is checked, so an id of zero or less leaves no strings chosen and
    // GetCanRunReport refuses.
    FChosenStrings.Clear();
    if (id <= 0)
        return;
    // Starting values for the min and max in RebuildStringList: a first date far in the future and
    // a last date at the zero date, so that real measurements replace both.
    FFirstMeasurement = Now() + 2000;
    FLastMeasurement = TDateTime();
    ServerCalls().GetNumOfString(id, FChosenStrings);
    SortAscending(FChosenStrings);
    FMessageToUser.clear();
    RebuildStringList();
    // While the view is hidden, or when no dialogs are available, the text stays in
    // FMessageToUser.
    if (isVisible() && !FMessageToUser.empty())
        if (const auto dialogs = ClientDialogs())
            dialogs->MessageDlg(TakeMessageToUser(), platform::TMsgDlgType::Information,
                                platform::TMsgDlgButtons::Ok);
}

// Makes two server calls per string, so the time taken grows with the number of strings. It
// expects SetSite to have reset the two measurement dates and the message, since it only adds to
// them.
void TTembrookView::RebuildStringList()
{
    const TWaitCursor wait;
    // Filled from the chosen numbers, which the entries' checks would
    // otherwise rewrite while the list grows.
    const QSignalBlocker quiet(clbStrings);
    clbStrings->clear();
    TCvServerModule calls = ServerCalls();
    for (int i = 0; i < FChosenStrings.Count(); ++i) {
        const int n = FChosenStrings.Get(i);
        const TDateTime first = calls.GetFirstVoltageMeassurement(FR3300ID, n);
        const TDateTime last = calls.GetLastVoltageMeassurement(FR3300ID, n);
        FFirstMeasurement = std::min(FFirstMeasurement, first);
        FLastMeasurement = std::max(FLastMeasurement, last);
        std::string entry;
        // The zero date means that the string has no measurement. Such a string is still listed,
        // but by its bare number and without a date span.
        if (first > TDateTime()) {
            entry = TCvR3300GuiMgr::Singleton().GetStringName(FR3300ID, n) + " [" + DisplayDate(first) + " - " +
                    DisplayDate(last) + "]";
        } else {
            entry = "String " + std::to_string(n);
            FMessageToUser += "No measurement available to report for string " + std::to_string(n) + ".\r\n";
        }
        AddStringEntry(*clbStrings, entry, n);
    }
    // One string without data is enough for the fallback. Its zero date has by then pulled
    // FFirstMeasurement down to zero, so the measured span can no longer serve as a start.
    if (!FMessageToUser.empty()) {
        dsRange->Initialize(PastMonth);
    } else {
        dsRange->SetFromDate(FFirstMeasurement);
        dsRange->SetToDate(FLastMeasurement);
    }
}

// Takes the whole set from the list again at each change instead of adding or removing one number,
// so it cannot drift from the check marks.
void TTembrookView::StringChecked() { FChosenStrings = CheckedStrings(*clbStrings); }

void TTembrookView::FormatChanged()
{
    // Compares the displayed text, so the combo entry must read exactly "PDF". Just the enabled
    // state changes: the check marks stay, and SetReportItem writes them as they stand.
    cbShowAlarms->setEnabled(cbFormat->currentText() == QStringLiteral("PDF"));
    cbFilterDischarges->setEnabled(cbShowAlarms->isEnabled());
}

bool TTembrookView::GetCanRunReport()
{
    // Both the numbers and the check marks are asked, because SetSite can empty FChosenStrings
    // without touching the list widget.
    return FR3300ID > 0 && FChosenStrings.Count() > 0 && CheckedStrings(*clbStrings).Count() > 0;
}

void TTembrookView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    SaveFormState();
    // Read once, so the period and the TotalHistory line in the parameters cannot disagree.
    const bool totalHistory = cbTotalHistory->isChecked();
    TDateTime start = dsRange->FromDate();
    TDateTime end = dsRange->ToDate();
    if (totalHistory) {
        // An unknown installation day reports from the earliest date.
        start = TDateTime();
        // A missing site record and a server error both keep the zero date as the start. A found
        // installation date is cut to its day, so 14:30 becomes 00:00 and that first day is
        // covered in full. Other exceptions pass to the caller.
        try {
            if (const auto site = ServerCalls().GetSiteInfoForR3300(FR3300ID))
                start = StartOfTheDay(site->GetDateOfInstallation());
        } catch (const ERPCServerException &) {
        }
        end = Now();
    }
    // The same start and end go into the parameter text, the item and the title, so the
    // total-history period must be settled before this point.
    TReportParameterText text = ReportHead(start, end, FR3300ID, TReportPeriodForm::DateTimes);
    text.Section("Tembrook")
        .Line("MBDetail", YesNo(cbShowBlockDetails->isChecked()))
        .Line("MBStrings", FChosenStrings.GetCommaDelimited())
        .Line("AlarmDetail", YesNo(cbShowAlarms->isChecked()))
        .Line("FilterDischarge", YesNo(cbFilterDischarges->isChecked()))
        .Line("TotalHistory", YesNo(totalHistory))
        .Line("Temperature type", TemperatureType())
        .Line("RawDataFormat", RawDataFormat())
        .Line("MinMaxRawData", YesNo(VeltoClientIniConsts().StrHistoryReportRawMinMax))
        .Line("Limit1", seLimit1->Value())
        .Line("Limit2", seLimit2->Value());
    // Strings 1 and 2 of a site named North give a title starting "String History - North - 1-2 -
    // ", followed by the period. The parameters above carry the same numbers separated by commas.
    FillItem(item, rtTembrook, start, end, text.Text(),
             "String History - " + FSiteName + " - " + Dashed(FChosenStrings) + " - " +
                     DatePeriod(FileNameDate(start), FileNameDate(end)) + " - SH");
    item.SetR3300ID(FR3300ID);
}
