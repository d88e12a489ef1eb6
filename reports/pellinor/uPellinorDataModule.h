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

class TAlarmHistoryDetails;
class TAlarmHistorySummaries;
class TSystemAlarmHistorySummaries;

namespace reports {

// The site alarm history's layout: a title band with the site and period,
// the per-string summary, the battery alarms and, on a page of its own, the
// system-health counts, with the user's notes at the end. The setters take
// copies of the texts they show, so the lists handed in may go at once;
// Build lays a document out from them, whose tables read those copies: the
// module must outlive the document's printing. On the Qt application's
// thread.
class TPellinorDataModule {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TPellinorDataModule(const TReportLocale &locale = ReportLocale());

    static constexpr const char *Title = "System Alarm History Report";

    void SetLogoBitmap(const std::optional<QImage> &logo);
    void SetCompanyLogo(const std::optional<QImage> &logo);
    void SetUserNote(const std::string &note);
    void SetAlarmSummary(const TAlarmHistorySummaries &summaries);
    void SetBatteryAlarmDetails(const TAlarmHistoryDetails &alarms);
    void SetSystemAlarmSummaries(const TSystemAlarmHistorySummaries &summaries);
    void SetIncludeStringStateChanges(bool include);
    void SetPeriod(TDateTime start, TDateTime end);
    void SetSiteName(const std::string &name);

    // A new document of what was set, in the layout's default font; the
    // program's font goes on it afterwards.
    std::unique_ptr<TReportDocument> Build() const;

private:
    void BuildFooter(TReportDocument &document, double width) const;
    void BuildTitle(TReportDocument &document, double width) const;
    void BuildBody(TReportDocument &document) const;

    struct TSummaryRow {
        QString String;
        int Alarms = 0;
        int Warnings = 0;
        int Infoes = 0;
    };
    struct TAlarmRow {
        QString Date;
        QString Severity;
        QString Location;
        QString Description;
    };
    struct THealthRow {
        QString AlarmType;
        int Count = 0;
    };

    const TReportLocale FLocale;
    QImage FLogo;
    QImage FCompanyLogo;
    QString FUserNote;
    std::vector<TSummaryRow> FSummaries;
    std::vector<TAlarmRow> FBatteryAlarms;
    std::vector<THealthRow> FHealth;
    bool FIncludeStringStateChanges = false;
    TDateTime FStart;
    TDateTime FEnd;
    QString FSiteName;
};

// A summary line's string: "String <n>" when that is its name, else the
// name followed by " (<n>)".
QString AlarmSummaryStringText(const std::string &name, int number);
// "Str <n>" for a string other than 0, then " Blk <m>" for a monoblock
// other than 0; empty for the controller itself.
QString AlarmLocationText(int stringNumber, int monoblockNumber);

} // namespace reports
