#pragma once

#include "reports/falwick/uFalwickDataTypes.h"
#include "reports/uChartHelper.h"
#include "reports/uChartHelperSettings.h"
#include "reports/uReportLayout.h"
#include "reports/uReportUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kroshare {
class TItems;
} // namespace kroshare

namespace model {
class TSensorDatas;
class TStringDetails;
} // namespace model

using namespace model;

class QCustomPlot;

// What the lead-acid and the lithium discharge report layouts share: the
// title band, the status and string summary tables, the string charts, each
// string's details, block charts and block table, the configuration details
// and the notes. The two layouts differ only in their words, a few columns
// and rows, the row backgrounds and the paper's orientation.

namespace reports {

class TConfigurationDetails;
class TDischargeData;
struct TFalwickLayoutWords;

// The label step of a value axis for a series of samples: with no samples
// the minimum step; else the spread of the field's valid values, widened to
// take in the valid limits, as ceiling(8 x step x ceiling(spread / step)) /
// 80, at least the minimum step; 0 when the samples have no valid value.
double CalculateChartIncrement(const kroshare::TItems &samples, const std::string &field, double minimumIncrement,
                               double highLimit, double lowLimit);

// The module of a lithium block: blocks 1 to 8 are module 1, 9 to 16
// module 2, and so on.
int LithiumModuleOf(int block);

// The least height of a status row: 21 pixels for each started piece of 63
// characters of the string's blocks below their limit (at least one).
double StatusRowHeight(const std::string &blocksBelowLimit);

// The two row backgrounds of the block tables.
inline constexpr QColor BlockRowOnColor{0xE4, 0xEE, 0xF8};
inline constexpr QColor BlockRowOffColor{0xFF, 0xFF, 0xFF};

// The width of the block table's pre-discharge columns, by which the later
// columns move left when there is no pre-discharge file.
inline constexpr double PreDischargeColumnsWidth = 177;

// The colours of the block voltage chart's series by their place: 0 the
// lowest end voltage, 1 the highest, 3 onwards the other alarmed blocks.
QColor BlockVoltageSeriesColor(int index);

// The block voltage chart shows at most this many alarmed blocks besides the
// highest-end and lowest-end ones.
inline constexpr int BlockVoltageChartAlarmedBlocks = 9;

// One discharge report layout. Set it up with the setters (SetData last but
// for the note), then take the document from ppFalwick and print it. The
// module keeps copies of everything it shows and owns the charts the
// document draws: it must outlive the document's printing. On the Qt
// application's thread (its charts are widgets).
class TFalwickLayout {
public:
    virtual ~TFalwickLayout();
    TFalwickLayout(const TFalwickLayout &) = delete;
    TFalwickLayout &operator=(const TFalwickLayout &) = delete;

    static constexpr const char *Title = "Discharge Report";

    // The footer logo and the title's company logo; none leaves them out.
    void SetLogoBitmap(const std::optional<QImage> &logo);
    void SetCompanyLogo(const std::optional<QImage> &logo);
    // Celsius until told; set before SetData.
    void SetTemperatureType(TTemperatureType type) { FTemperatureType = type; }
    TTemperatureType TemperatureType() const { return FTemperatureType; }
    // Lays out the report of the results: the lists, the collector and the
    // details are read during the call only (texts are copied, charts drawn).
    void SetData(const TMonoblockPerformances &blocks, const TStringDischargeSummaries &summaries,
                 const std::string &errors, const TStringDetails &stringDetails,
                 const TConfigurationDetails &configuration, const TDischargeData &collector,
                 const TFalwickInfo &info);
    // The report item's note; an empty one leaves the notes out.
    void SetUserNote(const std::string &note);
    // The name of the string in the string details; "String <n>" without one.
    std::string GetStringName(int number) const;

    // The report as laid out so far, made on first use; a setter called
    // afterwards makes the next call lay it out anew (an earlier reference
    // is then no longer valid).
    TReportDocument &ppFalwick();
    // Every chart the report draws, for the program to give them its font.
    std::vector<QCustomPlot *> Charts() const;

protected:
    // Dates in the locale's formats.
    TFalwickLayout(bool lithium, const TReportLocale &locale);

private:
    struct TStringPart;
    struct TBlockColumn;

    // Building the models in SetData.
    void MakeStatusAndSummaryRows(const TStringDischargeSummaries &summaries);
    void DrawStringCharts(const TDischargeData &collector);
    void DrawStringVoltageChart(const TDischargeData &collector);
    void DrawStringCurrentChart(const TDischargeData &collector);
    void DrawStringTemperatureChart(const TDischargeData &collector);
    // One line per string series with samples, titled with the string's name
    // and `what`; lowers `lowest` to the lowest valid low limit among them and
    // raises `increment` to the largest chart increment.
    void AddStringLines(TLineChartHelperSettings &settings, const TSensorDatas &list, const QString &what,
                        double &lowest, double &increment);
    TStringPart MakeStringPart(const TStringDischargeSummary &summary, const TMonoblockPerformances &blocks,
                               const TDischargeData &collector);
    void DrawMonoblockMinEndChart(TStringPart &part, const TMonoblockPerformances &stringBlocks);
    void DrawMonoblockVoltageChart(TStringPart &part, const TStringDischargeSummary &summary,
                                   const TMonoblockPerformances &blocks, const TDischargeData &collector);
    void DrawMonoblockPostTempChart(TStringPart &part, const TStringDischargeSummary &summary,
                                    const TMonoblockPerformances &stringBlocks);
    void MakeBlockTable(TStringPart &part, const TStringDischargeSummary &summary,
                        const TMonoblockPerformances &blocks);
    void FinishLineChart(QCustomPlot &chart, const QString &left);
    QCustomPlot &NewChart();
    // The voltage charts use the battery's fixed ranges: its voltage is
    // known and the charts do not scale themselves.
    bool FixedVoltageAxes() const { return IsMeasValid(FInfo.BatteryVoltage) && !FInfo.AutoScale; }

    // Building the document in ppFalwick.
    void BuildFooter(TReportDocument &document, double width) const;
    void BuildTitle(TReportDocument &document, double width) const;
    void BuildBody(TReportDocument &document, double width) const;
    void AddStringPart(TBlockList &body, const TStringPart &part, double width) const;
    void AddBarChart(TBlockList &body, QCustomPlot *chart, const char *limitText, double width,
                     double height) const;
    void AddBlockTable(TBlockList &list, const TStringPart &part) const;

    QString TemperatureUnit() const;
    double ToReportUnit(double celsius) const;
    QColor BlockRowColor(int position) const;
    std::vector<TBlockColumn> BlockColumns() const;

    // Constant after construction.
    const bool FLithium;
    const TFalwickLayoutWords &FWords;
    const TReportLocale FLocale;
    const std::unique_ptr<TBarChartHelperSettings> FBarChartSettingsEndV;
    const std::unique_ptr<TBarChartHelperSettings> FBarChartSettingsPostT;
    const std::unique_ptr<TBarChartHelper> FBarChartHelper;
    const std::unique_ptr<TLineChartHelper> FLineChartHelper;

    // Set by the setters.
    TTemperatureType FTemperatureType = ttCelcius;
    QImage FLogo;
    QImage FCompanyLogo;
    QString FUserNote;
    TFalwickInfo FInfo;
    std::unique_ptr<TStringDetails> FStringDetails;
    QString FErrors;

    struct TStatusRow {
        QString Number;
        QString Name;
        bool HasAlarms = false;
        QString BelowLimit; // the count and its percentage
        QString BlocksBelowLimit;
        double Height = 21;
    };
    std::vector<TStatusRow> FStatusRows;
    std::vector<std::vector<QString>> FSummaryRows;
    std::vector<TCaptionValueBlock::TRow> FConfigurationRows;
    std::vector<std::unique_ptr<QCustomPlot>> FCharts;
    QCustomPlot *FStringVoltageChart = nullptr; // null: hidden
    QCustomPlot *FStringCurrentChart = nullptr;
    QCustomPlot *FStringTemperatureChart = nullptr;
    std::vector<TStringPart> FStringParts;

    // Made by ppFalwick; declared after the charts it draws, so it goes first.
    std::unique_ptr<TReportDocument> FDocument;
};

} // namespace reports
