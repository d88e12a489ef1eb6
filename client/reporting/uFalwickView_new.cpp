/*
 * Lets the user pick a site, strings and a discharge event, choose the part of the discharge to
 * report, and turns those choices into a report request. A search fills FEvents, and the tree rows
 * refer to it by index; selecting a row loads the current samples around that event into
 * FEventData. FEarliest and FLatest bound those samples, and the time lists, charts and duration
 * label are counted from them in seconds. SetReportItem finally writes the choices out as
 * parameter text and uploads the optional pre-discharge file. Whatever empties FEvents turns the
 * remaining rows into rows without an event, so lookups must go through SelectedEvent.
 */
#include "client/reporting/uFalwickView_new.h"

#include "KroShare/uIntegerList.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uClientServerCalls.h"
#include "client/foundation/uCvFloatSpinEdit.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uWaitCursor.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/sites/uCvR3300.h"
#include "protocol/uCvServerModule.h"
#include "reports/uChartHelper.h"
#include "reports/uColorTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

constexpr int StringCurrentDeviceType = 4;
// The spacing of the selectable times, and also the margin DrawStartChart adds behind its window.
constexpr long long StepMs = 4000;
// Limits each time list to one hour, which gives at most 3600000 / 4000 + 1 = 901 entries.
constexpr long long HourMs = 3600000;
// The start and end charts cover at least this much of the discharge, if it is that long.
constexpr long long ChartLeadMs = 180000;
// Extra stretch shown ahead of the end chart's window, so that the marker does not sit on its left
// edge.
constexpr long long EndChartBackMs = 20000;

// Group heights: the manual duration area and the custom panels show
// only when chosen.
constexpr int DurationAutomaticHeight = 85;
constexpr int DurationManualHeight = 580;
constexpr int ThresholdMonitorHeight = 80;
constexpr int ThresholdCustomHeight = 172;
constexpr int LimitsMonitorHeight = 82;
constexpr int LimitsCustomHeight = 225;
constexpr int FormattingHeight = 120;

// The three roles share one value without clashing, because they are used on different widgets:
// the event tree, the strings list and the two time lists.
constexpr int EventRole = Qt::UserRole;
constexpr int NumberRole = Qt::UserRole;
constexpr int SecondsRole = Qt::UserRole;

// Milliseconds from `from` to `to`: whole steps stay whole whatever the
// doubles' fuzz.
long long MillisecondsBetween(TDateTime from, TDateTime to) { return std::llround((to - from) * MSecsPerDay); }

// A TDateTime counts days, so milliseconds become a fraction of a day; 4000 ms adds 4000 /
// 86400000.
TDateTime AddMilliseconds(TDateTime value, long long ms) { return value + static_cast<double>(ms) / MSecsPerDay; }

// A copy the view owns of a record a fetched list owns.
template <class TRecord> std::unique_ptr<TRecord> CopyItem(const TRecord &source)
{
    // The source's own class object creates the copy, so it has the record's real class and the
    // cast back to TRecord holds.
    std::unique_ptr<TItem> copy = source.ItemClass()->Create();
    copy->Assign(source);
    // release gives up the base pointer and the new unique_ptr takes it over at once, so the
    // record has one owner throughout.
    return std::unique_ptr<TRecord>(static_cast<TRecord *>(copy.release()));
}

const char *YesNo(bool yes) { return yes ? "Yes" : "No"; }

TCvFloatSpinEdit *NewFloatEdit(QWidget &parent, const char *name, int precision, double value)
{
    auto *edit = new TCvFloatSpinEdit(&parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetPrecision(precision);
    edit->SetValue(value);
    edit->setFixedWidth(80);
    return edit;
}

// The fixed heights of the option groups hold their rows only this close.
void Compact(QBoxLayout &layout)
{
    layout.setContentsMargins(9, 2, 9, 2);
    layout.setSpacing(2);
}

QRadioButton *NewRadio(QWidget &parent, const char *name, const char *caption)
{
    auto *button = new QRadioButton(QString::fromLatin1(caption), &parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QCustomPlot *NewCurrentsChart(QWidget &parent, const char *name)
{
    auto *chart = new QCustomPlot(&parent);
    chart->setObjectName(QString::fromLatin1(name));
    // The title "String Currents" is not shown.
    chart->setAccessibleName(QStringLiteral("String Currents"));
    chart->setMinimumHeight(200);
    return chart;
}

// The text file's lines, each ended with CR LF, whatever ended them.
std::string ReadTextWithCrLf(const std::string &path)
{
    // Binary mode keeps the line ends as they are in the file; text mode could translate them
    // before the loop below sees them.
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad())
        throw EInOutError("Cannot read the file \"" + path + "\": " + std::strerror(errno));
    std::string result;
    // Leaves about a sixteenth of extra room for the added CR characters. It is just an estimate,
    // as the string grows if needed.
    result.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            // A last line without an ending gets one too. An empty file skips the loop and stays
            // empty.
            result.append(text, start).append("\r\n");
            break;
        }
        result.append(text, start, end - start).append("\r\n");
        // CR LF counts as one ending and is skipped as two characters, a lone CR or LF as one. The
        // text "a CR LF b LF c" thus becomes three lines, each ended with CR LF, with no empty
        // line between them.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return result;
}

} // namespace

// Offers offsets in whole seconds from the earliest sample: the first hour for the start, the last
// hour for the end. A span of 10 s gives 0, 4 and 8 in both lists.
TDischargeDurationLists DischargeDurationLists(TDateTime earliest, TDateTime latest)
{
    TDischargeDurationLists lists;
    const long long span = MillisecondsBetween(earliest, latest);
    // The span is negative when no sample was loaded, because ClearEventData leaves the bounds
    // inverted. Both lists then stay empty.
    if (span < 0)
        return lists;
    // The upper bound is included, so a span of 0 still offers the one offset 0.
    for (long long at = 0; at <= std::min(HourMs, span); at += StepMs)
        lists.Start.push_back(static_cast<int>(at / 1000));
    // Steps forward from one hour before the end, or from 0 for shorter spans. A span of 7205 s
    // gives 3605 to 7205 and hits the end exactly; one of 10 s stops at 8.
    for (long long at = std::max(span - HourMs, 0LL); at <= span; at += StepMs)
        lists.End.push_back(static_cast<int>(at / 1000));
    return lists;
}

// Limits travel as whole thousandths: 30 becomes 30000. Rounding, not truncation, absorbs the
// small errors of the multiplication.
long long DischargeLimitValue(double value) { return std::llrint(value * 1000.0); }

// The sign is taken off first and put in front, so -65 gives "-00:01:05" and 3725 gives
// "01:02:05".
std::string DurationText(int seconds)
{
    const int whole = std::abs(seconds);
    // Hours are not wrapped at a day and may need more than two digits: 90000 seconds gives
    // "25:00:00". The largest int still fits in this buffer.
    char text[24];
    std::snprintf(text, sizeof text, "%s%02d:%02d:%02d", seconds < 0 ? "-" : "", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

// The groups must exist before LoadFormState. LayoutOptions and FormatChanged follow it, so that
// heights and enabled controls match the choices as they then stand.
TFalwickView::TFalwickView(QWidget *parent) : TReportForm(parent)
{
    ClearEventData();
    sbBody->widget()->layout()->setContentsMargins(12, 12, 12, 24);
    SetTitle("Discharge Report");
    BuildEventGroup();
    BuildDurationGroup();
    BuildOptionsGroup();
    LoadFormState("Falwick");
    LayoutOptions();
    FormatChanged();
    sbBody->verticalScrollBar()->setValue(0);
    dsRange->Initialize(2);
}

TFalwickView::~TFalwickView() = default;

void TFalwickView::BuildEventGroup()
{
    QGroupBox *group = AddGroup(QStringLiteral("Discharge Event"));
    AddSitePicker(*group, true, false);
    dsRange = AddDateRange(*group);
    // The cast relies on AddGroup giving the group a grid layout. Rows are then appended at
    // rowCount(), below what the base class has placed.
    auto *grid = static_cast<QGridLayout *>(group->layout());
    int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Strings:"), group), row, 0, Qt::AlignTop);
    lbStrings = new QListWidget(group);
    lbStrings->setObjectName(QStringLiteral("lbStrings"));
    lbStrings->setFixedSize(223, 80);
    grid->addWidget(lbStrings, row, 1, Qt::AlignLeft);
    // This signal also covers a change of check mark, so ticking or clearing a string discards the
    // events found. SetSite blocks it while it fills the list.
    connect(lbStrings, &QListWidget::itemChanged, this, [this] { StringsChanged(); });

    bnSearchEvents = new QPushButton(QStringLiteral("Search Events"), group);
    bnSearchEvents->setObjectName(QStringLiteral("bnSearchEvents"));
    grid->addWidget(bnSearchEvents, grid->rowCount(), 1, Qt::AlignLeft);
    connect(bnSearchEvents, &QPushButton::clicked, this, [this] { SearchEvents(); });

    tvEvents = new QTreeWidget(group);
    tvEvents->setObjectName(QStringLiteral("tvEvents"));
    tvEvents->setHeaderLabels({QStringLiteral("Discharge Events"), QStringLiteral("Strings"),
                               QStringLiteral("Maximum Duration")});
    tvEvents->setColumnWidth(0, 227);
    tvEvents->setColumnWidth(1, 190);
    tvEvents->setColumnWidth(2, 190);
    tvEvents->setRootIsDecorated(false);
    tvEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    tvEvents->setAlternatingRowColors(true);
    QPalette rows = tvEvents->palette();
    rows.setColor(QPalette::AlternateBase, QColor(0xF6, 0xF6, 0xF6));
    tvEvents->setPalette(rows);
    tvEvents->setMinimumHeight(140);
    tvEvents->header()->setSectionsClickable(true);
    tvEvents->header()->setSortIndicatorShown(true);
    // The tree's own sorting is not switched on. SortEvents moves the rows itself, because it
    // compares the event records and not the cell texts.
    connect(tvEvents->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortEvents(column); });
    connect(tvEvents, &QTreeWidget::itemSelectionChanged, this, [this] { EventClicked(); });
    grid->addWidget(tvEvents, grid->rowCount(), 0, 1, 2);
}

void TFalwickView::BuildDurationGroup()
{
    gbDuration = AddGroup(QStringLiteral("Duration"));
    auto *grid = static_cast<QGridLayout *>(gbDuration->layout());
    auto *choice = new QWidget(gbDuration);
    auto *line = new QHBoxLayout(choice);
    line->setContentsMargins(0, 0, 0, 0);
    rbAutomatic = NewRadio(*choice, "rbAutomatic", "Use Automatic");
    rbConfigure = NewRadio(*choice, "rbConfigure", "Configurer");
    rbAutomatic->setChecked(true);
    line->addWidget(rbAutomatic);
    line->addWidget(rbConfigure);
    line->addStretch();
    grid->addWidget(choice, 0, 0, Qt::AlignTop);

    pnManual = new QWidget(gbDuration);
    pnManual->setObjectName(QStringLiteral("pnManual"));
    auto *manual = new QGridLayout(pnManual);
    manual->setContentsMargins(0, 0, 0, 0);
    // List and chart are passed as references to pointers, so each call fills two members. The
    // connections further down need both calls to have run.
    const auto addTimes = [&](int row, const char *caption, const char *listName, QListWidget *&list,
                              const char *chartName, QCustomPlot *&chart) {
        manual->addWidget(new QLabel(QString::fromLatin1(caption), pnManual), row, 0, Qt::AlignTop);
        list = new QListWidget(pnManual);
        list->setObjectName(QString::fromLatin1(listName));
        list->setFixedWidth(90);
        manual->addWidget(list, row, 1);
        chart = NewCurrentsChart(*pnManual, chartName);
        manual->addWidget(chart, row, 2);
        manual->setRowStretch(row, 1);
    };
    addTimes(0, "Start Time:", "lbStartTimes", lbStartTimes, "chStart", chStart);
    addTimes(1, "End Time:", "lbEndTimes", lbEndTimes, "chEnd", chEnd);
    manual->setColumnStretch(2, 1);
    lbDuration = new QLabel(QStringLiteral("Duration: 00:00:00"), pnManual);
    lbDuration->setObjectName(QStringLiteral("lbDuration"));
    manual->addWidget(lbDuration, 2, 1, 1, 2);
    grid->addWidget(pnManual, 1, 0);
    grid->setRowStretch(1, 1);
    for (QCustomPlot *chart : {chStart, chEnd}) {
        reports::FormatEmptyLineChart(chart);
        chart->replot();
    }

    // Fires for a row picked by the user. FillDurationLists blocks it, and EventClicked then draws
    // both charts once itself.
    connect(lbStartTimes, &QListWidget::currentRowChanged, this, [this] {
        DrawStartChart();
        ShowDuration();
    });
    connect(lbEndTimes, &QListWidget::currentRowChanged, this, [this] {
        DrawEndChart();
        ShowDuration();
    });
    for (QRadioButton *button : {rbAutomatic, rbConfigure})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            // Switching radio buttons toggles two of them, one off and one on. Acting on the one
            // turned on gives a single layout pass.
            if (on)
                LayoutOptions();
        });
}

void TFalwickView::BuildOptionsGroup()
{
    gbOptions = AddGroup(QStringLiteral("Options"));
    auto *outer = static_cast<QGridLayout *>(gbOptions->layout());
    outer->setVerticalSpacing(0);

    // A frameless group: the note button takes a group's next row.
    auto *topGroup = new QGroupBox(gbOptions);
    topGroup->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0; padding: 0; }"));
    pnOptionsTop = topGroup;
    auto *top = new QGridLayout(pnOptionsTop);
    top->setContentsMargins(0, 0, 0, 0);
    cbSortByString = new QCheckBox(QStringLiteral("Sort Block details by String"), pnOptionsTop);
    cbSortByString->setObjectName(QStringLiteral("cbSortByString"));
    cbSortByString->setProperty("tag", 100);
    cbSortByString->setChecked(true);
    cbChartAlarms = new QCheckBox(QStringLiteral("Chart all Blocks with alarms"), pnOptionsTop);
    cbChartAlarms->setObjectName(QStringLiteral("cbChartAlarms"));
    cbChartAlarms->setProperty("tag", 100);
    top->addWidget(cbSortByString, 0, 0, 1, 3);
    top->addWidget(cbChartAlarms, 1, 0, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Pre-discharge data file:"), pnOptionsTop), 2, 0);
    edPreDischargeData = new QLineEdit(pnOptionsTop);
    edPreDischargeData->setObjectName(QStringLiteral("edPreDischargeData"));
    edPreDischargeData->setMinimumWidth(320);
    top->addWidget(edPreDischargeData, 2, 1);
    bnPreDischargeData = new QPushButton(QStringLiteral("..."), pnOptionsTop);
    bnPreDischargeData->setObjectName(QStringLiteral("bnPreDischargeData"));
    bnPreDischargeData->setFixedWidth(30);
    top->addWidget(bnPreDischargeData, 2, 2, Qt::AlignLeft);
    top->setColumnStretch(3, 1);
    connect(bnPreDischargeData, &QPushButton::clicked, this, [this] { ChoosePreDischargeData(); });
    AddNoteButton(*topGroup);
    outer->addWidget(pnOptionsTop, 0, 0);

    pnOptionsInner = new QWidget(gbOptions);
    auto *inner = new QVBoxLayout(pnOptionsInner);
    inner->setContentsMargins(0, 6, 0, 6);
    inner->setSpacing(6);
    outer->addWidget(pnOptionsInner, 1, 0);

    gbThreshold = new QGroupBox(QStringLiteral("Current Threshold"), pnOptionsInner);
    auto *threshold = new QVBoxLayout(gbThreshold);
    Compact(*threshold);
    // Radio buttons exclude one another among the children of one parent. Threshold and limits
    // each have a group box as parent, so the two choices stay independent.
    rbMonitorThreshold = NewRadio(*gbThreshold, "rbMonitorThreshold", "Use Battery Monitor Threshold");
    rbCustomThreshold = NewRadio(*gbThreshold, "rbCustomThreshold", "Create Custom Threshold");
    rbMonitorThreshold->setChecked(true);
    threshold->addWidget(rbMonitorThreshold);
    threshold->addWidget(rbCustomThreshold);
    pnThreshold = new QWidget(gbThreshold);
    auto *thresholdGrid = new QGridLayout(pnThreshold);
    thresholdGrid->setContentsMargins(0, 0, 0, 0);
    thresholdGrid->addWidget(new QLabel(QStringLiteral("Current Threshold"), pnThreshold), 0, 0);
    edThreshold = NewFloatEdit(*pnThreshold, "edThreshold", 2, 0);
    thresholdGrid->addWidget(edThreshold, 0, 1);
    thresholdGrid->addWidget(new QLabel(QStringLiteral("A"), pnThreshold), 0, 2);
    thresholdGrid->setColumnStretch(3, 1);
    auto *thresholdNote = new QLabel(
        QStringLiteral("Note the above custom threshold will override all monitor current thresholds for the report."),
        pnThreshold);
    thresholdNote->setWordWrap(true);
    thresholdGrid->addWidget(thresholdNote, 1, 0, 1, 4);
    threshold->addWidget(pnThreshold);
    threshold->addStretch();
    inner->addWidget(gbThreshold);

    gbLimits = new QGroupBox(QStringLiteral("Limits"), pnOptionsInner);
    auto *limits = new QVBoxLayout(gbLimits);
    Compact(*limits);
    rbMonitorLimits = NewRadio(*gbLimits, "rbMonitorLimits", "Use Battery Monitor Limits");
    rbCustomLimits = NewRadio(*gbLimits, "rbCustomLimits", "Create Custom Limits");
    rbMonitorLimits->setChecked(true);
    limits->addWidget(rbMonitorLimits);
    limits->addWidget(rbCustomLimits);
    pnLimits = new QWidget(gbLimits);
    auto *limitGrid = new QGridLayout(pnLimits);
    limitGrid->setContentsMargins(0, 0, 0, 0);
    limitGrid->setVerticalSpacing(2);
    limitGrid->addWidget(new QLabel(QStringLiteral("Min"), pnLimits), 0, 1);
    limitGrid->addWidget(new QLabel(QStringLiteral("Max"), pnLimits), 0, 2);
    // Adds just the caption and the unit. The edits are placed by hand, minimum in column 1 and
    // maximum in column 2, since most rows have only one of the two.
    const auto limitRow = [&](int row, const char *caption, const char *unit) {
        limitGrid->addWidget(new QLabel(QString::fromLatin1(caption), pnLimits), row, 0);
        limitGrid->addWidget(new QLabel(QString::fromUtf8(unit), pnLimits), row, 3);
    };
    limitRow(1, "Monoblock Voltage", "V");
    edMBVoltageMin = NewFloatEdit(*pnLimits, "edMBVoltageMin", 0, 0);
    limitGrid->addWidget(edMBVoltageMin, 1, 1);
    limitRow(2, "Monoblock Temperature", "ºC");
    edMBTemperatureMax = NewFloatEdit(*pnLimits, "edMBTemperatureMax", 0, 30);
    limitGrid->addWidget(edMBTemperatureMax, 2, 2);
    limitRow(3, "String Voltage", "V");
    edStringVoltageMin = NewFloatEdit(*pnLimits, "edStringVoltageMin", 0, 0);
    limitGrid->addWidget(edStringVoltageMin, 3, 1);
    limitRow(4, "String Current", "A");
    edStringCurrentMax = NewFloatEdit(*pnLimits, "edStringCurrentMax", 0, 0);
    limitGrid->addWidget(edStringCurrentMax, 4, 2);
    limitRow(5, "Ambient Temperature", "ºC");
    edAmbientTemperatureMin = NewFloatEdit(*pnLimits, "edAmbientTemperatureMin", 0, 15);
    limitGrid->addWidget(edAmbientTemperatureMin, 5, 1);
    edAmbientTemperatureMax = NewFloatEdit(*pnLimits, "edAmbientTemperatureMax", 0, 30);
    limitGrid->addWidget(edAmbientTemperatureMax, 5, 2);
    limitGrid->setColumnStretch(4, 1);
    auto *limitsNote = new QLabel(
        QStringLiteral("Note the above custom limits will override the battery monitor limits for the report."),
        pnLimits);
    limitsNote->setWordWrap(true);
    limitGrid->addWidget(limitsNote, 6, 0, 1, 5);
    limits->addWidget(pnLimits);
    limits->addStretch();
    inner->addWidget(gbLimits);

    gbFormatting = new QGroupBox(QStringLiteral("Formatting"), pnOptionsInner);
    // The new layout installs itself on the group box, which owns it. The cast below, for the
    // stretch column, depends on it.
    new QGridLayout(gbFormatting);
    AddFormatting(*gbFormatting);
    cbAutoscale = AddRememberedCheckBox(*gbFormatting, "cbAutoscale", "Autoscale charts", true);
    static_cast<QGridLayout *>(gbFormatting->layout())->setColumnStretch(2, 1);
    gbFormatting->setFixedHeight(FormattingHeight);
    inner->addWidget(gbFormatting);
    inner->addStretch();
    connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] { FormatChanged(); });

    for (QRadioButton *button : {rbMonitorThreshold, rbCustomThreshold, rbMonitorLimits, rbCustomLimits})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                LayoutOptions();
        });
}

// Brings visibility and fixed heights in line with the radio buttons. Heights do not follow the
// contents by themselves, so a row added to a group also needs its height constant raised.
void TFalwickView::LayoutOptions()
{
    const bool automatic = rbAutomatic->isChecked();
    gbDuration->setFixedHeight(automatic ? DurationAutomaticHeight : DurationManualHeight);
    pnManual->setVisible(!automatic);
    const bool customThreshold = rbCustomThreshold->isChecked();
    // The current threshold is offered for the automatic duration alone; with a manual duration
    // the user sets start and end directly.
    gbThreshold->setVisible(automatic);
    pnThreshold->setVisible(customThreshold);
    // A hidden group still reports its height, so it is set to 0 here to drop out of the sum
    // below.
    gbThreshold->setFixedHeight(!automatic ? 0 : customThreshold ? ThresholdCustomHeight : ThresholdMonitorHeight);
    const bool customLimits = rbCustomLimits->isChecked();
    pnLimits->setVisible(customLimits);
    gbLimits->setFixedHeight(customLimits ? LimitsCustomHeight : LimitsMonitorHeight);
    // setFixedHeight resizes at once, so height() already returns the new values. Automatic
    // duration with monitor settings gives 80 + 82 + 120 + 52 = 334; a manual duration with custom
    // limits gives 0 + 225 + 120 + 52 = 397.
    const int inner = gbThreshold->height() + gbLimits->height() + gbFormatting->height() + 52;
    pnOptionsInner->setFixedHeight(inner);
    gbOptions->setFixedHeight(pnOptionsTop->sizeHint().height() + inner + 24);
}

// These controls are disabled for other formats, not reset: SetReportItem writes their values in
// any case.
void TFalwickView::FormatChanged()
{
    const bool pdf = cbFormat->currentText() == QStringLiteral("PDF");
    for (QWidget *control : std::initializer_list<QWidget *>{cbChartAlarms, cbSortByString, cbAutoscale,
                                                             edPreDischargeData, bnPreDischargeData})
        control->setEnabled(pdf);
}

void TFalwickView::ChoosePreDischargeData()
{
    const auto dialogs = ClientDialogs();
    if (!dialogs)
        return;
    // A blank would split the pattern in two: "?" matches it.
    QString name = QString::fromStdString(FSiteName);
    name.replace(QLatin1Char(' '), QLatin1Char('?'));
    platform::TFileDialogOptions options;
    options.Title = "Pre-discharge data file";
    options.Folder = ReportsFolder() + "/Snapshots";
    // For a site named "North Hall" the first pattern becomes "*North?Hall*.dat", while the
    // caption in front keeps the blank.
    options.Filter = "DAT files for this system [" + FSiteName + "] (*" + name.toStdString() +
                     "*.dat);;CSV files (*.csv);;All files (*)";
    // When no file is chosen, the path already entered stays.
    if (const std::optional<std::string> chosen = dialogs->OpenFileName(options))
        edPreDischargeData->setText(QString::fromStdString(*chosen));
}

void TFalwickView::SiteSelected(int id)
{
    TReportForm::SiteSelected(id);
    // Removes the rows altogether, whereas SetSite just blanks their texts.
    tvEvents->clear();
}

void TFalwickView::SetSite(int id, const std::string &name)
{
    TReportForm::SetSite(id, name);
    // Rows that stay in the tree now hold indexes beyond the empty list, so SelectedEvent returns
    // null for them.
    FEvents.Clear();
    FStringDetails.Clear();
    BlankEventRows();
    // Keeps the clearing and refilling of the list from running StringsChanged.
    const QSignalBlocker quiet(lbStrings);
    lbStrings->clear();
    bool known = false;
    // The server is asked just for a controller the client knows; for any other id the strings
    // list stays empty.
    for (const TCvR3300 *r3300 : TCvR3300GuiMgr::Singleton().GetR3300s().Records())
        known = known || r3300->GetR3300ID() == id;
    if (!known)
        return;
    ServerCalls().GetStringDetailsForMonitor(id, FStringDetails);
    for (const TStringDetail *detail : FStringDetails.Records()) {
        auto *item = new QListWidgetItem(
            QString::fromStdString(detail->GetStringName() + " (" + std::to_string(detail->GetStringNumber()) + ")"));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // The number is stored beside the text because SearchEvents needs it and the caption "name
        // (number)" would have to be parsed.
        item->setData(NumberRole, detail->GetStringNumber());
        lbStrings->addItem(item);
    }
}

void TFalwickView::StringsChanged()
{
    // The events found belonged to the earlier choice of strings. With the list empty,
    // GetCanRunReport refuses even if a row is still selected.
    FEvents.Clear();
    BlankEventRows();
}

// The rows stay, without texts, until the next search.
void TFalwickView::BlankEventRows()
{
    for (int row = 0; row < tvEvents->topLevelItemCount(); ++row)
        for (int column = 0; column < tvEvents->columnCount(); ++column)
            tvEvents->topLevelItem(row)->setText(column, QString());
}

void TFalwickView::SearchEvents()
{
    try {
        // Lives inside the try block, so the wait cursor is gone before the handler reports an
        // error.
        const TWaitCursor wait;
        FEvents.Clear();
        std::vector<int> strings;
        // Collects the ticked strings afresh at each search, by the number stored in SetSite.
        for (int row = 0; row < lbStrings->count(); ++row)
            if (lbStrings->item(row)->checkState() == Qt::Checked)
                strings.push_back(lbStrings->item(row)->data(NumberRole).toInt());
        TCvServerModule calls = ServerCalls();
        GetHeadersForMBStrings(calls, FR3300ID, dsRange->FromDate(), dsRange->ToDate(), FEvents, "D", strings);
        FillEventsTree();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

void TFalwickView::FillEventsTree()
{
    tvEvents->clear();
    for (int index = 0; index < FEvents.Count(); ++index) {
        const TDischargeEvent &event = *FEvents.GetItem(index);
        auto *row = new QTreeWidgetItem(tvEvents);
        // The index into FEvents travels with the row, so the event is still found after
        // SortEvents has moved the rows.
        row->setData(0, EventRole, index);
        row->setText(0, QString::fromStdString(TableDateTime(event.GetEventDate())));
        row->setText(1, QString::fromStdString(event.GetMBStringsNum()));
        // A duration of zero leaves the cell blank instead of showing 00:00:00.
        if (event.GetDuration().Value != 0)
            row->setText(2, QString::fromStdString(FormatDateTime("hh:nn:ss", event.GetDuration())));
    }
}

void TFalwickView::SortEvents(int column)
{
    // Each click turns the direction round, also when it falls on another column than the last
    // one.
    FSortAscending = !FSortAscending;
    FSortColumn = column;
    tvEvents->header()->setSortIndicator(column, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Taking out and reselecting rows would otherwise signal a new selection, and EventClicked
    // would load the same samples from the server again.
    const QSignalBlocker quiet(tvEvents);
    // Removing a row loses its selection but not the item, so the pointer can be selected again at
    // the end.
    QTreeWidgetItem *selected = tvEvents->selectedItems().isEmpty() ? nullptr : tvEvents->selectedItems().front();
    std::vector<QTreeWidgetItem *> rows;
    while (tvEvents->topLevelItemCount() > 0)
        rows.push_back(tvEvents->takeTopLevelItem(0));
    const auto event = [this](const QTreeWidgetItem *row) -> const TDischargeEvent * {
        const int index = row->data(0, EventRole).toInt();
        return index < FEvents.Count() ? FEvents.GetItem(index) : nullptr;
    };
    const auto compare = [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        const TDischargeEvent *left = event(a);
        const TDischargeEvent *right = event(b);
        // A row without an event counts as equal to the others. After FEvents was emptied this
        // holds for all rows, and the stable sort leaves them as they are.
        if (!left || !right)
            return false;
        int result = 0;
        // The second comparison yields 0 or 1, so the result is -1, 0 or 1 as with a text
        // comparison.
        if (FSortColumn == 0)
            result = left->GetEventDate() < right->GetEventDate() ? -1 : right->GetEventDate() < left->GetEventDate();
        else if (FSortColumn == 1)
            result = QString::fromStdString(left->GetMBStringsNum())
                         .compare(QString::fromStdString(right->GetMBStringsNum()), Qt::CaseInsensitive);
        else
            result = left->GetDuration() < right->GetDuration() ? -1 : right->GetDuration() < left->GetDuration();
        // Equal rows give false in both directions, as the sort requires. Descending order
        // therefore also keeps equal rows in their previous order.
        return FSortAscending ? result < 0 : result > 0;
    };
    std::stable_sort(rows.begin(), rows.end(), compare);
    for (QTreeWidgetItem *row : rows)
        tvEvents->addTopLevelItem(row);
    if (selected)
        selected->setSelected(true);
}

// Null means that no row is selected or that its event is no longer in FEvents. The pointer
// belongs to FEvents and must not be kept across a new search.
const TDischargeEvent *TFalwickView::SelectedEvent() const
{
    const QList<QTreeWidgetItem *> selected = tvEvents->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int index = selected.front()->data(0, EventRole).toInt();
    return index < FEvents.Count() ? FEvents.GetItem(index) : nullptr;
}

void TFalwickView::EventClicked()
{
    try {
        const TWaitCursor wait;
        // Old samples go first. If no event is selected, the steps below then work on the inverted
        // bounds and give empty lists and charts.
        ClearEventData();
        if (const TDischargeEvent *event = SelectedEvent())
            LoadEventData(*event);
        // Must precede the charts, which read the chosen offsets from the lists. It blocks the
        // lists' signals, hence the explicit calls after it.
        FillDurationLists();
        DrawStartChart();
        DrawEndChart();
        ShowDuration();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

// The bounds start inverted: the first samples set both.
void TFalwickView::ClearEventData()
{
    FEventData.clear();
    FEarliest = EncodeDateTime(9999, 12, 31, 23, 59, 59, 999);
    FLatest = EncodeDate(100, 1, 1);
}

void TFalwickView::LoadEventData(const TDischargeEvent &event)
{
    // The setting is in seconds and is applied to both sides of the event: 60 would search from
    // one minute before to one minute after.
    const double window = VeltoClientIniConsts().ReportEventGroupTimeWindow * OneSecond;
    const TDateTime date = event.GetEventDate();
    TCvServerModule calls = ServerCalls();
    TDeviceInputs inputs;
    calls.GetDeviceInputsForR3300ByType(FR3300ID, StringCurrentDeviceType, inputs);
    // Goes through the controller's inputs of this type without filtering by the event's strings,
    // so the charts may show more strings than the event names.
    for (const TDeviceInput *input : inputs.Records()) {
        TIntegerList headerIds;
        calls.GetDeviceInputDataHeaderIdsByDateRange(input->GetDeviceInputID(), date - window, date + window,
                                                     headerIds);
        if (headerIds.Count() == 0)
            continue;
        TDeviceInputDataHeaders headers;
        calls.GetDeviceInputDataHeaders(headerIds, headers);
        for (const TDeviceInputDataHeader *header : headers.Records()) {
            TIntegerList sampleIds;
            calls.GetDeviceInputDataDetailIDs(header->GetDeviceInputDataHeaderID(), sampleIds);
            // A header without samples still gets an entry with an empty list; it does not move
            // the bounds.
            auto samples = std::make_unique<TDeviceInputDataDetails>();
            if (sampleIds.Count() > 0)
                calls.GetDeviceInputDataDetails(sampleIds, *samples);
            samples->SetSortFields("RecordedTime");
            samples->SetSortAscending(true);
            // The order by time is needed twice: GetFirst and GetLast serve as the bounds just
            // below, and DrawChart tells the plot that its data is already sorted.
            samples->Sort();
            if (const TDeviceInputDataDetail *first = samples->GetFirst()) {
                FEarliest = std::min(FEarliest, first->GetRecordedTime());
                FLatest = std::max(FLatest, samples->GetLast()->GetRecordedTime());
            }
            TEventData entry;
            entry.Key = std::to_string(input->GetDeviceInputID());
            // Input and header belong to lists local to this function, so copies are kept. The
            // samples have a list of their own and are moved instead.
            entry.Input = CopyItem(*input);
            entry.Header = CopyItem(*header);
            entry.Samples = std::move(samples);
            FEventData.push_back(std::move(entry));
        }
    }
}

void TFalwickView::FillDurationLists()
{
    const TDischargeDurationLists lists = DischargeDurationLists(FEarliest, FLatest);
    const auto fill = [this](QListWidget &list, const std::vector<int> &seconds) {
        // Without this, clearing and filling would redraw a chart for every change of the current
        // row.
        const QSignalBlocker quiet(&list);
        list.clear();
        for (const int offset : seconds) {
            auto *item = new QListWidgetItem(
                QString::fromStdString(FormatDateTime("hh:nn:ss", FEarliest + offset * OneSecond)), &list);
            // The text shows the time of day, the data holds the offset in seconds from FEarliest;
            // StartOffset and EndOffset read the latter.
            item->setData(SecondsRole, offset);
        }
    };
    fill(*lbStartTimes, lists.Start);
    fill(*lbEndTimes, lists.End);
    // The blockers inside fill ended with each call, so the selection below needs its own.
    const QSignalBlocker quietStart(lbStartTimes);
    const QSignalBlocker quietEnd(lbEndTimes);
    // The first start and the last end are preselected, which gives the longest duration on offer.
    if (lbStartTimes->count() > 0)
        lbStartTimes->setCurrentRow(0);
    if (lbEndTimes->count() > 0)
        lbEndTimes->setCurrentRow(lbEndTimes->count() - 1);
}

int TFalwickView::StartOffset() const
{
    const QListWidgetItem *item = lbStartTimes->currentItem();
    // With an empty list there is no current item, and the offset falls back to 0.
    return item ? item->data(SecondsRole).toInt() : 0;
}

int TFalwickView::EndOffset() const
{
    const QListWidgetItem *item = lbEndTimes->currentItem();
    return item ? item->data(SecondsRole).toInt() : 0;
}

TDateTime TFalwickView::StartTime() const { return FEarliest + StartOffset() * OneSecond; }

TDateTime TFalwickView::EndTime() const { return FEarliest + EndOffset() * OneSecond; }

// Draws the opening of the discharge, stretched if the chosen start lies later. With a span of 2
// h, a start at 8 s shows samples before 184 s and a start at 600 s those before 604 s.
void TFalwickView::DrawStartChart()
{
    const long long span = MillisecondsBetween(FEarliest, FLatest);
    const long long start = static_cast<long long>(StartOffset()) * 1000;
    const long long before = std::max(start, std::min(ChartLeadMs, span)) + StepMs;
    DrawChart(*chStart, [&](long long at) { return at < before; }, StartTime());
}

void TFalwickView::DrawEndChart()
{
    const long long span = MillisecondsBetween(FEarliest, FLatest);
    const long long end = std::min(static_cast<long long>(EndOffset()) * 1000, span);
    // Takes the earlier of the chosen end and three minutes before the last sample, then goes back
    // 20 s more, but not below 0. With a span of 7200 s, an end at 7200 s shows samples from 7000
    // s and an end at 6000 s those from 5980 s.
    const long long from = std::max(std::min(end, std::max(span - ChartLeadMs, 0LL)) - EndChartBackMs, 0LL);
    DrawChart(*chEnd, [&](long long at) { return at >= from; }, AddMilliseconds(FEarliest, end));
}

// Draws one graph per entry of FEventData with the samples that keep accepts by their offset in
// milliseconds, and a vertical line at the marker.
template <class TKeep> void TFalwickView::DrawChart(QCustomPlot &chart, TKeep keep, TDateTime marker)
{
    chart.clearGraphs();
    chart.clearItems();
    reports::FormatEmptyLineChart(&chart);
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    // The axis labels are formatted as UTC, so the computer's time zone does not shift them.
    ticker->setDateTimeSpec(Qt::UTC);
    chart.xAxis->setTicker(ticker);
    chart.xAxis->setTickLabelRotation(90);
    chart.yAxis->setLabel(QStringLiteral("String Current(A)"));
    chart.legend->setVisible(false);

    // Starting from opposite infinities lets the first sample set both ends. If low is still above
    // high afterwards, there was no sample.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double first = low;
    double last = -low;
    for (const TEventData &entry : FEventData) {
        QCPGraph *graph = chart.addGraph();
        graph->setPen(QPen(QColor(0x80, 0x80, 0x80)));
        QVector<double> keys;
        QVector<double> values;
        for (const TDeviceInputDataDetail *sample : entry.Samples->Records()) {
            const double value = sample->GetValue();
            // The value range is taken before the filter, so the start and end charts share one
            // vertical scale and can be compared.
            low = std::min(low, value);
            high = std::max(high, value);
            if (!keep(MillisecondsBetween(FEarliest, sample->GetRecordedTime())))
                continue;
            keys.push_back(reports::ChartTimeKey(sample->GetRecordedTime()));
            values.push_back(value);
        }
        if (!keys.isEmpty()) {
            first = std::min(first, keys.front());
            last = std::max(last, keys.back());
        }
        // The last argument says that the keys are already in ascending order; it relies on the
        // sort in LoadEventData.
        graph->setData(keys, values, true);
    }
    if (low > high) {
        // No samples: an empty chart on the unit square.
        chart.clearGraphs();
        chart.xAxis->setRange(0, 1);
        chart.yAxis->setRange(0, 1);
        chart.replot();
        return;
    }
    const double at = reports::ChartTimeKey(marker);
    // The range is widened to the marker, which would otherwise be cut off when it lies outside
    // the samples kept.
    chart.xAxis->setRange(std::min(first, at), std::max(last, at));
    chart.yAxis->setRange(low, high);
    // The item registers itself with the chart, which owns it. The clearItems call at the next
    // drawing removes it.
    auto *line = new QCPItemLine(&chart);
    line->setPen(QPen(Qt::black));
    line->start->setCoords(at, low);
    line->end->setCoords(at, high);
    chart.replot();
}

void TFalwickView::ShowDuration()
{
    // The result is negative, with a leading minus, when the chosen end lies before the start.
    // Offsets 8 and 68 show 00:01:00.
    lbDuration->setText(QString::fromStdString("Duration: " + DurationText(EndOffset() - StartOffset())));
}

bool TFalwickView::GetCanRunReport()
{
    bool checked = false;
    for (int row = 0; row < lbStrings->count(); ++row)
        checked = checked || lbStrings->item(row)->checkState() == Qt::Checked;
    // The count of events is checked as well, because a blanked row can stay selected after its
    // event is gone.
    return checked && !tvEvents->selectedItems().isEmpty() && FEvents.Count() > 0;
}

void TFalwickView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    SaveFormState();
    item.SetReportType(rtFalwick);
    const TDischargeEvent *event = SelectedEvent();
    // Without an event the item keeps just what the base class and the report type have set, and
    // nothing is uploaded.
    if (!event)
        return;
    const TDateTime date = event->GetEventDate();
    const std::string strings = event->GetMBStringsNum();
    // Converts the six limits to thousandths. The custom threshold further down is written as
    // entered, without this conversion.
    const auto limit = [](const TCvFloatSpinEdit *edit) { return DischargeLimitValue(edit->Value()); };
    // The event's date serves as both start and end of the period; the chosen part of the
    // discharge goes as the StartTime and EndTime offsets.
    TReportParameterText text = ReportHead(date, date, FR3300ID, TReportPeriodForm::DateTimes);
    // Custom values are written whichever radio button is on, and the lines "Limits enabled",
    // "AutomaticDuration" and "UseCustomThreshold" record the choices beside them.
    text.Section("Falwick")
        .Line("Group", 0)
        .Line("MBStrings", strings)
        .Line("ChartAlarms", YesNo(cbChartAlarms->isChecked()))
        .Line("SortByString", YesNo(cbSortByString->isChecked()))
        .Line("ReportingDuration", "Maximum")
        .Line("AutoScale", YesNo(cbAutoscale->isChecked()))
        .Line("Temperature type", TemperatureType())
        .Line("RawDataFormat", RawDataFormat())
        .Line("PreDischargeData", edPreDischargeData->text().toStdString())
        .Line("Limits enabled", rbCustomLimits->isChecked() ? 1 : 0)
        .Line("MB Voltage Min", limit(edMBVoltageMin))
        .Line("MB Temperature Max", limit(edMBTemperatureMax))
        .Line("String Voltage Min", limit(edStringVoltageMin))
        .Line("String Current Max", limit(edStringCurrentMax))
        .Line("Ambient Temperature Min", limit(edAmbientTemperatureMin))
        .Line("Ambient Temperature Max", limit(edAmbientTemperatureMax))
        .Line("AutomaticDuration", YesNo(rbAutomatic->isChecked()))
        .Line("StartTime", StartOffset())
        .Line("EndTime", EndOffset())
        .Line("UseCustomThreshold", YesNo(rbCustomThreshold->isChecked()))
        .Line("CustomThreshold", edThreshold->Value());
    // The commas are replaced just in the name, where "1,2" becomes "1_2"; the MBStrings parameter
    // keeps them.
    std::string stringsInName = strings;
    std::replace(stringsInName.begin(), stringsInName.end(), ',', '_');
    FillItem(item, rtFalwick, date, date, text.Text(),
             "Discharge - " + FSiteName + " - Strings " + stringsInName + " - " + FileNameDateTime(date) + " - DR");
    item.SetR3300ID(FR3300ID);
    // After the checks of the item: a refused request uploads nothing.
    UploadPreDischargeData(edPreDischargeData->text().toStdString());
}

void TFalwickView::UploadPreDischargeData(const std::string &path)
{
    std::error_code error;
    // An empty path, or one that is not a regular file, is skipped without a message. The
    // error_code form keeps a failed lookup from throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return;
    // A read error throws from here and so stops the request too. The server receives the file's
    // bare name, without its folder.
    const std::string text = ReadTextWithCrLf(path);
    // The server's refusal, an error reply or a failed write alike, stops
    // the request: the report would be made without the operator's data.
    ServerCalls().UploadFileByName(std::filesystem::path(path).filename().string(), text,
                                   TCvServerModule::UploadToReportData, false);
}
