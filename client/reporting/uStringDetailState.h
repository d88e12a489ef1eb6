#pragma once

#include "KroShare/uIntegerList.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/rules/uDataPointWithLimitBroker.h"

#include <QColor>
#include <QMargins>

#include <cstdint>
#include <optional>
#include <string>

using namespace kroshare;
using namespace model;

// The detailed string status window and the graph-by-day view show one
// string's readings the same way; what differs between them is gathered
// here, so that the shared panels, charts, table and outputs take it as a
// value instead of asking which window they serve.
struct TStringDetailVariant {
    // Ohmic Rise (type 13) among the monoblock statistics, chart and table types.
    bool WithOhmicRise = true;
    // A statistics panel also needs the type's trend download.
    bool StatsNeedTrendDownload = false;
    // String value panels keep their own white instead of the parent's colour.
    bool WhiteStringPanels = false;
    // A string value panel without a reading shows "-" instead of keeping its value.
    bool ClearMissingStringValue = false;
    // The string state is shown as a text (else kept for the outputs only).
    bool StringStateText = true;
    // The count panels read "<n> Alarms" / "<n> Warnings" instead of bare counts.
    bool CountsWithCaption = false;
    // Charts in reverse order of the supported types.
    bool ChartsReversed = false;
    // The chart area's height per supported type before adding charts; 0: as laid out.
    int ChartAreaHeightPerType = 0;
    // Chart margins (left, top, right, bottom); with FollowingChartTopMargin
    // set, a chart after the first gets that top margin and the one above it
    // a bottom margin of 2.
    QMargins ChartMargins{2, 10, 2, 10};
    std::optional<int> FollowingChartTopMargin = 3;
    // Bottom axis titled with the long type name instead of the description.
    bool BottomAxisLongName = true;
    QColor LimitLineColor{233, 75, 59};
    QColor WarningLineColor{255, 182, 28};
    // Bar grouping without lithium; none: the helper's default.
    std::optional<int> BarGrouping = 0;
    // The chart menu's "Previous Day".
    bool PreviousDayItem = true;
    // Caption of the table's first column.
    std::string FirstColumnCaption = "Block";
    // Table hints with error-code descriptions.
    bool TableHints = false;
    // Lithium module rows look their keys up on every paint instead of once.
    bool RefreshModuleKeys = false;
    // Lithium output passes string state -3.
    bool LithiumOutputWithoutState = false;
    // Suffix of the output file stem.
    std::string StemSuffix = "SD";
};

TStringDetailVariant DetailedWindowVariant();
TStringDetailVariant DailyDataVariant();

// The display groups of a variant, filled once (RegisterDisplayTypes).
struct TStringDetailDisplayGroups {
    TIntegerList StringStats;
    TIntegerList MonoblockStats;
    TIntegerList Graph;
    TIntegerList Table;
};

TStringDetailDisplayGroups RegisterDisplayTypes(const TStringDetailVariant &variant);

// The working state both windows hold: the controller and string shown and
// the readings cache every display reads. Window thread only; the panels,
// charts, table and outputs borrow it for the window's lifetime.
struct TStringDetailState {
    explicit TStringDetailState(TStringDetailVariant variant)
        : Variant(std::move(variant)), Groups(RegisterDisplayTypes(Variant))
    {
    }
    TStringDetailState(const TStringDetailState &) = delete;
    TStringDetailState &operator=(const TStringDetailState &) = delete;

    const TStringDetailVariant Variant;
    const TStringDetailDisplayGroups Groups;

    std::int32_t R3300ID = 0;
    std::int32_t MonitorType = -1;    // 1 R3300, 2 R3302, -1 unknown
    std::int32_t MonitorSubType = -1;
    bool MonitorIsLithium = false;    // model 2, sub-type 1
    std::int32_t StringNumber = 0;
    std::string StringName;
    std::int32_t StringState = 5;     // whose limits the readings carry
    std::int32_t MonoblockNumber = 0; // of the last chart press; -1 beside the bars
    bool ShowLimits = true;

    TDataPointWithLimitBroker PointBroker;
    TSupportedMeasurementTypes MeasurementTypes;
};
