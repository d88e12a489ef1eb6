#pragma once

#include "KroShare/uItemClass.h"
#include "model/measurements/uDeviceInputDataDetail.h"

#include <QColor>
#include <QString>

#include <cstdint>

using namespace kroshare;
using namespace model;

// A colour field of a record: a QColor stored as its 24-bit RGB value (the
// variant form is the integer 0xRRGGBB).
namespace kroshare::KroFields {
struct Color : Scalar<QColor, TFieldKind::Integer> {
    static constexpr const char *TypeName = "TColor";
    static TStorage Make(TObject *) { return QColor(Qt::black); }
    static TVariant ToVariant(const QColor &value)
    {
        return TVariant(static_cast<std::int64_t>(value.rgb() & 0xFFFFFFu));
    }
    static QColor FromVariant(const TVariant &value)
    {
        return QColor::fromRgb(static_cast<QRgb>(value.AsInteger()) | 0xFF000000u);
    }
};
} // namespace kroshare::KroFields

// The settings of the report and view chart helpers: plain records, never
// stored, that a caller fills before each run of a helper. Like every
// record they belong to one thread at a time.

namespace reports {

// Where a chart's legend stands.
enum TLegendAlignment : std::int32_t { laLeft = 0, laRight = 1, laTop = 2, laBottom = 3 };

// ---- TChartHelperSettings: what the bar and line helpers share ----

// The chart helpers keep settings that a QCustomPlot does not draw (3D, the
// axis label size) and hand them on as chart properties.
#define TChartHelperSettings_FIELDS(F) \
    F(Boolean, View3D)                 \
    F(Integer, LimitLineWidth)         \
    F(Color, LimitLineColor)           \
    F(Integer, WarningLineWidth)       \
    F(Color, WarningLineColor)         \
    F(Boolean, TitleVisible)           \
    F(Boolean, AutoScale)              \
    F(Double, LeftAxisMax)             \
    F(Double, LeftAxisIncrement)       \
    F(Double, LeftAxisMin)             \
    F(Double, RightAxisMax)            \
    F(Double, RightAxisIncrement)      \
    F(Double, RightAxisMin)            \
    F(String<>, Title)                 \
    F(Integer, LegendPosition)         \
    F(Boolean, AutoScaleBottomAxis)    \
    F(Boolean, LimitIsUnknown)

class TChartHelperSettings : public TItem {
    KRO_ITEM(TChartHelperSettings, TItem, TChartHelperSettings_FIELDS)

    // Copying into other chart settings copies what both classes know and
    // the destination's class lists (see AssignSettings); other records
    // take the fields they share by name.
    void AssignTo(TItem &dest) const override;

protected:
    // Copies from source what this class takes over from one of its own
    // kind, then hands source to the base class. Here: view 3D, limit line
    // width and colour, title visible, auto scale, the six axis values,
    // title, legend position and limits unknown; never the warning line,
    // nor the bottom axis auto-scaling.
    virtual void AssignSettings(const TChartHelperSettings &source);
};

KRO_ITEM_RULES(TChartHelperSettings, TChartHelperSettings_FIELDS)

struct TChartHelperSettings_Rules : TChartHelperSettings_RulesBase {
    static void InitializeInstance(TChartHelperSettings &settings);
};

// ---- TBarChartHelperSettings ----

#define TBarChartHelperSettings_FIELDS(F) \
    F(String<>, XValueField)              \
    F(String<>, YValueField)              \
    F(String<>, BarLegendTitle)           \
    F(Color, BarColorFail)                \
    F(Color, BarColorNormal)              \
    F(String<>, LowLimitField)            \
    F(String<>, HighLimitField)           \
    F(Boolean, LowLimit)                  \
    F(Boolean, HighLimit)                 \
    F(String<>, LowWarningField)          \
    F(String<>, HighWarningField)         \
    F(Boolean, LowWarning)                \
    F(Boolean, HighWarning)               \
    F(Boolean, InvertLowLimitValue)       \
    F(Boolean, InvertLowWarningValue)     \
    F(Boolean, LegendVisible)             \
    F(Color, Bar2ColorNormal)             \
    F(String<>, Bar2LegendTitle)          \
    F(String<>, YValueField2)             \
    F(String<>, XValueField2)             \
    F(Boolean, BottomAxisGrouping)        \
    F(Boolean, Sort)                      \
    F(Color, BarColorNoLimits)            \
    F(Boolean, HoveringEnabled)           \
    F(Integer, BarGrouping)               \
    F(Boolean, ShowLimits)                \
    F(String<>, XLabelField)

// Bar colour fail and the second series' colour are kept but not drawn: the
// bars carry the colours of their class.
class TBarChartHelperSettings : public TChartHelperSettings {
    KRO_ITEM(TBarChartHelperSettings, TChartHelperSettings, TBarChartHelperSettings_FIELDS)

    void SetBarSeries2ColorNormal(const QColor &color) { SetBar2ColorNormal(color); }

protected:
    // Also the bar colours (fail, normal, no limits, second), the value,
    // position, legend-title and limit field names, the two limit flags,
    // legend visible, the second series' fields, bottom axis grouping,
    // invert low limit, hovering, sort, show limits and the label field;
    // never the warning settings nor the bar grouping.
    void AssignSettings(const TChartHelperSettings &source) override;
};

KRO_ITEM_RULES(TBarChartHelperSettings, TBarChartHelperSettings_FIELDS)

struct TBarChartHelperSettings_Rules : TBarChartHelperSettings_RulesBase {
    static void InitializeInstance(TBarChartHelperSettings &settings);
};

// ---- TSeriesSetup: one line of a line chart ----

// Samples FDataStartPos to FDataEndPos (inclusive) of Data are drawn.
#define TSeriesSetup_FIELDS(F)              \
    F(String<>, Title)                      \
    F(Color, Color)                         \
    F(List<TDeviceInputDataDetails>, Data)  \
    F(Integer, DataEndPos)                  \
    F(Integer, DataStartPos)                \
    F(Boolean, UseLeftAxis)

class TSeriesSetup : public TItem {
    KRO_ITEM(TSeriesSetup, TItem, TSeriesSetup_FIELDS)

    // Copies the samples of the list; no list changes nothing.
    void SetData(const TDeviceInputDataDetails *samples);
};

KRO_ITEM_RULES(TSeriesSetup, TSeriesSetup_FIELDS)

struct TSeriesSetup_Rules : TSeriesSetup_RulesBase {
    static void InitializeInstance(TSeriesSetup &setup);
};

class TSeriesSetupList : public TItems {
    KRO_ITEMS(TSeriesSetupList, TSeriesSetup)
};

// ---- TLineChartHelperSettings ----

// The warning levels, titles and dash flags are kept but not drawn.
#define TLineChartHelperSettings_FIELDS(F) \
    F(List<TSeriesSetupList>, List)        \
    F(Double, HighLimit)                   \
    F(Double, LowLimit)                    \
    F(String<>, HighLimitTitle)            \
    F(String<>, LowLimitTitle)             \
    F(Boolean, HighLimitDashed)            \
    F(Boolean, LowLimitDashed)             \
    F(Double, HighWarning)                 \
    F(Double, LowWarning)                  \
    F(String<>, HighWarningTitle)          \
    F(String<>, LowWarningTitle)           \
    F(Boolean, HighWarningDashed)          \
    F(Boolean, LowWarningDashed)           \
    F(Boolean, RelativeTime)

class TLineChartHelperSettings : public TChartHelperSettings {
    KRO_ITEM(TLineChartHelperSettings, TChartHelperSettings, TLineChartHelperSettings_FIELDS)

    // No lines; auto scale on, relative time off, both limit lines solid
    // with their standard titles. The limit levels stay.
    void Clear();

protected:
    // Also the lines (each a new copy), the two limit levels, relative time,
    // the two limit titles and dash flags; never the warnings.
    void AssignSettings(const TChartHelperSettings &source) override;
};

KRO_ITEM_RULES(TLineChartHelperSettings, TLineChartHelperSettings_FIELDS)

struct TLineChartHelperSettings_Rules : TLineChartHelperSettings_RulesBase {
    static void InitializeInstance(TLineChartHelperSettings &settings);
};

// Adds a line of the title and colour over all the samples (copied), on the
// left axis.
void AddLine(TLineChartHelperSettings &settings, const QString &title, const QColor &color,
             const TDeviceInputDataDetails &samples);

// The legend titles of the limit and warning lines.
inline constexpr const char *LowLimitText = "Low Limit";
inline constexpr const char *HighLimitText = "High Limit";
inline constexpr const char *LowWarningText = "Low Warning";
inline constexpr const char *HighWarningText = "High Warning";

// Enters the settings classes in the record class registry; calling it
// again changes nothing.
void RegisterChartHelperClasses();

} // namespace reports
