#pragma once

#include "KroShare/uKroDateTime.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uSummaryDataPoint.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uStringDetail.h"
#include "reports/tembrook/uDischargeActivity.h"
#include "reports/uReportLayout.h"
#include "reports/uReportUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

class QCustomPlot;

// What the string history layouts hold and how they lay it out: the state
// behind TdmTembrook and the building of its document. On the Qt
// application's thread, like the module that owns it.

namespace reports {

// A low and a high limit; -1000000 for none.
struct TTembrookLimits {
    double Low = NoMeasurementValue;
    double High = NoMeasurementValue;
};

// What one chosen string contributes, by its position in the chosen list.
struct TTembrookStringData {
    TDeviceInputDataDetails Ambient;
    TDeviceInputDataDetails MeanVoltage;
    TDeviceInputDataDetails MeanPostTemperature;
    TDeviceInputDataDetails MeanOhmic;
    TDeviceInputDataDetails Current;
    TSummaryDataPoints Voltages;
    TSummaryDataPoints Ohmics;
    TSummaryDataPoints PostTemperatures;
    TTembrookLimits AmbientLimits;
    TTembrookLimits OhmicLimits;
    TTembrookLimits PostTemperatureLimits;
    TTembrookLimits CurrentLimits;
    bool AmbientAlarm = false;
    bool HasWarnings = false;
    int TotalWarnings = 0;
    int ChartWarnings = 0;
};

struct TTembrookBatteryLife {
    int Limit1Percent = 0;
    int Limit2Percent = 0;
    double Limit1Value = NoMeasurementValue;
    double Limit2Value = NoMeasurementValue;
};

// The rows of a monoblock table as texts and what draws them.
struct TTembrookBlockRow {
    QString MB; // "*" in front for a replaced block
    QString Module; // lithium only
    const TSummaryDataPoint *Voltage = nullptr; // or the post temperature
    const TSummaryDataPoint *Ohmic = nullptr; // the point with the block's number; none: "-"
};

struct TTembrookLayoutState {
    // Dates in the locale's formats; the lithium layout when told.
    TTembrookLayoutState(bool lithium, const TReportLocale &locale);
    ~TTembrookLayoutState();

    // The data of the string at position, the arrays grown to it.
    TTembrookStringData &At(int position);
    // The data at position; none beyond the arrays.
    const TTembrookStringData *Find(int position) const;
    // The name in the string details; "String <n>" without one.
    std::string StringName(int number) const;
    // The name of the chosen string at position.
    QString PositionName(int position) const;
    // The rows of string p's voltage (post temperature) table.
    std::vector<TTembrookBlockRow> BlockRows(int position, bool postTemperature) const;
    // The monoblock number text: "*" in front when the block was replaced.
    QString BlockNumberText(int number) const;
    // The site log's texts of one log, in the table's column order.
    std::vector<QString> SiteLogTexts(const TSiteLog &log) const;

    // Lays the document out, making the charts anew.
    std::unique_ptr<TReportDocument> Build();

    // Constant after construction.
    const bool Lithium;
    const TReportLocale Locale;

    // Set by the module's setters.
    bool HasItem = false;
    TDateTime Start;
    TDateTime End;
    TDateTime Generated;
    QString SiteName;
    QString Errors;
    QString StringsText;
    QString UserNote;
    bool UseUnicode = false;
    bool ShowAlarms = false;
    bool ShowMonoblockDetail = false;
    bool TotalHistory = false;
    bool FilterDischarges = false;
    bool HasImpedance = false;
    bool HasPostTemperature = false;
    int ChargingRegime = 0;
    TTemperatureType TemperatureType = ttCelcius;
    QImage Logo;
    QImage CompanyLogo;
    std::vector<TCaptionValueBlock::TRow> ConfigurationRows;
    std::vector<int> Strings;
    int NumberOfStrings = 0;
    TStringDetails StringDetails;
    TDischargeActivities Activities;
    std::vector<std::unique_ptr<TTembrookStringData>> Data;
    int WarningRows = 0;
    std::optional<TTembrookBatteryLife> BatteryLife;
    TSiteLogs SiteLogs;
    TFailureTypes FailureTypes;
    std::vector<bool> Replaced;

    // Made by Build; the document drawn from them must go first.
    std::vector<std::unique_ptr<QCustomPlot>> Charts;
    // What Build decided, for the document's readers.
    bool BatteryLifeShown = false;
    bool ActivitiesShown = false;

private:
    QCustomPlot &NewChart();
    void BuildTitle(TReportDocument &document, double width) const;
    void BuildSummary(TBlockList &body, double width);
    void BuildString(TBlockList &body, int position, double width);
    void BuildBlockTable(TBlockList &body, int position, bool postTemperature, double width) const;
    void BuildConfiguration(TBlockList &body) const;
    void BuildSiteLog(TBlockList &body, double width) const;
    QCustomPlot *BatteryLifeChart();
    QCustomPlot *AccumulatedDischargeChart(double &height);
    QCustomPlot *LineChart(const QString &title, const QString &left,
                           const std::vector<std::pair<QString, const TDeviceInputDataDetails *>> &series,
                           const TTembrookLimits &limits);
    QCustomPlot *ActivityChart(int position);
    QString TemperatureUnit() const;
};

} // namespace reports
