/*
 * Gathers the controllers and log lines that one report item asks for and hands them to the PDF or
 * the CSV writer. Generate runs the steps in a fixed order: period and format into FParameters,
 * the format check, the controllers, the number lists, the log lines, the data file, then the
 * writer. Each step leaves its result in a field (FR3300s, FStringNumbers, FReadingTypes, FLogs)
 * that later steps read, so ParseParameters must have run before and the steps can't be swapped
 * freely.
 */
#include "reports/yarrowin/uYarrowin.h"
#include "reports/uReportUtils.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/sites/uCvR3300.h"
#include "platform/uOSLog.h"
#include "reports/uItemsCSV.h"
#include "reports/yarrowin/uYarrowinCSV.h"
#include "reports/yarrowin/uYarrowinDataModule.h"
#include "server/engine/uVeltoServerEngine.h"

#include <QString>

#include <cmath>
#include <iostream>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

// The report item's controller key that asks for every controller.
constexpr int AllControllers = -2;

std::vector<int> NumbersOf(const std::string &text)
{
    TIntegerList list;
    list.SetCommaDelimited(text);
    std::vector<int> numbers;
    for (int i = 0; i < list.Count(); ++i)
        numbers.push_back(list.Get(i));
    return numbers;
}

TIntegerList ListOf(const std::vector<int> &numbers)
{
    TIntegerList list;
    for (const int number : numbers)
        list.Add(number);
    return list;
}

void Console(const char *line)
{
    // The endl flushes, so a progress line is out before the longer step that follows it.
    std::cout << line << std::endl;
}

} // namespace

TYarrowin::TYarrowin()
    : FR3300s(std::make_unique<TCvR3300s>()), FLogs(std::make_unique<TReadingStatusPermanentLogs>())
{
}

TYarrowin::~TYarrowin() = default;

void TYarrowin::ParseParameters(const TIniFile &parameters)
{
    TReportGenerator::ParseParameters(parameters);
    const char *section = "Yarrowin";
    // Both lists stay text here and become numbers in Generate. With none of the keys present the
    // report takes string 1, reading type 2 and the database (source 2).
    FParameters.StringNumbers = parameters.ReadString(section, "MBStrings", "1");
    // Keys match without regard to case: the client's "DataSource" reads too.
    FParameters.DataSource = parameters.ReadInteger(section, "Datasource", 2);
    FParameters.ReadingTypes = parameters.ReadString(section, "ReadingType", "2");
    FParameters.TemperatureUnit = parameters.ReadInteger(section, "Temperature type", 0);
    FParameters.SortOption = parameters.ReadInteger(section, "Sort option", 0);
    FReportID = parameters.ReadInteger(section, "Report ID", 0);
}

std::string TYarrowin::DataFileName() const
{
    // Nothing is put between folder and number, so FPath has to end with its own separator: "out/"
    // with no Report ID and item 57 gives "out/57TReadingStatusPermanentLogs.csv".
    const int number = FReportID != 0 ? FReportID : FReportItem->GetReportItemID();
    return FPath + std::to_string(number) + "TReadingStatusPermanentLogs.csv";
}

void TYarrowin::Generate()
{
    const TReportItem &item = *FReportItem;
    FParameters.Start = item.GetStartTime();
    FParameters.End = item.GetEndTime();
    FParameters.ReportFormat = FReportFormat;
    const QString format = QString::fromStdString(FReportFormat).toLower();
    // Checked first: a request in a format the report cannot write fails
    // its item rather than being recorded with a file that never comes.
    if (format != "pdf" && format != "csv")
        throw Exception("Unsupported report format \"" + FReportFormat + "\": the dashboard log report is written "
                        "as \"pdf\" or \"csv\"");

    // Controllers come before the lines because test data is made per controller, and the number
    // lists because the database filter takes them.
    LoadControllers();
    FStringNumbers = NumbersOf(FParameters.StringNumbers);
    FReadingTypes = NumbersOf(FParameters.ReadingTypes);
    LoadLogs();
    SaveDataFile();
    // Only a lone controller has one site name and one string count to give; with several or none,
    // both parameters keep the values they had.
    if (FR3300s->Count() == 1) {
        const int key = FR3300s->GetItem(0)->GetR3300ID();
        FParameters.SiteName = FEngine->Sites().GetSitename(key);
        TIntegerList strings;
        FEngine->DeviceInputs().GetNumOfStrings(key, strings);
        FParameters.TotalStrings = strings.Count();
    }

    if (format == "pdf") {
        Console("Generating PDF report...");
        TReportDataModule module(FEngine->Services());
        module.SetReadingStatusPermanentLogs(*FLogs);
        module.SetR3300s(*FR3300s);
        module.SetMBStrings(FStringNumbers);
        module.SetCompanyLogo(FCompanyLogo);
        module.SetLogoBitmap(FLogoBitmap);
        module.SetUserNote(UserNoteLines());
        module.SetParams(FParameters);
        const auto document = module.Build();
        // The document's tables read rows that module owns, so printing happens while module is in
        // scope; document, declared after it, is also destroyed before it.
        PrintReport(*document);
    } else {
        Console("Generating CSV report...");
        TYarrowinCSV csv(FEngine->Services());
        csv.SetR3300s(*FR3300s);
        csv.SetMBStrings(FStringNumbers);
        csv.SetReadingStatusPermanentLogs(*FLogs);
        csv.SetParams(FParameters);
        csv.SetUserNote(UserNoteLines());
        csv.CreateCSVReport(FOutputFileName);
    }
}

void TYarrowin::LoadControllers()
{
    const int key = FReportItem->GetR3300ID();
    if (key == AllControllers)
        FEngine->Sites().GetR3300s(*FR3300s);
    else
        FEngine->Sites().GetR3300(key, *FR3300s);
}

void TYarrowin::LoadLogs()
{
    switch (FParameters.DataSource) {
    case 0: {
        Console("Generating test data...");
        std::vector<std::vector<int>> strings;
        // One entry is added per controller even when it has no strings, since MakeTestLogs finds
        // a controller's strings by its position in FR3300s.
        for (const TCvR3300 *controller : FR3300s->Records()) {
            TIntegerList own;
            FEngine->DeviceInputs().GetNumOfStrings(controller->GetR3300ID(), own);
            strings.emplace_back();
            for (int i = 0; i < own.Count(); ++i)
                strings.back().push_back(own.Get(i));
        }
        MakeTestLogs(*FR3300s, FParameters.Start, FParameters.End, strings, *FLogs);
        break;
    }
    case 1: {
        Console("Loading data from CSV...");
        TItemsCSV reader;
        reader.SetFilename(DataFileName());
        reader.SetItems(FLogs.get());
        reader.Read();
        break;
    }
    case 2: {
        Console("Loading data from DB...");
        // The engine's filter runs to its end plus one day, so it is handed
        // the end's date at midnight: the period then ends with the end's
        // day. A line at the very midnight after it, which that bound still
        // takes in, is left out here.
        const TDateTime endDay(std::floor(FParameters.End.Value));
        FEngine->Measurements().GetReadingStatusPermanentLogsByFilter(FReportItem->GetR3300ID(), ListOf(FStringNumbers),
                                                                      ListOf(FReadingTypes), FParameters.Start, endDay,
                                                                      *FLogs);
        // Runs backwards so that a deletion shifts only positions already visited. For an end of
        // 45000.75, endDay is 45000: a line at 45001.0 is deleted and one at 45000.99 stays.
        for (int i = FLogs->Count() - 1; i >= 0; --i)
            if (FLogs->GetItem(i)->GetLogDate().Value >= endDay.Value + 1.0)
                FLogs->Delete(i);
        break;
    }
    // Any other number loads nothing; the run goes on and the report shows its heads without log
    // lines.
    default:
        break;
    }
}

void TYarrowin::SaveDataFile()
{
    // The data file is a by-product: a failure to write it is logged and the report itself is
    // still made.
    try {
        TItemsCSV writer;
        writer.SetFilename(DataFileName());
        writer.SetItems(FLogs.get());
        writer.Write();
    } catch (const std::exception &e) {
        platform::WriteOSLog("Yarrowin", std::string("Error when saving csv files. Exception=") + e.what(), true);
    }
}

std::vector<std::string> TYarrowin::UserNoteLines() const
{
    return NoteLines(FReportItem->GetUserNote());
}

} // namespace reports
