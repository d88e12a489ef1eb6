/*
 * Collects the choices for an ohmic value report and writes them as named parameter lines into a
 * report item. Choosing a site fetches the first and last reading of each string, sets the date
 * pickers to the span the strings share and lists the strings. Each later date change lists them
 * anew through ListStrings, and each check mark refreshes FChosenStrings, which decides whether
 * the report can run and which string the suggested limits come from. Signals are blocked while
 * lists and pickers are filled, so the closing calls in SetSite and ListStrings are needed to
 * bring the state up to date.
 */
#include "client/reporting/uOrrindaleView.h"

#include "client/foundation/uCvFloatSpinEdit.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvSpinEdit.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uReportDateEdits.h"
#include "client/reporting/uStringCheckList.h"
#include "client/shell/uWaitCursor.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uMBImpedance.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

using namespace model;
using namespace protocol;

namespace {

// Heights of the limits box with the custom panel hidden and shown. ApplyLimitsLayout sets them as
// fixed heights, so another row in the panel needs a larger second value.
constexpr int MonitorLimitsHeight = 90;
constexpr int CustomLimitsHeight = 220;
// The bound of a limit field whose suggestion is no number.
constexpr int UnknownLimitBound = 10000;

// The whole text must be a number, read with a decimal point whatever the locale: "12.5" passes,
// while "12,5", "12 V" and an empty text do not.
bool IsNumber(const std::string &text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Ten times a suggested value, when it reads as a number in its type's form.
int SuggestedBound(TMeasurementType type, double value)
{
    // A suggestion of 250 gives a bound of 2500, and 2.25 gives 22, as 22.5 loses its fraction.
    return IsNumber(FloatToString(type, value)) ? static_cast<int>(std::trunc(10 * value)) : UnknownLimitBound;
}

void Suggest(TCvFloatSpinEdit &field, TMeasurementType type, double value)
{
    // The bound goes first, so that the value meets the bound made for it and not one left by an
    // earlier suggestion.
    field.SetMaxValue(SuggestedBound(type, value));
    field.SetValue(value);
}

// The cast is not checked at run time: the widget must already have a grid layout. The same holds
// for Line, which needs a panel made by AddRow.
QGridLayout &Grid(QWidget &group) { return *static_cast<QGridLayout *>(group.layout()); }

// A row of a grid: the caption, then the controls left-aligned on a panel.
QWidget *AddRow(QGridLayout &grid, QWidget &parent, const QString &caption)
{
    // rowCount() is the index just past the last row, so rows are added downwards in the order of
    // the calls. An empty grid already counts one row, so its first entry lands in row 1 and row 0
    // stays empty.
    const int row = grid.rowCount();
    if (!caption.isEmpty())
        grid.addWidget(new QLabel(caption, &parent), row, 0);
    auto *panel = new QWidget(&parent);
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(0, 0, 0, 0);
    grid.addWidget(panel, row, 1);
    return panel;
}

QHBoxLayout &Line(QWidget &panel) { return *static_cast<QHBoxLayout *>(panel.layout()); }

// TEdit must be constructible from its parent alone, and the panel must come from AddRow, whose
// horizontal layout the edit joins.
template <typename TEdit> TEdit *AddEdit(QWidget &panel, const char *name)
{
    auto *edit = new TEdit(&panel);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("tag", 100);
    edit->setFixedWidth(80);
    Line(panel).addWidget(edit);
    return edit;
}

QLabel *AddLabel(QWidget &panel, const QString &text)
{
    auto *label = new QLabel(text, &panel);
    Line(panel).addWidget(label);
    return label;
}

TCvIntegerSpinEdit *AddPercent(QGroupBox &group, const char *name, const char *caption, int value)
{
    QWidget *panel = AddRow(Grid(group), group, QString::fromLatin1(caption));
    auto *edit = AddEdit<TCvIntegerSpinEdit>(*panel, name);
    edit->SetMinValue(0);
    edit->SetMaxValue(100);
    edit->SetValue(value);
    AddLabel(*panel, QStringLiteral("%"));
    Line(*panel).addStretch();
    return edit;
}

QDateTimeEdit *NewDateTimeEdit(QWidget &parent, const char *name)
{
    // Starts from a default TDateTime; SetSite puts in the real span. The display format is
    // replaced because this report's period has a time of day as well as a date.
    QDateTimeEdit *edit = NewDateEdit(parent, name, TDateTime());
    const QLocale locale;
    edit->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss"));
    edit->setMinimumWidth(170);
    return edit;
}

// The form of the yes/no lines in the parameter text that depend on a control.
const char *Flag(bool value) { return value ? "1" : "0"; }

} // namespace

// Controls are made first and connected afterwards, so the starting values set along the way call
// none of the handlers. The site list is refreshed and the form state loaded last, when every
// control and connection exists.
TOrrindaleView::TOrrindaleView(QWidget *parent) : TReportForm(parent)
{
    QGroupBox *system = AddGroup(QString());
    AddSitePicker(*system, true, false);
    QGridLayout &grid = Grid(*system);
    QWidget *dates = AddRow(grid, *system, QStringLiteral("Select Date:"));
    AddLabel(*dates, QStringLiteral("From:"));
    dtFrom = NewDateTimeEdit(*dates, "dtFrom");
    Line(*dates).addWidget(dtFrom);
    AddLabel(*dates, QStringLiteral("To:"));
    dtTo = NewDateTimeEdit(*dates, "dtTo");
    Line(*dates).addWidget(dtTo);
    Line(*dates).addStretch();
    int row = grid.rowCount();
    grid.addWidget(new QLabel(QStringLiteral("Available Data:"), system), row, 0, Qt::AlignTop);
    lbAvailableData = new QListWidget(system);
    lbAvailableData->setObjectName(QStringLiteral("lbAvailableData"));
    lbAvailableData->setFixedSize(360, 60);
    // The list only informs: SetSite fills it, and no selection is read from it.
    lbAvailableData->setEnabled(false);
    grid.addWidget(lbAvailableData, row, 1, Qt::AlignLeft);
    row = grid.rowCount();
    grid.addWidget(new QLabel(QStringLiteral("Select Strings:"), system), row, 0, Qt::AlignTop);
    auto *strings = new QWidget(system);
    auto *column = new QVBoxLayout(strings);
    column->setContentsMargins(0, 0, 0, 0);
    cbSelectAll = new QCheckBox(QStringLiteral("Select All"), strings);
    cbSelectAll->setObjectName(QStringLiteral("cbSelectAll"));
    // The caption stands at the left of the box.
    cbSelectAll->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(cbSelectAll, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    clbStrings = new QListWidget(strings);
    clbStrings->setObjectName(QStringLiteral("clbStrings"));
    clbStrings->setFixedSize(360, 70);
    column->addWidget(clbStrings);
    grid.addWidget(strings, row, 1, Qt::AlignLeft);

    gbOptions = AddGroup(QStringLiteral("Options"));
    sePeriodChange = AddPercent(*gbOptions, "sePeriodChange", "Max Ohmic Period Change:", 20);
    seTotalChange = AddPercent(*gbOptions, "seTotalChange", "Max Ohmic Total Change:", 50);
    cbShowMinMax = new QCheckBox(QStringLiteral("Show Min/Max"), gbOptions);
    cbShowMinMax->setObjectName(QStringLiteral("cbShowMinMax"));
    Grid(*gbOptions).addWidget(cbShowMinMax, Grid(*gbOptions).rowCount(), 0, 1, 2);
    cbShowOutside = AddRememberedCheckBox(*gbOptions, "cbShowOutside", "Show outside charge", false);

    gbLimits = new QGroupBox(QStringLiteral("Limits"), gbOptions);
    gbLimits->setObjectName(QStringLiteral("gbLimits"));
    auto *limits = new QVBoxLayout(gbLimits);
    rbMonitorLimits = new QRadioButton(QStringLiteral("Use Battery Monitor Limits"), gbLimits);
    rbMonitorLimits->setObjectName(QStringLiteral("rbMonitorLimits"));
    rbCustomLimits = new QRadioButton(QStringLiteral("Create Custom Limits"), gbLimits);
    rbCustomLimits->setObjectName(QStringLiteral("rbCustomLimits"));
    rbMonitorLimits->setChecked(true);
    // Neither choice can be made until ListStrings has run for the first time and enables both.
    for (QRadioButton *button : {rbMonitorLimits, rbCustomLimits}) {
        button->setEnabled(false);
        limits->addWidget(button);
    }
    pnCustomLimits = new QWidget(gbLimits);
    pnCustomLimits->setObjectName(QStringLiteral("pnCustomLimits"));
    auto *custom = new QGridLayout(pnCustomLimits);
    custom->setContentsMargins(0, 0, 0, 0);
    QWidget *baseline = AddRow(*custom, *pnCustomLimits, QStringLiteral("Monoblock Ohmic Baseline:"));
    seBaseline = AddEdit<TCvIntegerSpinEdit>(*baseline, "seBaseline");
    AddLabel(*baseline, QStringLiteral("uOhm"));
    Line(*baseline).addStretch();
    QWidget *ohmic = AddRow(*custom, *pnCustomLimits, QStringLiteral("Monoblock Ohmic limits:"));
    AddLabel(*ohmic, QStringLiteral("Min:"));
    feOhmicMin = AddEdit<TCvFloatSpinEdit>(*ohmic, "feOhmicMin");
    AddLabel(*ohmic, QStringLiteral("uOhm"));
    AddLabel(*ohmic, QStringLiteral("Max:"));
    feOhmicMax = AddEdit<TCvFloatSpinEdit>(*ohmic, "feOhmicMax");
    AddLabel(*ohmic, QStringLiteral("uOhm"));
    Line(*ohmic).addStretch();
    QWidget *voltage = AddRow(*custom, *pnCustomLimits, QStringLiteral("Monoblock Voltage limits:"));
    AddLabel(*voltage, QStringLiteral("Min:"));
    feVoltageMin = AddEdit<TCvFloatSpinEdit>(*voltage, "feVoltageMin");
    lbVoltageMinUnit = AddLabel(*voltage, QStringLiteral("V"));
    AddLabel(*voltage, QStringLiteral("Max:"));
    feVoltageMax = AddEdit<TCvFloatSpinEdit>(*voltage, "feVoltageMax");
    lbVoltageMaxUnit = AddLabel(*voltage, QStringLiteral("V"));
    Line(*voltage).addStretch();
    auto *note = new QLabel(
            QStringLiteral("Note the above custom limits will override the battery monitor limits for the report."),
            pnCustomLimits);
    note->setWordWrap(true);
    custom->addWidget(note, custom->rowCount(), 0, 1, 2);
    limits->addWidget(pnCustomLimits);
    limits->addStretch();
    Grid(*gbOptions).addWidget(gbLimits, Grid(*gbOptions).rowCount(), 0, 1, 2);

    auto *formatting = new QGroupBox(QStringLiteral("Formatting"), gbOptions);
    // The captions take their width, the drop-downs follow them.
    (new QGridLayout(formatting))->setColumnStretch(1, 1);
    AddFormatting(*formatting);
    AddNoteButton(*formatting);
    Grid(*gbOptions).addWidget(formatting, Grid(*gbOptions).rowCount(), 0, 1, 2);

    // Either picker rebuilds the whole string list, so a change of date also drops check marks the
    // operator had altered.
    connect(dtFrom, &QDateTimeEdit::dateTimeChanged, this, [this] { ListStrings(); });
    connect(dtTo, &QDateTimeEdit::dateTimeChanged, this, [this] { ListStrings(); });
    connect(clbStrings, &QListWidget::itemChanged, this, [this] { StringChecked(); });
    // Listens to clicked, not toggled, so that only the operator's click reaches the entries and
    // setChecked in ListStrings does not. Each entry whose mark changes calls StringChecked in
    // turn.
    connect(cbSelectAll, &QCheckBox::clicked, this, [this](bool checked) {
        for (int i = 0; i < clbStrings->count(); ++i)
            clbStrings->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    });
    for (QRadioButton *button : {rbMonitorLimits, rbCustomLimits})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            // A switch toggles both buttons, one off and one on. Acting on the one turned on runs
            // LimitsChosen once per switch.
            if (on)
                LimitsChosen();
        });

    SetTitle("Ohmic Value Report");
    // No button has been toggled since the handlers were connected, so the starting layout has to
    // be applied by hand.
    ApplyLimitsLayout();
    cbSites->RefreshItems();
    LoadFormState("Orrindale");
}

void TOrrindaleView::SiteSelected(int id)
{
    // Set before SetSite, whose last step can lead to SuggestLimits, which reads FR3300ID.
    FR3300ID = id;
    SetSite(id, cbSites->currentText().toStdString());
}

// Drops everything held for the former site, then loads the new one. An id of 0 or less leaves no
// chosen strings and no data ranges, so the report cannot run, and a later date change lists
// nothing.
void TOrrindaleView::SetSite(int id, const std::string &name)
{
    const TWaitCursor wait;
    TReportForm::SetSite(id, name);
    FChosenStrings.Clear();
    FDataRanges.Clear();
    if (id <= 0) {
        // No system: the strings of the one chosen before are no longer
        // offered, else ticking one would request them for no system.
        lbAvailableData->clear();
        const QSignalBlocker quiet(clbStrings);
        clbStrings->clear();
        return;
    }
    // The chosen strings follow the check marks of the listing below.
    TCvServerModule calls = ServerCalls();
    TIntegerList strings;
    TIntegerList blockCounts;
    // The listing takes one call and each string two more, so a site with 4 strings costs 9 calls
    // in a row under the wait cursor.
    calls.GetStringsAndMonoblockForSite(id, strings, blockCounts);
    for (int i = 0; i < strings.Count(); ++i) {
        TStringDataRange &range = *FDataRanges.Add();
        range.SetMonitorId(id);
        range.SetStringNumber(strings.Get(i));
        range.SetMeasurementType(mtMBImpedance);
        range.SetStartDate(calls.GetFirstImpedanceMeassurement(id, strings.Get(i)));
        range.SetEndDate(calls.GetLastImpedanceMeassurement(id, strings.Get(i)));
    }

    // The span the data of every string cover.
    TDateTime start;
    TDateTime end;
    // The latest start and the earliest end win. With data from 1 January to 30 June for one
    // string and from 1 March to 31 August for another, the span is 1 March to 30 June. The first
    // string seeds both values, so that the default TDateTime never takes part in the comparison.
    for (int i = 0; i < FDataRanges.Count(); ++i) {
        const TStringDataRange &range = *FDataRanges.GetItem(i);
        start = i == 0 ? range.GetStartDate() : std::max(start, range.GetStartDate());
        end = i == 0 ? range.GetEndDate() : std::min(end, range.GetEndDate());
    }
    {
        // Listed once below, not on each picker.
        const QSignalBlocker quietFrom(dtFrom);
        const QSignalBlocker quietTo(dtTo);
        // Widened to whole days, from the start of the first to the end of the last.
        SetDateEditValue(*dtFrom, StartOfTheDay(start));
        SetDateEditValue(*dtTo, EndOfTheDay(end));
    }

    lbAvailableData->clear();
    TCvR3300GuiMgr &systems = TCvR3300GuiMgr::Singleton();
    for (int i = 0; i < FDataRanges.Count(); ++i) {
        const TStringDataRange &range = *FDataRanges.GetItem(i);
        lbAvailableData->addItem(QString::fromStdString(systems.GetStringName(id, range.GetStringNumber()) + " " +
                                                        DisplayDate(range.GetStartDate()) + " - " +
                                                        DisplayDate(range.GetEndDate())));
    }
    // Needs both the ranges and the pickers set above, and fills FChosenStrings for the line
    // below.
    ListStrings();
    // If custom limits were chosen for the former site, this toggles the buttons, which fetches a
    // suggestion for the new site and hides the custom panel. If not, nothing is toggled and
    // nothing is fetched.
    rbMonitorLimits->setChecked(true);
}

// Rebuilds the list from the ranges SetSite has stored, without asking the server for them again.
// It runs at the end of SetSite and on each change of a date.
void TOrrindaleView::ListStrings()
{
    const TWaitCursor wait;
    rbMonitorLimits->setEnabled(true);
    rbCustomLimits->setEnabled(true);
    {
        // Keeps StringChecked from running on a half-filled list; the call at the end reads the
        // finished one.
        const QSignalBlocker quiet(clbStrings);
        clbStrings->clear();
        const TDateTime fromDayEnd = EndOfTheDay(DateEditValue(*dtFrom));
        const TDateTime toDayStart = StartOfTheDay(DateEditValue(*dtTo));
        TCvR3300GuiMgr &systems = TCvR3300GuiMgr::Singleton();
        for (int i = 0; i < FDataRanges.Count(); ++i) {
            const TStringDataRange &range = *FDataRanges.GetItem(i);
            // A string is listed only if its data reach back to the "From" day and on to the "To"
            // day; a mere overlap is not enough. Take data from 10 March 14:00 to 20 March 09:00:
            // the period 10 to 20 March passes, because whole days are compared, but with "From"
            // on 9 March the string drops out. The span set by SetSite lets every string through.
            if (fromDayEnd < range.GetStartDate() || toDayStart > range.GetEndDate())
                continue;
            const int n = range.GetStringNumber();
            AddStringEntry(*clbStrings, systems.GetStringName(range.GetMonitorId(), n), n);
        }
    }
    // Changes the box alone; the entries keep the marks AddStringEntry gave them.
    cbSelectAll->setChecked(true);
    StringChecked();
}

// The choice is read anew from the whole list each time, so an unticked string needs no removal of
// its own.
void TOrrindaleView::StringChecked() { FChosenStrings = CheckedStrings(*clbStrings); }

// The suggestion is fetched before the layout changes, so the custom panel opens with its values
// in place. This also runs on the way back to the monitor limits, and then overwrites custom
// values typed in before.
void TOrrindaleView::LimitsChosen()
{
    SuggestLimits();
    ApplyLimitsLayout();
}

// Without a chosen string there is nothing to suggest from.
void TOrrindaleView::SuggestLimits()
{
    // The fields keep their present values on this return, and also when the server has no
    // suggestion.
    if (FChosenStrings.Count() == 0)
        return;
    TMBImpedances suggestion;
    // Only the first chosen string is asked about, even when several are ticked; its limits then
    // stand for all of them in the request.
    ServerCalls().GetMBImpedancesLimitSugestion(FR3300ID, FChosenStrings.Get(0), 1, suggestion);
    if (suggestion.Count() == 0)
        return;
    const TMBImpedance &limits = *suggestion.GetItem(0);
    const double base = limits.GetBaseImpedance();
    seBaseline->SetMaxValue(SuggestedBound(mtMBImpedance, base));
    const std::string baseText = FloatToString(mtMBImpedance, base);
    // The baseline field holds whole numbers, and stoi drops the fraction: "250.7" becomes 250.
    // stoi throws on text without a number, so the test sends such text to the field's minimum
    // instead.
    seBaseline->SetValue(IsNumber(baseText) ? std::stoi(baseText) : seBaseline->MinValue());
    Suggest(*feOhmicMin, mtMBImpedance, limits.GetLowLimitImpedance());
    Suggest(*feOhmicMax, mtMBImpedance, limits.GetHighLimitImpedance());
    Suggest(*feVoltageMin, mtMBVoltage, limits.GetLowLimitVoltage());
    Suggest(*feVoltageMax, mtMBVoltage, limits.GetHighLimitVoltage());
    // Lets the fields repaint with their new values before the layout changes. Other waiting
    // events, such as timer ticks, are handled here too, in the middle of LimitsChosen.
    QApplication::processEvents();
}

void TOrrindaleView::ApplyLimitsLayout()
{
    const bool custom = rbCustomLimits->isChecked();
    pnCustomLimits->setVisible(custom);
    gbLimits->setFixedHeight(custom ? CustomLimitsHeight : MonitorLimitsHeight);
}

// The wizard asks this on every timer tick while the view is in front, so it must stay quick and
// make no server calls. Both the stored choice and the marks in the list must hold at least one
// string.
bool TOrrindaleView::GetCanRunReport()
{
    return FChosenStrings.Count() > 0 && CheckedStrings(*clbStrings).Count() > 0;
}

// Called by the wizard once GetCanRunReport has agreed. It reads the controls as they stand, so
// nothing has to be handed over beforehand.
void TOrrindaleView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    // Done before the wizard sends the request, so the saving does not depend on the request
    // succeeding.
    SaveFormState();
    const TDateTime start = DateEditValue(*dtFrom);
    const TDateTime end = DateEditValue(*dtTo);
    // The limit lines that follow are written in either mode, with whatever the fields hold;
    // "Limits enabled" is 1 only for custom limits. Impedance and voltage limits go through
    // FloatToString with their own measurement type, while the baseline is written as a whole
    // number.
    TReportParameterText text = ReportHead(start, end, FR3300ID, TReportPeriodForm::DateTimes);
    text.Line("Auto Show", "0 ")
        .Line("Format", cbFormat->currentText().toStdString())
        .Section("Orrindale")
        .Line("MBStrings", CheckedStrings(*clbStrings).GetCommaDelimited())
        .Line("Alarms", "FALSE")
        .Line("PointsToAverage", VeltoClientIniConsts().PointsToAverage)
        .Line("DataSource", 2)
        .Line("Temperature type", TemperatureType())
        .Line("Limits enabled", Flag(rbCustomLimits->isChecked()))
        .Line("Impedance low limit", FloatToString(mtMBImpedance, feOhmicMin->Value()))
        .Line("Impedance high limit", FloatToString(mtMBImpedance, feOhmicMax->Value()))
        .Line("Voltage low limit", FloatToString(mtMBVoltage, feVoltageMin->Value()))
        .Line("Voltage high limit", FloatToString(mtMBVoltage, feVoltageMax->Value()))
        .Line("Impedance base", seBaseline->Value())
        .Line("Total change limit", seTotalChange->Value())
        .Line("Period change limit", sePeriodChange->Value())
        .Line("ShowMinMax", Flag(cbShowMinMax->isChecked()))
        .Line("ShowOutside", Flag(cbShowOutside->isChecked()));
    // For a site called North the name begins "Ohmic Value - North - ", followed by the date text
    // and " - I". The same start and end go into the item as into the head of the parameter text,
    // so the two agree.
    FillItem(item, rtOrrindale, start, end, text.Text(),
             "Ohmic Value - " + FSiteName + " - " + FileNameDateTime(DayAtCurrentTime(start)) + " - I");
    item.SetR3300ID(FR3300ID);
}
