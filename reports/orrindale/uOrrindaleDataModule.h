#pragma once

#include "KroShare/uKroDateTime.h"
#include "reports/uReportLayout.h"
#include "reports/uReportUtils.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace model {
class TBatteryType;
class TMBImpedanceDeltas;
class TMBImpedances;
class TStringDetails;
class TStringTemperatures;
} // namespace model

using namespace kroshare;

class QCustomPlot;

namespace reports {

class TConfigurationDetails;
class TMBAlarmDeltas;
class TMBAlarms;
class TStringSummaries;
class TStringSummaryDeltas;
struct TOrrindaleLayoutState;
struct TOrrindaleParameters;

// The ohmic value report on A4 portrait: the site's summary rows, the
// monoblock alarms and the string summaries with the string change chart on
// the first page, then per selected string its ohmic values and changes with
// their charts, then the notes and the configuration details.
//
// Every setter takes copies of what it is given, so the lists handed in may
// go at once. Report() lays the document out from those copies; the module
// owns the charts the document draws and must outlive its printing. On the
// Qt application's thread (its charts are widgets).
class TOrrindaleDataModule {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TOrrindaleDataModule(const TReportLocale &locale = ReportLocale());
    ~TOrrindaleDataModule();
    TOrrindaleDataModule(const TOrrindaleDataModule &) = delete;
    TOrrindaleDataModule &operator=(const TOrrindaleDataModule &) = delete;

    static constexpr const char *Title = "Ohmic Value Report";

    // The setters, in the order the generator calls them.
    void SetMBStrings(const std::vector<int> &numbers);
    void SetMBAlarms(const TMBAlarms &alarms);
    void SetMBAlarmDeltas(const TMBAlarmDeltas &alarms);
    void SetMBImpedances(const model::TMBImpedances &impedances);
    void SetMBImpedanceDeltas(const model::TMBImpedanceDeltas &deltas);
    void SetStringSummaryDeltas(const TStringSummaryDeltas &summaries);
    void SetStringSummaries(const TStringSummaries &summaries);
    void SetStringTemperatures(const model::TStringTemperatures &temperatures);
    // None keeps the battery type held.
    void SetBatteryInfo(const model::TBatteryType *battery);
    // The strings text and the configuration values.
    void SetConfigurationDetails(const TConfigurationDetails &details);
    // The title's company logo and the footer logo; none leaves them out.
    void SetCompanyLogo(const std::optional<QImage> &logo);
    void SetLogoBitmap(const std::optional<QImage> &logo);
    // The note's lines; none (or only empty ones) leaves the notes out.
    void SetUserNote(const std::vector<std::string> &lines);
    // 1 draws no voltage limits.
    void SetChargingRegime(int regime);
    // The report's parameters and the numbers of strings over the period and
    // the total change limit.
    void SetParams(const TOrrindaleParameters &params, int periodAlarmCount, int totalAlarmCount);
    void SetStringDetails(const model::TStringDetails &details);

    // The name in the string details; "String <n>" without one.
    std::string GetStringName(int number) const;

    // The report as laid out from what was set, made on first use; a setter
    // called afterwards makes the next call lay it out anew (an earlier
    // reference is then no longer valid).
    TReportDocument &Report();
    // Every chart of the report as last laid out, for the program to give
    // them its font.
    std::vector<QCustomPlot *> Charts() const;

private:
    const std::unique_ptr<TOrrindaleLayoutState> FState;
    // Made by Report(); declared after the state whose charts it draws.
    std::unique_ptr<TReportDocument> FDocument;
};

} // namespace reports
