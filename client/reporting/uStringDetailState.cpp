/*
 * Builds the two option sets for showing a string's readings and derives from one of them the
 * lists of type numbers each display uses.
 */
#include "client/reporting/uStringDetailState.h"

#include <initializer_list>

namespace {

// Appends to the list, so it expects an empty one.
void Fill(TIntegerList &group, std::initializer_list<int> types)
{
    for (int type : types)
        group.Add(type);
}

} // namespace

// Exactly the member defaults, so changing a default in the struct changes this variant.
TStringDetailVariant DetailedWindowVariant()
{
    return {};
}

// Sets every member itself and so does not follow later changes to the defaults.
TStringDetailVariant DailyDataVariant()
{
    TStringDetailVariant variant;
    variant.WithOhmicRise = false;
    variant.StatsNeedTrendDownload = true;
    variant.WhiteStringPanels = true;
    variant.ClearMissingStringValue = true;
    variant.StringStateText = false;
    variant.CountsWithCaption = true;
    variant.ChartsReversed = true;
    variant.ChartAreaHeightPerType = 500;
    variant.ChartMargins = QMargins(2, 3, 2, 2);
    // Emptied on purpose: the default is 3, and an empty value differs from 0, as with BarGrouping
    // below.
    variant.FollowingChartTopMargin.reset();
    variant.BottomAxisLongName = false;
    variant.LimitLineColor = QColor(214, 45, 64);
    variant.WarningLineColor = QColor(255, 191, 59);
    variant.BarGrouping.reset();
    variant.PreviousDayItem = false;
    variant.FirstColumnCaption = "MB";
    variant.TableHints = true;
    variant.RefreshModuleKeys = true;
    variant.LithiumOutputWithoutState = true;
    variant.StemSuffix = "DD";
    return variant;
}

TStringDetailDisplayGroups RegisterDisplayTypes(const TStringDetailVariant &variant)
{
    TStringDetailDisplayGroups groups;
    Fill(groups.StringStats, {3, 4, 11, 2, 10, 26, 63, 64, 66, 67});
    // Type 13 has to be added to or left out of all three lists together.
    if (variant.WithOhmicRise) {
        Fill(groups.MonoblockStats, {1, 7, 5, 13});
        Fill(groups.Graph, {1, 7, 5, 13});
        Fill(groups.Table, {1, 7, 5, 12, 13, 9});
    } else {
        Fill(groups.MonoblockStats, {1, 7, 5});
        Fill(groups.Graph, {1, 7, 5});
        Fill(groups.Table, {1, 7, 5, 12, 9});
    }
    return groups;
}
