/*
 * Turns the alarm history's records into a laid-out A4 document. The setters convert records to
 * display texts and counts held in the module's own rows, and Build then lays out the footer,
 * title and body in turn. Table cells are not copied into the document: each table gets a row
 * count and a callback that reads the module's rows when a cell is asked for. Changing the rows
 * between Build and printing would therefore change, or invalidate, what the tables read.
 */
#include "reports/pellinor/uPellinorDataModule.h"

#include "reports/pellinor/uAlarmHistoryRecords.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportUtils.h"

#include <QDate>
#include <QTime>

namespace reports {

namespace {

// One fixed height for the rows of the three tables.
constexpr double RowHeight = 17;
const QColor BandColors[2] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xEE, 0xF3, 0xFA)};
const QColor HeadingColor(0xD5, 0xE0, 0xEE);

// The locale's short date and long time.
QString DateAndTimeText(TDateTime value, const TReportLocale &locale)
{
    // The date and time are built from the decoded parts, so no time zone conversion takes place
    // and fractions of a second are dropped.
    const TDateTimeParts p = DecodeDateTime(value);
    return locale.Locale.toString(QDate(p.Year, p.Month, p.Day), locale.ShortDate) + ' ' +
           locale.Locale.toString(QTime(p.Hour, p.Minute, p.Second), locale.LongTime);
}

// Gives the report's tables one common look. The callbacks capture nothing, so unlike the cell
// callbacks they do not depend on the module.
void StyleTable(TTableBlock &table)
{
    table.HeadingBackground = HeadingColor;
    table.GridColor = QColor(0xB0, 0xB8, 0xC4);
    // The remainder picks the band: rows 0, 2 and 4 are white, rows 1, 3 and 5 tinted.
    table.RowBackgroundOf = [](int row) { return TRowBackground{BandColors[row % 2]}; };
    table.RowHeightOf = [](int) { return RowHeight; };
}

} // namespace

QString AlarmSummaryStringText(const std::string &name, int number)
{
    // For number 4, the name "String 4" stays as it is, while "North bank" becomes "North bank
    // (4)", so the number can be read in either case.
    const QString text = QString::fromStdString(name);
    const QString plain = QStringLiteral("String %1").arg(number);
    return text == plain ? plain : QStringLiteral("%1 (%2)").arg(text).arg(number);
}

QString AlarmLocationText(int stringNumber, int monoblockNumber)
{
    // String 3 with block 0 gives "Str 3", and string 3 with block 12 gives "Str 3 Blk 12".
    QString text;
    if (stringNumber != 0)
        text = QStringLiteral("Str %1").arg(stringNumber);
    if (monoblockNumber != 0)
        text += QStringLiteral(" Blk %1").arg(monoblockNumber);
    return text;
}

TPellinorDataModule::TPellinorDataModule(const TReportLocale &locale) : FLocale(locale) {}

void TPellinorDataModule::SetLogoBitmap(const std::optional<QImage> &logo)
{
    // Without a logo a null image replaces whatever was set before.
    FLogo = logo ? *logo : QImage();
}

void TPellinorDataModule::SetCompanyLogo(const std::optional<QImage> &logo)
{
    FCompanyLogo = logo ? *logo : QImage();
}

void TPellinorDataModule::SetUserNote(const std::string &note)
{
    // An empty note changes nothing: the text stays as it was, which is empty in a new module.
    if (!note.empty())
        FUserNote = QString::fromStdString(note);
}

void TPellinorDataModule::SetAlarmSummary(const TAlarmHistorySummaries &summaries)
{
    // Cleared first, so that a second call replaces the rows instead of adding to them.
    FSummaries.clear();
    for (const TAlarmHistorySummary *summary : summaries.Records())
        FSummaries.push_back({AlarmSummaryStringText(summary->GetStringName(), summary->GetStringNumber()),
                              summary->GetAlarms(), summary->GetWarnings(), summary->GetInfoes()});
}

void TPellinorDataModule::SetBatteryAlarmDetails(const TAlarmHistoryDetails &alarms)
{
    // The rows keep the order of the list, which the history has sorted by time. Dates are turned
    // into text here, once per alarm, with the locale fixed at construction.
    FBatteryAlarms.clear();
    FBatteryAlarms.reserve(alarms.Count());
    for (const TAlarmHistoryDetail *alarm : alarms.Records())
        FBatteryAlarms.push_back({DateAndTimeText(alarm->GetTime(), FLocale), QString::fromStdString(alarm->GetSeverity()),
                                  AlarmLocationText(alarm->GetStringNumber(), alarm->GetMonoblockNumber()),
                                  QString::fromStdString(alarm->GetDescription())});
}

void TPellinorDataModule::SetSystemAlarmSummaries(const TSystemAlarmHistorySummaries &summaries)
{
    // One line per row of the list, including any whose count is 0.
    FHealth.clear();
    for (const TSystemAlarmHistorySummary *row : summaries.Records())
        FHealth.push_back({QString::fromStdString(row->GetAlarmTypeDesc()), row->GetTotal()});
}

void TPellinorDataModule::SetIncludeStringStateChanges(bool include)
{
    FIncludeStringStateChanges = include;
}

void TPellinorDataModule::SetPeriod(TDateTime start, TDateTime end)
{
    FStart = start;
    FEnd = end;
}

void TPellinorDataModule::SetSiteName(const std::string &name)
{
    FSiteName = QString::fromStdString(name);
}

std::unique_ptr<TReportDocument> TPellinorDataModule::Build() const
{
    auto document = std::make_unique<TReportDocument>();
    document->Setup.Paper = TPaperSize::A4;
    document->Setup.Orientation = QPageLayout::Portrait;
    document->Setup.MarginsMm = QMarginsF(15, 15, 15, 15);
    document->Setup.Title = Title;
    document->Setup.Creator = "Velto";
    // Read after the paper, orientation and margins are set, as it follows from them: 210 mm less
    // two margins of 15 leaves 180 mm, about 680 units at 96 to the inch. The footer and title are
    // laid out to this width.
    const double width = PrintableSizeOf(document->Setup).width();
    BuildFooter(*document, width);
    BuildTitle(*document, width);
    BuildBody(*document);
    return document;
}

// The product logo, the report's name, the rights notice and version on the
// left; when it was printed and the page on the right.
void TPellinorDataModule::BuildFooter(TReportDocument &document, double width) const
{
    SetReportFooter(document, width, Title, FLogo, QString::fromStdString(ReportTodaysDate(FLocale)));
}

// The report's name with the company logo at the top right, then the
// report's details.
void TPellinorDataModule::BuildTitle(TReportDocument &document, double width) const
{
    AddReportTitleBand(document.Title, width, Title, FCompanyLogo);
    document.Title.AddSpacer(6);
    document.Title.AddText("Report Details", {12, true});
    TCaptionValueBlock &details = document.Title.AddCaptionValues();
    details.CaptionWidth = 190;
    details.Add("System Name:", FSiteName);
    // The end given by the generator is the last second of its day, so the date printed here is
    // still the period's last day and not the one after.
    details.Add("Date:", QString::fromStdString(ReportFormatDate(FStart, FLocale)) + " to " +
                             QString::fromStdString(ReportFormatDate(FEnd, FLocale)));
    details.Add("String State Changes:", FIncludeStringStateChanges ? "Including string state change alarms."
                                                                     : "Excluding string state change alarms.");
    document.Title.AddSpacer(12);
}

void TPellinorDataModule::BuildBody(TReportDocument &document) const
{
    TBlockList &body = document.Body;

    body.AddText("Summary", {12, true});
    body.AddSpacer(4);
    TTableBlock &summary = body.AddTable();
    StyleTable(summary);
    // The four widths add up to 680, the printable width in whole units; a wider column has to
    // take its space from another.
    summary.AddColumn({"String"}, 380);
    summary.AddColumn({"Critical"}, 100, Qt::AlignRight);
    summary.AddColumn({"Warning"}, 100, Qt::AlignRight);
    summary.AddColumn({"Info"}, 100, Qt::AlignRight);
    summary.RowCount = static_cast<int>(FSummaries.size());
    // The callback captures the module and not the local table, and indexes its rows directly, so
    // the row count must match the vector's size.
    summary.CellOf = [this](int row, int column) -> TCell {
        const TSummaryRow &line = FSummaries[row];
        // The case numbers follow the order of the AddColumn calls. The Critical column shows the
        // count that the records call Alarms.
        switch (column) {
        case 0: return {line.String};
        case 1: return {QString::number(line.Alarms)};
        case 2: return {QString::number(line.Warnings)};
        default: return {QString::number(line.Infoes)};
        }
    };
    // The totals are added up now and stored as finished texts, whereas the cells above are read
    // later. Strings without rows add nothing, and an empty summary totals 0 in each column.
    int alarms = 0, warnings = 0, infoes = 0;
    for (const TSummaryRow &line : FSummaries) {
        alarms += line.Alarms;
        warnings += line.Warnings;
        infoes += line.Infoes;
    }
    summary.Footer = {{"Total"}, {QString::number(alarms)}, {QString::number(warnings)}, {QString::number(infoes)}};
    body.AddSpacer(16);

    body.AddText("Details", {12, true});
    body.AddSpacer(4);
    TTableBlock &details = body.AddTable();
    StyleTable(details);
    details.AddColumn({"Date and Time"}, 165);
    details.AddColumn({"Severity"}, 80);
    details.AddColumn({"Location"}, 110);
    // The description takes what the other columns leave: 165, 80 and 110 make 355, so of about
    // 680 some 325 remain. Changing one of those widths means changing 355 too. Long descriptions
    // wrap within the column.
    details.AddColumn({"Description"}, PrintableSizeOf(document.Setup).width() - 355).WordWrap = true;
    details.RowCount = static_cast<int>(FBatteryAlarms.size());
    details.CellOf = [this](int row, int column) -> TCell {
        const TAlarmRow &line = FBatteryAlarms[row];
        // Column numbers again follow the order in which the columns were added.
        switch (column) {
        case 0: return {line.Date};
        case 1: return {line.Severity};
        case 2: return {line.Location};
        default: return {line.Description};
        }
    };

    body.AddPageBreak();
    body.AddText("Battery Monitoring System Health", {11, true});
    body.AddSpacer(4);
    TTableBlock &health = body.AddTable();
    StyleTable(health);
    health.AddColumn({"Alarm Type"}, 300);
    health.AddColumn({"Count"}, 80, Qt::AlignRight);
    health.RowCount = static_cast<int>(FHealth.size());
    health.CellOf = [this](int row, int column) -> TCell {
        const THealthRow &line = FHealth[row];
        // Two columns only, so whatever is not column 0 is the count.
        return {column == 0 ? line.AlarmType : QString::number(line.Count)};
    };
    body.AddSpacer(16);

    // The heading is printed even without a note; only the memo below it depends on there being
    // one.
    body.AddText("User Notes", {11, true});
    if (!FUserNote.isEmpty())
        body.AddMemo(FUserNote);
}

} // namespace reports
