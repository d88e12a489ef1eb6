#pragma once

#include "KroShare/uKroDateTime.h"
#include "reports/uReportLayout.h"
#include "reports/uReportUtils.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

class QCustomPlot;

namespace reports {

class TConfigurationDetails;
class TDischargeActivityDatas;
class TDischargeSummaryByStrings;
struct TQuessaryLayoutState;

// The discharge activity report on A4 portrait: the title with the site and
// period, the per-string summary and the battery's rated lifetime chart,
// then every discharge of the period, the configuration details and the
// notes.
//
// The module reads the generator's discharge rows and string summaries as
// they are (SetData keeps references to both lists, which must outlive the
// module's printing); everything else it is given it copies. Report() lays
// the document out; the module owns the chart the document draws and must
// outlive its printing. On the Qt application's thread (its chart is a
// widget).
class TdmQuessary {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TdmQuessary(const TReportLocale &locale = ReportLocale());
    ~TdmQuessary();
    TdmQuessary(const TdmQuessary &) = delete;
    TdmQuessary &operator=(const TdmQuessary &) = delete;

    static constexpr const char *Title = "Discharge Activity Report";
    static constexpr const char *LifetimeChartTitle = "Battery Rated Lifetime";

    // The footer logo and the title's company logo; none leaves them out.
    void SetLogoBitmap(const std::optional<QImage> &logo);
    void SetCompanyLogo(const std::optional<QImage> &logo);
    // The report's rows and texts. lifetimeValues (rated cycles) and
    // lifetimeKeys (depth of discharge in percent) are the battery type's
    // lifetime table in table order, empty without a battery type; the
    // chart draws one point per pair. An empty error text shows no error.
    // The battery age, installation date, block voltage and battery texts
    // are not shown by this layout.
    void SetData(const TDischargeActivityDatas &data, const TDischargeSummaryByStrings &summaries,
                 bool ignoreShortDischarges, const std::vector<double> &lifetimeValues,
                 const std::vector<std::int32_t> &lifetimeKeys, TDateTime generated, const std::string &errorText,
                 const std::string &batteryAge, const std::string &installationDate,
                 const std::string &blockVoltage, const std::string &batteryText, const std::string &siteName,
                 const std::string &periodText, const TConfigurationDetails &details);
    // Celsius until told otherwise.
    void SetTemperatureType(TTemperatureType type);
    // The note's lines; none (or only empty ones) leaves the notes out.
    void SetUserNote(const std::vector<std::string> &lines);

    // The report as laid out from what was set, made on first use; a setter
    // called afterwards makes the next call lay it out anew (an earlier
    // reference is then no longer valid).
    TReportDocument &Report();
    // The lifetime chart of the report as last laid out, for the program to
    // give it its font.
    std::vector<QCustomPlot *> Charts() const;

private:
    const std::unique_ptr<TQuessaryLayoutState> FState;
    // Made by Report(); declared after the state whose chart it draws.
    std::unique_ptr<TReportDocument> FDocument;
};

} // namespace reports
