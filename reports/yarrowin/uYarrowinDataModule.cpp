/*
 * Lays the dashboard log report out as a document for printing. Build first turns each
 * controller's log lines into finished cell texts in FBlocks, then adds the footer, the title, one
 * block per controller and the notes. The tables don't copy those texts but fetch them from
 * FBlocks through callbacks, so the module and FBlocks must stay unchanged until the document is
 * printed. Sort option 1 puts the string first and any other value the date; heads, cell texts and
 * widths each choose their order separately and must agree.
 */
#include "reports/yarrowin/uYarrowinDataModule.h"

#include "KroShare/uIntegerList.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/sites/uCvR3300.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportPictures.h"
#include "reports/yarrowin/uYarrowinCSV.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

constexpr double RowHeight = 17;
const QColor BandColors[2] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xEE, 0xF3, 0xFA)};

} // namespace

// The order here has to match the one RowTexts returns and the widths in BuildController; a new
// column needs a change in all three, for both sort orders.
std::vector<QString> DashboardColumnHeads(int sortOption)
{
    if (sortOption == 1)
        return {"String", "State", "MB #", "Reading Type", "Reading Value", "Low Limit", "High Limit", "Date"};
    return {"Date", "String #", "State", "MB #", "Reading Type", "Reading Value", "Low Limit", "High Limit"};
}

TReportDataModule::TReportDataModule(const TServerServices &services, const TReportLocale &locale)
    : FLocale(locale), FEngine(std::make_unique<TVeltoServerEngine>(services)),
      FLogs(std::make_unique<TReadingStatusPermanentLogs>()), FControllers(std::make_unique<TCvR3300s>())
{
}

TReportDataModule::~TReportDataModule() = default;

void TReportDataModule::SetReadingStatusPermanentLogs(const TReadingStatusPermanentLogs &logs)
{
    FLogs->Assign(logs);
}

void TReportDataModule::SetR3300s(const TCvR3300s &controllers)
{
    FControllers->Assign(controllers);
}

void TReportDataModule::SetMBStrings(const std::vector<int> &stringNumbers)
{
    FStringNumbers = stringNumbers;
}

void TReportDataModule::SetCompanyLogo(const std::optional<QImage> &logo)
{
    // No logo is kept as a null image, which also clears one set earlier. This one goes into the
    // title band, while FLogo goes into the footer.
    FCompanyLogo = logo ? *logo : QImage();
}

void TReportDataModule::SetLogoBitmap(const std::optional<QImage> &logo)
{
    FLogo = logo ? *logo : QImage();
}

void TReportDataModule::SetUserNote(const std::vector<std::string> &lines)
{
    FUserNote.clear();
    // The line break is added only once there is text, so empty lines at the start vanish while
    // inner ones stay: {"", "a", "", "b"} becomes "a", an empty line and "b". A note of empty
    // lines alone stays empty and gets no heading in Build.
    for (const std::string &line : lines)
        FUserNote += (FUserNote.isEmpty() ? "" : "\n") + QString::fromStdString(line);
}

void TReportDataModule::SetParams(const TYarrowinParameters &parameters)
{
    FParameters = parameters;
}

std::vector<QString> TReportDataModule::RowTexts(const TReadingStatusPermanentLog &log) const
{
    // Any unit other than 0 counts as Fahrenheit. The reading and both limits go through the same
    // formatter below, so they are shown alike.
    const bool fahrenheit = FParameters.TemperatureUnit != 0;
    const int type = log.GetReadingType();
    const auto value = [&](double v) {
        return QString::fromStdString(FormatValueWithUnitLocalised(type, fahrenheit, true, true, v));
    };
    const QString string = QString::number(log.GetStringNumber());
    const QString state = QString::fromStdString(StringStateText(log.GetStringState()));
    const QString block = log.GetMBNumber() == 0 ? QStringLiteral("-") : QString::number(log.GetMBNumber());
    const QString name = QString::fromStdString(MeasTypeToMeasName(type));
    const QString date = QString::fromStdString(LogDateText(log.GetLogDate(), FLocale));
    if (FParameters.SortOption == 1)
        return {string, state, block, name, value(log.GetReadingValue()), value(log.GetLowLimit()),
                value(log.GetHighLimit()), date};
    return {date, string, state, block, name, value(log.GetReadingValue()), value(log.GetLowLimit()),
            value(log.GetHighLimit())};
}

std::unique_ptr<TReportDocument> TReportDataModule::Build()
{
    const bool many = FControllers->Count() > 1;
    const TLogOrder order = FParameters.SortOption == 1 ? TLogOrder::ByStringAndDate : TLogOrder::ByDate;
    // Frees the rows that the tables of an earlier document read, so that document must be
    // finished with before Build is called again.
    FBlocks.clear();
    for (const TCvR3300 *controller : FControllers->Records()) {
        TIntegerList own;
        FEngine->DeviceInputs().GetNumOfStrings(controller->GetR3300ID(), own);
        // The chosen strings apply to a lone controller; with several, each lists all of its own
        // strings instead.
        std::vector<int> strings = FStringNumbers;
        if (many) {
            strings.clear();
            for (int i = 0; i < own.Count(); ++i)
                strings.push_back(own.Get(i));
        }
        TController block{QString::fromStdString(controller->GetSiteName()),
                          QString::fromStdString(StringsText(CommaSeparated(strings), own.Count())),
                          {}};
        for (const TReadingStatusPermanentLog *log : ControllerLogs(*FLogs, controller->GetR3300ID(), order))
            block.Rows.push_back(RowTexts(*log));
        FBlocks.push_back(std::move(block));
    }

    auto document = std::make_unique<TReportDocument>();
    document->Setup.Paper = TPaperSize::A4;
    document->Setup.Orientation = QPageLayout::Portrait;
    document->Setup.MarginsMm = QMarginsF(15, 15, 15, 15);
    document->Setup.Title = Title;
    document->Setup.Creator = "Velto";
    // Taken after paper and margins are set, since it depends on them: A4 is 210 mm wide, and 15
    // mm on either side leaves 180 mm.
    const double width = PrintableSizeOf(document->Setup).width();
    SetReportFooter(*document, width, "Dashboard Log Report", FLogo,
                    QString::fromStdString(ReportTodaysDate(FLocale)));
    BuildTitle(*document, width);
    // Starts only when FBlocks is complete: the tables keep references to its elements, and a
    // later push_back could move them. The first block gets no gap above it.
    for (std::size_t i = 0; i < FBlocks.size(); ++i)
        BuildController(*document, FBlocks[i], i == 0);
    if (!FUserNote.isEmpty()) {
        document->Body.AddSpacer(16);
        document->Body.AddText("User Notes:", {11, true});
        document->Body.AddMemo(FUserNote);
    }
    return document;
}

// The report's name with the company logo at the top right.
void TReportDataModule::BuildTitle(TReportDocument &document, double width) const
{
    AddReportTitleBand(document.Title, width, Title, FCompanyLogo);
    document.Title.AddSpacer(6);
    document.Title.AddText("Report Details", {12, true});
    document.Title.AddSpacer(6);
}

// The controller's head, and its lines or the no-data notice.
void TReportDataModule::BuildController(TReportDocument &document, const TController &controller, bool first) const
{
    TBlockList &body = document.Body;
    if (!first)
        body.AddSpacer(14);
    TRegion &head = body.AddRegion();
    head.KeepTogether = true;
    TCaptionValueBlock &details = head.AddCaptionValues();
    details.CaptionWidth = 90;
    details.Add("System:", controller.SiteName);
    details.Add("Period:", QString::fromStdString(PeriodText(FParameters.Start, FParameters.End, FLocale)));
    // The row is always added, then hidden when the text is empty, which is what StringsText gives
    // for an empty list.
    details.Add("Strings:", controller.Strings).Rows.back().Visible = !controller.Strings.isEmpty();
    head.AddSpacer(6);
    // Without lines the block ends here with an icon and a notice, and no table is added.
    if (controller.Rows.empty()) {
        head.AddImage(StatusIcon(true), QSizeF(24, 24));
        head.AddText("No log data for this system", {11, true});
        return;
    }
    head.AddText("Log Data", {11, true});
    head.AddSpacer(4);

    TTableBlock &table = body.AddTable();
    table.Font = {8};
    table.HeadingFont = {8, true};
    table.HeadingBackground = QColor(0xD5, 0xE0, 0xEE);
    table.GridColor = QColor(0xB0, 0xB8, 0xC4);
    // Rows alternate by parity: row 0 is white, row 1 tinted, row 2 white again.
    table.RowBackgroundOf = [](int row) { return TRowBackground{BandColors[row % 2]}; };
    table.RowHeightOf = [](int) { return RowHeight; };
    const std::vector<QString> heads = DashboardColumnHeads(FParameters.SortOption);
    // Date, string, state, block, type, value, low, high; by string the
    // date moves to the end.
    const double byDate[] = {115, 48, 62, 38, 110, 90, 80, 80};
    // The same eight widths as byDate with the 115 of the date moved from first to last; both add
    // up to 623, so a width changed in one belongs in the other too.
    const double byString[] = {48, 62, 38, 110, 90, 80, 80, 115};
    const double *widths = FParameters.SortOption == 1 ? byString : byDate;
    // The heads set the number of columns, so the width array needs at least as many entries; a
    // ninth head alone would read past its end.
    for (std::size_t i = 0; i < heads.size(); ++i)
        table.AddColumn({heads[i]}, widths[i]);
    table.RowCount = static_cast<int>(controller.Rows.size());
    // Holds a reference to the controller's block in FBlocks, not a copy. RowCount is the size of
    // Rows, which keeps the row index in range.
    table.CellOf = [&controller](int row, int column) -> TCell { return {controller.Rows[row][column]}; };
}

} // namespace reports
