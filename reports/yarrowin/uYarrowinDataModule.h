#pragma once

#include "reports/uReportLayout.h"
#include "reports/uReportUtils.h"
#include "reports/yarrowin/uYarrowinLogs.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace model {
class TCvR3300s;
class TReadingStatusPermanentLogs;
} // namespace model

namespace server {
class TServerServices;
class TVeltoServerEngine;
} // namespace server

namespace reports {

// The dashboard log report's layout, A4 portrait: per controller its
// system, period and strings, then its log lines by date or by string, or
// "No log data for this system". The setters take copies, so what is
// handed in may go at once; Build lays a document out from them, whose
// tables read those copies: the module must outlive the document's
// printing. It opens a server engine of its own (for the controllers'
// strings) over the services given, which must outlive it, on the program's
// item access: on the Qt application's thread, which holds it.
class TReportDataModule {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TReportDataModule(const server::TServerServices &services, const TReportLocale &locale = ReportLocale());
    ~TReportDataModule();

    static constexpr const char *Title = "Dashboard History Report";

    void SetReadingStatusPermanentLogs(const model::TReadingStatusPermanentLogs &logs);
    void SetR3300s(const model::TCvR3300s &controllers);
    void SetMBStrings(const std::vector<int> &stringNumbers);
    void SetCompanyLogo(const std::optional<QImage> &logo);
    void SetLogoBitmap(const std::optional<QImage> &logo);
    void SetUserNote(const std::vector<std::string> &lines);
    void SetParams(const TYarrowinParameters &parameters);

    // A new document of what was set, in the layout's own fonts.
    std::unique_ptr<TReportDocument> Build();

private:
    // One controller's block: its head and the texts of its lines.
    struct TController {
        QString SiteName;
        QString Strings; // empty: the strings row is hidden
        std::vector<std::vector<QString>> Rows; // in the visible order's columns
    };

    void BuildTitle(TReportDocument &document, double width) const;
    void BuildController(TReportDocument &document, const TController &controller, bool first) const;
    std::vector<QString> RowTexts(const TReadingStatusPermanentLog &log) const;

    const TReportLocale FLocale;
    std::unique_ptr<server::TVeltoServerEngine> FEngine;
    std::unique_ptr<model::TReadingStatusPermanentLogs> FLogs;
    std::unique_ptr<model::TCvR3300s> FControllers;
    std::vector<int> FStringNumbers;
    QImage FCompanyLogo;
    QImage FLogo;
    QString FUserNote;
    TYarrowinParameters FParameters;
    std::vector<TController> FBlocks; // made by Build, read by the tables
};

// The column heads of the order: by string (sort option 1) or by date.
std::vector<QString> DashboardColumnHeads(int sortOption);

} // namespace reports
