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

using namespace kroshare;

namespace reports {

class TDischargeSummaryDatas;

// The discharge summary on A4 landscape: on every page a header with the
// report's details and the two-level column heads, and a footer that also
// carries the missing-data footnote and the error; one banded line per row,
// and the user's notes at the end.
//
// Every setter takes copies of what it is given, so the rows handed in may
// go at once. Report() lays the document out from those copies, and the
// document's tables read them: the module must outlive its printing. On the
// Qt application's thread.
class TdmVarnholt {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TdmVarnholt(const TReportLocale &locale = ReportLocale());

    static constexpr const char *Title = "Discharge Summary Report";
    static constexpr const char *Footnote =
        "* Not all strings went into discharge at the same times and reported data may be inconsistent. "
        "Try reporting by string.";

    // The footer logo and the header's company logo; none leaves them out.
    void SetLogoBitmap(const std::optional<QImage> &logo);
    void SetCompanyLogo(const std::optional<QImage> &logo);
    // The rows in report order, the period text, whether very short
    // discharges were left out, when the report was made and the message of
    // what stopped the gathering (empty when nothing did).
    void SetData(const TDischargeSummaryDatas &rows, const std::string &period, bool ignoreShort,
                 TDateTime generated, const std::string &error);
    // The note's lines; none (or only empty ones) leaves the notes out.
    void SetUserNote(const std::vector<std::string> &lines);
    // Whether the rows are strings (their names shown) or sites ("All").
    void SetByString(bool byString);

    // The report as laid out from what was set, made on first use; a setter
    // called afterwards makes the next call lay it out anew (an earlier
    // reference is then no longer valid).
    TReportDocument &Report();

private:
    // A row's column texts, taken when the rows are set.
    struct TRowTexts {
        QString SiteName;
        QString StringName; // by string; by site the column shows "All"
        QString SiteStringName;
        QString LessThan1Min;
        QString OneTo10Min;
        QString GreaterThan10Min;
        QString TotalDischargesEx;
        QString TotalDuration;
        QString TotalAh;
        bool DataMissing = false;
    };

    void BuildHeader(TReportDocument &document, double width) const;
    void BuildFooter(TReportDocument &document, double width) const;
    void BuildBody(TReportDocument &document, double width) const;

    const TReportLocale FLocale;
    QImage FLogo;
    QImage FCompanyLogo;
    std::vector<TRowTexts> FRows;
    QString FPeriod;
    bool FIgnoreShort = false;
    TDateTime FGenerated;
    QString FError;
    QString FUserNote;
    bool FByString = false;
    std::unique_ptr<TReportDocument> FDocument;
};

} // namespace reports
