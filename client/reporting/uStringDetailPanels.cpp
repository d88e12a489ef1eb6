/*
 * Builds and fills the number panels that a string window places in its layout. The setup methods
 * throw away the old panels and make new ones from the types and display groups in FState; the
 * update methods only walk the panels that exist, so they show nothing until a setup has run.
 * Figures come from FState.PointBroker, and the string voltage reading also flows back into
 * FState.StringState. The alarm counts depend on no panel and can be refreshed on their own.
 */
#include "client/reporting/uStringDetailPanels.h"

#include "client/reporting/uReportColor.h"
#include "client/reporting/uStatusDetailedStatsPanel.h"
#include "client/reporting/uStatusDetailedStringStatsPanel.h"
#include "client/reporting/uStringDetailState.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace model;

namespace {

// String value panels run top to bottom, four to a column.
constexpr int StringStatsPerColumn = 4;
constexpr int StringStatsAreaMargin = 15;
constexpr int RowCaptionsWidth = 54;
constexpr int RowCaptionHeight = 22;
// In the order of TStatusDetailedStatsPanel::RowTops. RowCaptionColumn loops to a literal 5, so a
// further caption needs that bound and a matching row top as well.
const char *const RowCaptions[] = {"Avg:", "Med:", "Var:", "Min:", "Max:"};
constexpr int StringVoltageType = 3;

QLabel *CountLabel(QWidget *parent, const QColor &background)
{
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the Window colour set below, and the white digits
    // would lose their background.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Uses the panels' own height and row tops; together with the top alignment in the layout this
// keeps each caption level with its figures.
QWidget *RowCaptionColumn(QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setFixedSize(RowCaptionsWidth, TStatusDetailedStatsPanel::PanelHeight);
    for (int row = 0; row < 5; ++row) {
        auto *caption = new QLabel(QString::fromLatin1(RowCaptions[row]), column);
        caption->setGeometry(0, TStatusDetailedStatsPanel::RowTops[row], RowCaptionsWidth, RowCaptionHeight);
    }
    return column;
}

// The channel numbers of a type's inputs, in list order.
std::vector<int> Channels(const TSupportedMeasurementType &type)
{
    // A type with no channels yields an empty vector and so gets no string value panel.
    TIntegerList channels;
    channels.SetCommaDelimited(type.GetDeviceChannels());
    std::vector<int> numbers;
    for (int i = 0; i < channels.Count(); ++i)
        numbers.push_back(channels.Get(i));
    return numbers;
}

} // namespace

TStringDetailPanels::TStringDetailPanels(TStringDetailState &state, QWidget *parent) : FState(state)
{
    StringStatsArea = new QWidget(parent);
    StringStatsArea->setFixedWidth(EmptyStringStatsWidth);
    // Leaves room for one full column of four panels even while there are fewer.
    StringStatsArea->setMinimumHeight(StringStatsPerColumn * TStatusDetailedStringStatsPanel::PanelHeight);

    StatisticsArea = new QWidget(parent);
    auto *statistics = new QHBoxLayout(StatisticsArea);
    statistics->setContentsMargins(0, 0, 0, 0);
    statistics->setSpacing(0);
    statistics->addWidget(RowCaptionColumn(StatisticsArea), 0, Qt::AlignTop);
    // The panels get a row widget of their own, so a rebuild can insert at position 0 without
    // moving ahead of the captions.
    FStatsRow = new QWidget(StatisticsArea);
    auto *row = new QHBoxLayout(FStatsRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    statistics->addWidget(FStatsRow, 0, Qt::AlignTop);
    statistics->addStretch();

    WarningCount = CountLabel(parent, ReportColor(ReportWarningColorValue));
    AlarmCount = CountLabel(parent, ReportColor(ReportAlarmColorValue));
    // Must follow the creation of both labels, since WriteCounts writes to each without a null
    // check.
    ResetAlarmCount();

    if (FState.Variant.StringStateText) {
        StateText = new QLabel(QStringLiteral("Unknown State"), parent);
        StateText->setAlignment(Qt::AlignCenter);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(16);
        font.setBold(true);
        StateText->setFont(font);
        QPalette palette = StateText->palette();
        palette.setColor(QPalette::WindowText, QColor(54, 54, 54));
        StateText->setPalette(palette);
    }
}

// Defined here because the header only forward-declares the panel classes, and unique_ptr needs
// the complete types to delete them.
TStringDetailPanels::~TStringDetailPanels() = default;

void TStringDetailPanels::SetupStatisticsPanels()
{
    ClearStatisticsPanels();
    const TSupportedMeasurementTypes &types = FState.MeasurementTypes;
    auto *row = static_cast<QHBoxLayout *>(FStatsRow->layout());
    // For types A, B, C the row reads A, B, C while FStatsPanels holds C, B, A.
    for (int i = types.Count() - 1; i >= 0; --i) {
        const TSupportedMeasurementType &type = *types.GetItem(i);
        const int number = type.GetDeviceType();
        if (FState.Groups.MonoblockStats.IndexOf(number) < 0)
            continue;
        if (FState.Variant.StatsNeedTrendDownload && !type.GetDoesTrendDownload())
            continue;
        auto panel = std::make_unique<TStatusDetailedStatsPanel>(FStatsRow);
        panel->SetMeasurementType(number);
        // Walked from the last type, each goes in front: shown in the types' order.
        row->insertWidget(0, panel.get());
        // A child added to a window that is already visible stays hidden until it is shown
        // explicitly.
        panel->show();
        FStatsPanels.push_back(std::move(panel));
    }
}

void TStringDetailPanels::ClearStatisticsPanels()
{
    // Deleting a widget also takes it out of its layout and its parent, so Qt does not delete it
    // again. Pointers handed out by FindStatsPanel are invalid afterwards.
    FStatsPanels.clear();
}

void TStringDetailPanels::UpdateStatisticsPanels()
{
    for (const auto &panel : FStatsPanels) {
        const TDataPointStatistics figures =
                FState.PointBroker.CalculateStatistics(FState.R3300ID, FState.StringNumber, panel->DeviceType());
        // Mind the argument order: the block numbers go in minimum first, the values maximum
        // first.
        panel->UpdateStats(figures.MinMonoblock, figures.MaxMonoblock, true, figures.MaxValue, figures.MinValue,
                           figures.Variation, figures.Median, figures.Average);
    }
}

void TStringDetailPanels::SetupStringStats()
{
    ClearStringStats();
    StringStatsArea->setFixedWidth(EmptyStringStatsWidth);
    for (const TSupportedMeasurementType *type : FState.MeasurementTypes.Records()) {
        const int number = type->GetDeviceType();
        if (FState.Groups.StringStats.IndexOf(number) < 0)
            continue;
        for (const int channel : Channels(*type)) {
            auto panel = std::make_unique<TStatusDetailedStringStatsPanel>(StringStatsArea);
            if (!FState.Variant.WhiteStringPanels)
                panel->setAutoFillBackground(false);
            panel->SetChannelNumber(channel);
            panel->SetMeasurementType(number);
            const int index = static_cast<int>(FStringStatsPanels.size());
            // The area has no layout, so panels are placed by hand. Index 5 lands in the second
            // column (5 / 4 = 1), second row (5 % 4 = 1).
            panel->move(index / StringStatsPerColumn * TStatusDetailedStringStatsPanel::PanelWidth,
                        index % StringStatsPerColumn * TStatusDetailedStringStatsPanel::PanelHeight);
            panel->show();
            FStringStatsPanels.push_back(std::move(panel));
        }
    }
    const int count = static_cast<int>(FStringStatsPanels.size());
    // Three panels give 3 / 4 + 1 = 1 column, five give 2; with no panels the width of one column
    // remains.
    StringStatsArea->setFixedWidth((count / StringStatsPerColumn + 1) * TStatusDetailedStringStatsPanel::PanelWidth +
                                   StringStatsAreaMargin);
}

void TStringDetailPanels::ClearStringStats()
{
    FStringStatsPanels.clear();
}

void TStringDetailPanels::UpdateStringStatsPanels()
{
    for (const auto &panel : FStringStatsPanels) {
        const TDataPointWithLimit *point = FState.PointBroker.GetDataPoint(
                FState.R3300ID, FState.StringNumber, panel->ChannelNumber(), panel->DeviceType());
        if (point == nullptr) {
            // Variants without this flag keep showing the last value. A missing string voltage
            // likewise leaves StringState as it was.
            if (FState.Variant.ClearMissingStringValue)
                panel->ClearLabel();
            continue;
        }
        panel->SetHasWarning(point->GetInWarning());
        panel->SetHasAlarm(point->GetInAlarm());
        panel->SetValue(true, point->GetValue());
        // If several string voltage channels have readings, the last panel in the list decides the
        // state.
        if (panel->DeviceType() == StringVoltageType) {
            FState.StringState = point->GetLimitsStringState();
            if (StateText != nullptr)
                StateText->setText(QString::fromStdString(StringEnumToStringState(FState.StringState)));
        }
    }
}

void TStringDetailPanels::UpdateAlarmCount()
{
    int warnings = 0;
    int alarms = 0;
    // Needed only for the call; just the two totals are displayed.
    std::vector<int> warningBlocks;
    std::vector<int> alarmBlocks;
    FState.PointBroker.CountAlarms(FState.R3300ID, FState.StringNumber, true, warnings, alarms, warningBlocks,
                                   alarmBlocks);
    WriteCounts(warnings, alarms);
}

void TStringDetailPanels::ResetAlarmCount()
{
    // Touches the labels alone, so the next UpdateAlarmCount brings back whatever the broker still
    // holds.
    WriteCounts(0, 0);
}

TStatusDetailedStatsPanel *TStringDetailPanels::FindStatsPanel(int measurementType) const
{
    // Searches from the last supported type backwards, because that is how the panels were added.
    // The panel stays owned by this object and lasts until the next setup or clear.
    for (const auto &panel : FStatsPanels)
        if (panel->DeviceType() == measurementType)
            return panel.get();
    return nullptr;
}

void TStringDetailPanels::WriteCounts(int warnings, int alarms)
{
    // With 3 warnings the label reads "3 Warnings" or plain "3".
    if (FState.Variant.CountsWithCaption) {
        WarningCount->setText(QStringLiteral("%1 Warnings").arg(warnings));
        AlarmCount->setText(QStringLiteral("%1 Alarms").arg(alarms));
    } else {
        WarningCount->setText(QString::number(warnings));
        AlarmCount->setText(QString::number(alarms));
    }
}
