/*
 * Gives chart settings their starting values and copies them from one object to another. The
 * InitializeInstance methods of the rules classes set the defaults, and the line settings do so
 * through Clear, which also serves to empty them for reuse. A copy starts in AssignTo, which turns
 * the call round so that the destination pulls the values in through AssignSettings. The bar and
 * line versions take over their own fields first and then hand the source to the base version for
 * the common ones. AddLine fills the list of line set-ups, one per call.
 */
#include "reports/uChartHelperSettings.h"

namespace reports {

KRO_ITEM_IMPLEMENTATION(TChartHelperSettings, TChartHelperSettings_Rules, "ChartHelperSettings", "", 1,
                        TChartHelperSettings_FIELDS)
KRO_ITEM_IMPLEMENTATION(TBarChartHelperSettings, TBarChartHelperSettings_Rules, "BarChartHelperSettings", "", 1,
                        TBarChartHelperSettings_FIELDS)
KRO_ITEM_IMPLEMENTATION(TSeriesSetup, TSeriesSetup_Rules, "ChartSeriesSetup", "", 1, TSeriesSetup_FIELDS)
KRO_ITEM_IMPLEMENTATION(TLineChartHelperSettings, TLineChartHelperSettings_Rules, "LineChartHelperSettings", "", 1,
                        TLineChartHelperSettings_FIELDS)

// ---- TChartHelperSettings ----

void TChartHelperSettings_Rules::InitializeInstance(TChartHelperSettings &settings)
{
    settings.SetLimitLineWidth(1);
    settings.SetLegendPosition(laBottom);
}

void TChartHelperSettings::AssignTo(TItem &dest) const
{
    // The destination decides how the copy goes: chart settings of some kind pull the values from
    // this object, and any other item is left to the inherited AssignTo.
    auto *settings = dynamic_cast<TChartHelperSettings *>(&dest);
    if (!settings) {
        TItem::AssignTo(dest);
        return;
    }
    // The bracket lives until the method returns, so it spans every setter call of the copy.
    TItemUpdate bracket(*settings);
    settings->AssignSettings(*this);
}

void TChartHelperSettings::AssignSettings(const TChartHelperSettings &source)
{
    // The common fields are copied one by one, so a field added to the base settings needs a line
    // here or it is lost in every copy.
    SetView3D(source.GetView3D());
    SetLimitLineWidth(source.GetLimitLineWidth());
    SetLimitLineColor(source.GetLimitLineColor());
    SetTitleVisible(source.GetTitleVisible());
    SetAutoScale(source.GetAutoScale());
    SetLeftAxisMax(source.GetLeftAxisMax());
    SetLeftAxisIncrement(source.GetLeftAxisIncrement());
    SetLeftAxisMin(source.GetLeftAxisMin());
    SetRightAxisMax(source.GetRightAxisMax());
    SetRightAxisIncrement(source.GetRightAxisIncrement());
    SetRightAxisMin(source.GetRightAxisMin());
    SetTitle(source.GetTitle());
    SetLegendPosition(source.GetLegendPosition());
    SetLimitIsUnknown(source.GetLimitIsUnknown());
}

// ---- TBarChartHelperSettings ----

void TBarChartHelperSettings_Rules::InitializeInstance(TBarChartHelperSettings &settings)
{
    settings.SetAutoScaleBottomAxis(true);
    settings.SetBarColorFail(QColor(255, 0, 0));
    settings.SetBarColorNormal(QColor(0, 204, 0));
    settings.SetBottomAxisGrouping(true);
    settings.SetBarColorNoLimits(QColor(0, 0, 255));
    settings.SetShowLimits(true);
}

void TBarChartHelperSettings::AssignSettings(const TChartHelperSettings &source)
{
    // A source of another kind has none of these fields, so they keep their present values. Line
    // settings assigned to bar settings, for example, change the title and axis ranges but not the
    // bar colours.
    if (const auto *bar = dynamic_cast<const TBarChartHelperSettings *>(&source)) {
        SetBarColorFail(bar->GetBarColorFail());
        SetBarColorNormal(bar->GetBarColorNormal());
        SetBarColorNoLimits(bar->GetBarColorNoLimits());
        SetBar2ColorNormal(bar->GetBar2ColorNormal());
        SetXValueField(bar->GetXValueField());
        SetYValueField(bar->GetYValueField());
        SetBarLegendTitle(bar->GetBarLegendTitle());
        SetLowLimitField(bar->GetLowLimitField());
        SetHighLimitField(bar->GetHighLimitField());
        SetLowLimit(bar->GetLowLimit());
        SetHighLimit(bar->GetHighLimit());
        SetLegendVisible(bar->GetLegendVisible());
        SetBar2LegendTitle(bar->GetBar2LegendTitle());
        SetYValueField2(bar->GetYValueField2());
        SetXValueField2(bar->GetXValueField2());
        SetBottomAxisGrouping(bar->GetBottomAxisGrouping());
        SetInvertLowLimitValue(bar->GetInvertLowLimitValue());
        SetHoveringEnabled(bar->GetHoveringEnabled());
        SetSort(bar->GetSort());
        SetShowLimits(bar->GetShowLimits());
        SetXLabelField(bar->GetXLabelField());
    }
    // Outside the condition, because the common fields are copied whatever kind the source is.
    TChartHelperSettings::AssignSettings(source);
}

// ---- TSeriesSetup ----

void TSeriesSetup_Rules::InitializeInstance(TSeriesSetup &setup)
{
    setup.SetUseLeftAxis(true);
}

void TSeriesSetup::SetData(const TDeviceInputDataDetails *samples)
{
    // A null pointer leaves the present data in place; it does not clear it.
    if (samples)
        SetData(*samples);
}

// ---- TLineChartHelperSettings ----

void AddLine(TLineChartHelperSettings &settings, const QString &title, const QColor &color,
             const TDeviceInputDataDetails &samples)
{
    // Each call appends a set-up, so lines from an earlier run stay unless Clear comes first.
    TSeriesSetup &setup = *settings.GetList().Add();
    setup.SetTitle(title.toStdString());
    setup.SetColor(color);
    setup.SetData(samples);
    setup.SetDataStartPos(0);
    // The end position is the index of the last sample: 5 samples give 0 to 4. An empty list gives
    // -1, an end before the start.
    setup.SetDataEndPos(samples.Count() - 1);
    setup.SetUseLeftAxis(true);
    // Comes last, when all fields of the set-up are filled.
    setup.EndUpdate();
}

void TLineChartHelperSettings_Rules::InitializeInstance(TLineChartHelperSettings &settings)
{
    // Sharing Clear keeps new and cleared settings alike in the fields it resets.
    settings.Clear();
}

void TLineChartHelperSettings::Clear()
{
    // Drops the set-ups and resets the options below. The limit values, the chart title and the
    // axis ranges are not touched, so a caller reusing the settings sets those itself.
    GetList().Clear();
    SetAutoScale(true);
    SetRelativeTime(false);
    SetHighLimitDashed(false);
    SetLowLimitDashed(false);
    SetHighLimitTitle(HighLimitText);
    SetLowLimitTitle(LowLimitText);
}

void TLineChartHelperSettings::AssignSettings(const TChartHelperSettings &source)
{
    // As with the bars, a source that is not line settings leaves the set-ups and limits here
    // unchanged.
    if (const auto *line = dynamic_cast<const TLineChartHelperSettings *>(&source)) {
        SetList(line->GetList());
        SetHighLimit(line->GetHighLimit());
        SetLowLimit(line->GetLowLimit());
        SetRelativeTime(line->GetRelativeTime());
        SetHighLimitTitle(line->GetHighLimitTitle());
        SetLowLimitTitle(line->GetLowLimitTitle());
        SetHighLimitDashed(line->GetHighLimitDashed());
        SetLowLimitDashed(line->GetLowLimitDashed());
    }
    TChartHelperSettings::AssignSettings(source);
}

void RegisterChartHelperClasses()
{
    // One call per class implemented at the top; a new settings class needs an entry in both
    // places.
    RegisterItemClass(&TChartHelperSettings::StaticClass());
    RegisterItemClass(&TBarChartHelperSettings::StaticClass());
    RegisterItemClass(&TSeriesSetup::StaticClass());
    RegisterItemClass(&TLineChartHelperSettings::StaticClass());
}

} // namespace reports
