/*
 * Turns the user's ticks, dates and options into the parameter text of a report request. A change
 * of site loads that system's strings and ticks everything again, while an id of 0 or less empties
 * and hides the string list. Later ticks arrive through itemChanged and rebuild FSiteMBStrings and
 * FReadingType, which GetCanRunReport tests and SetReportItem writes out. Code that fills a check
 * list blocks its signals, so it must also bring the matching number list up to date itself.
 */
#include "client/reporting/uYarrowinView.h"

#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uVeltoButtons.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using namespace model;
using namespace protocol;

namespace {

// These captions are also lookup keys: ReadingTypesChecked passes them to MeasNameToMeasType, so
// rewording one changes what is looked up.
constexpr const char *ReadingTypeNames[] = {"String Voltage", "String Current", "Ambient Temp",
                                            "MB Voltage",     "Ohmic Value",    "Post Temperature"};

// The new layout becomes the panel's own, so a panel can take only one check list.
QListWidget *AddCheckList(QWidget &panel, const char *name, const char *caption)
{
    auto *column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QString::fromLatin1(caption), &panel));
    auto *list = new QListWidget(&panel);
    list->setObjectName(QString::fromLatin1(name));
    list->setFixedSize(160, 110);
    column->addWidget(list);
    return list;
}

void AddChecked(QListWidget &list, const QString &text)
{
    auto *entry = new QListWidgetItem(text, &list);
    // Replacing the default flags leaves the line tickable but neither selectable nor editable.
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Checked);
}

} // namespace

TYarrowinView::TYarrowinView(QWidget *parent) : TReportForm(parent)
{
    QGroupBox *system = AddGroup(QString());
    AddSitePicker(*system, false, true);
    bnSearch->hide();
    dsRange = AddDateRange(*system);
    dsRange->Initialize(1);
    // The cast is unchecked and relies on AddGroup giving its box a grid layout.
    auto *grid = static_cast<QGridLayout *>(system->layout());
    auto *lists = new QWidget(system);
    auto *line = new QHBoxLayout(lists);
    line->setContentsMargins(0, 0, 0, 0);
    pnStrings = new QWidget(lists);
    pnStrings->setObjectName(QStringLiteral("pnStrings"));
    lbStrings = AddCheckList(*pnStrings, "lbStrings", "Strings:");
    auto *types = new QWidget(lists);
    lbReadingTypes = AddCheckList(*types, "lbReadingTypes", "Reading Type:");
    line->addWidget(pnStrings);
    line->addWidget(types);
    line->addStretch();
    grid->addWidget(lists, grid->rowCount(), 0, 1, 2);
    pnStrings->hide();
    connect(lbStrings, &QListWidget::itemChanged, this, [this] { StringsChecked(); });
    connect(lbReadingTypes, &QListWidget::itemChanged, this, [this] { ReadingTypesChecked(); });

    QGroupBox *options = AddGroup(QStringLiteral("Options"));
    AddFormatting(*options);
    auto *optionGrid = static_cast<QGridLayout *>(options->layout());
    // Taken once, because adding the caption raises rowCount and a second call would put the combo
    // box one row lower.
    const int row = optionGrid->rowCount();
    optionGrid->addWidget(new QLabel(QStringLiteral("Sort By:"), options), row, 0);
    cbSortBy = new QComboBox(options);
    cbSortBy->setObjectName(QStringLiteral("cbSortBy"));
    cbSortBy->addItems({QStringLiteral("By date"), QStringLiteral("By String")});
    optionGrid->addWidget(cbSortBy, row, 1, Qt::AlignLeft);
    // The drop-downs stay beside their captions.
    optionGrid->setColumnStretch(1, 1);
    AddNoteButton(*options);

    SetTitle("Dashboard History Report");
    cbSites->RefreshItems();
    // The picker opens on "All" without announcing it: apply it, so that a
    // request before any choice is for all systems, as shown.
    SetSite(AllSitesID, "All");
    // SetSite fills the reading types only for an id above 0, so the opening choice needs them
    // filled here.
    RebuildReadingTypes();
    LoadFormState("Yarrowin");
}

void TYarrowinView::RebuildReadingTypes()
{
    {
        const QSignalBlocker quiet(lbReadingTypes);
        lbReadingTypes->clear();
        for (const char *name : ReadingTypeNames)
            AddChecked(*lbReadingTypes, QString::fromLatin1(name));
    }
    // The blocked signals told nobody about the new ticks, so the number list is rebuilt once for
    // all lines.
    ReadingTypesChecked();
}

void TYarrowinView::ReadingTypesChecked()
{
    // Rebuilt from the top at each change, which keeps the numbers in list order whichever line
    // was ticked.
    FReadingType.Clear();
    for (int row = 0; row < lbReadingTypes->count(); ++row)
        if (const QListWidgetItem *entry = lbReadingTypes->item(row); entry->checkState() == Qt::Checked)
            FReadingType.Add(MeasNameToMeasType(entry->text().toStdString()));
}

void TYarrowinView::StringsChecked()
{
    FSiteMBStrings.Clear();
    for (int row = 0; row < lbStrings->count(); ++row)
        if (const QListWidgetItem *entry = lbStrings->item(row); entry->checkState() == Qt::Checked) {
            QString text = entry->text();
            // The prefix is 7 characters long, so "String 12" leaves "12" and adds 12. Text that
            // is not a number would add 0.
            if (text.startsWith(QStringLiteral("String "), Qt::CaseInsensitive))
                text.remove(0, 7);
            FSiteMBStrings.Add(text.trimmed().toInt());
        }
}

void TYarrowinView::SetSite(int id, const std::string &name)
{
    TReportForm::SetSite(id, name);
    // Emptied before the early return, so that a request for all systems carries no strings of the
    // system chosen before.
    FSiteMBStrings.Clear();
    {
        const QSignalBlocker quiet(lbStrings);
        lbStrings->clear();
    }
    if (id <= 0) {
        pnStrings->hide();
        return;
    }
    pnStrings->show();
    // A failed fetch is reported and leaves the string list empty, which keeps GetCanRunReport
    // false for a single system. The dates and reading types below are reset all the same.
    try {
        TIntegerList fetched;
        ServerCalls().GetNumOfString(id, fetched);
        std::vector<int> numbers;
        for (int k = 0; k < fetched.Count(); ++k)
            numbers.push_back(fetched.Get(k));
        std::ranges::sort(numbers);
        // Each added line would otherwise fire itemChanged and make StringsChecked rebuild the
        // numbers that this loop is adding.
        const QSignalBlocker quiet(lbStrings);
        for (const int number : numbers) {
            FSiteMBStrings.Add(number);
            AddChecked(*lbStrings, QStringLiteral("String %1").arg(number));
        }
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
    dsRange->Initialize(1);
    RebuildReadingTypes();
}

bool TYarrowinView::GetCanRunReport()
{
    const auto anyChecked = [](const QListWidget &list) {
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->checkState() == Qt::Checked)
                return true;
        return false;
    };
    // Strings matter only for a single system; for all systems their list is empty and hidden, and
    // the reading types alone decide.
    if (FR3300ID > 0 && (!anyChecked(*lbStrings) || FSiteMBStrings.Count() == 0))
        return false;
    return anyChecked(*lbReadingTypes) && FReadingType.Count() > 0;
}

void TYarrowinView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    SaveFormState();
    const TDateTime start = dsRange->FromDate();
    const TDateTime end = dsRange->ToDate();
    item.SetR3300ID(FR3300ID);
    TReportParameterText text = ReportHead(start, end, FR3300ID, TReportPeriodForm::DateTimes);
    // The sort option is the combo box index, 0 for date and 1 for string, so reordering those
    // items changes what a request means.
    text.Line("Auto Show", "0 ")
        .Line("Format", cbFormat->currentText().toStdString())
        .Section("Yarrowin")
        .Line("MBStrings", FSiteMBStrings.GetCommaDelimited())
        .Line("DataSource", 2)
        .Line("Temperature type", TemperatureType())
        .Line("ReadingType", FReadingType.GetCommaDelimited())
        .Line("Sort option", cbSortBy->currentIndex());
    FillItem(item, rtYarrowin, start, end, text.Text(),
             "Dashboard Log - " + FSiteName + " - " + FileNameDateTime(DayAtCurrentTime(start)) + " - DL");
}
