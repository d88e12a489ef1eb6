/*
 * Takes a report program from its command line to an output file and a saved outcome.
 * ReportProgramMain prepares logging, Qt and the C locale, then calls Create and Run in that
 * order, because Run relies on the engine, report item and output name that Create sets. Create
 * reads the parameter file through the virtual ParseParameters, whose format then completes the
 * output name. Run calls the derived class's Generate, which can print through PrintReport, either
 * straight to PDF or by way of an archive that ConvertArchive hands to a loaded library. An
 * exception from Create ends in the system log, one from Generate on the report item.
 */
#include "reports/uReportGenerator.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uOSLog.h"
#include "platform/uProgramFolder.h"
#include "platform/uShellOpen.h"
#include "reports/uReportLayout.h"
#include "reports/uReportParameters.h"
#include "reports/uReportPrinter.h"
#include "server/engine/uEngineSession.h"

#include <qcustomplot.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace kroshare;
using namespace server;

namespace fs = std::filesystem;

namespace reports {

namespace {

constexpr const char *ConversionLibraryName = "libTobrelle.so";
constexpr const char *ConversionFunctionName = "ConvertRBArchiveToPDF";
constexpr const char *TraceFileName = "ReportGenerator.log";
// report0.raf … report2047.raf are tried; report2048.raf is the last resort.
constexpr int MaxArchiveNumber = 2048;

// "/" for backslashes; a relative folder lies in the program folder.
std::string SettingsFolder(const std::string &value)
{
    std::string folder = value;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const fs::path path(folder);
    // With the program in /opt/rep, "..\Images" becomes /opt/Images and "." becomes "/opt/rep/",
    // already with its slash.
    return (path.is_absolute() ? path : fs::path(platform::ProgramFolder()) / path).lexically_normal().string();
}

// An empty folder becomes "/"; it is tested first because back() is undefined on an empty string.
std::string WithTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The conversion library, loaded once and kept until the program ends: its
// Qt objects may outlive any one call.
void *ConversionLibraryHandle(const std::string &path)
{
    // A failed load leaves the handle null, so the next call tries again. After a success the path
    // argument no longer matters.
    static void *handle = nullptr;
    if (!handle)
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// The process log of a report program goes to standard error, which the
// report server captures; report programs keep no log file.
void StandardErrorSink(const std::string &entry, TKroLogType level)
{
    std::cerr << KroLogTypeName(level) << entry << '\n';
}

} // namespace

TReportGenerator::TReportGenerator() = default;

// The item goes before the session on purpose: FSession is declared last, so by default it would
// be destroyed first, while the item still existed. FEngine points into the session and is not
// deleted here.
TReportGenerator::~TReportGenerator()
{
    FCompanyLogo.reset();
    FLogoBitmap.reset();
    FReportItem.reset();
    FSession.reset();
}

// The order of the steps matters: the credentials and database name are needed for the session,
// the session's engine for loading the item, the item for ParseParameters, and the parsed format
// for the output name. The session is opened before the command line is checked, so a missing
// argument is reported only once the database is open.
void TReportGenerator::Create(const std::vector<std::string> &arguments)
{
    // 1. Settings.
    const std::string programFolder = platform::ProgramFolder();
    // These are declared outside the block because they are still needed after the settings object
    // is gone.
    std::string database, user, password, logoFile, companyLogoFile;
    std::chrono::seconds schemaWait = DefaultSchemaWait;
    {
        const TMemIniFile settings((fs::path(programFolder) / "reports.ini").string());
        database = settings.ReadString("Main", "Database", "");
        FUseUnicode = StrictBoolFromString(settings.ReadString("Main", "UseUnicode", "FALSE"));
        FFontName = FUseUnicode ? settings.ReadString("Main", "UnicodeFont", "Tahoma")
                                : settings.ReadString("Main", "Font", "Arial");
        FFontSizeAdjust = settings.ReadInteger("Main", "FontSizeAdjust", 0);
        // A negative wait counts as none: SchemaWait=-5 gives 0 seconds.
        schemaWait = std::chrono::seconds(
            std::max(0, settings.ReadInteger("Main", "SchemaWait", static_cast<int>(DefaultSchemaWait.count()))));
        FDataPath = SettingsFolder(settings.ReadString("Main", "DataPath", "ReportData"));
        const std::string images = WithTrailingSlash(SettingsFolder(settings.ReadString("Main", "ImagesPath", ".")));
        logoFile = images + settings.ReadString("Images", "Logo", "CorvaneLogo.bmp");
        const std::string companyLogo = settings.ReadString("Images", "CompanyLogo", "");
        // Without a configured name companyLogoFile stays empty, which loadLogo below skips
        // silently.
        if (!companyLogo.empty())
            companyLogoFile = images + companyLogo;
    }
    if (database.empty())
        throw Exception("No database given: set \"Database\" in section [Main] of " + programFolder + "/reports.ini");

    // 2. Credentials; opening a missing store would make one with built-in
    // credentials.
    const std::string credentialsFile = programFolder + "/security.dat";
    if (!fs::exists(credentialsFile))
        throw Exception("The credentials store " + credentialsFile + " does not exist");
    {
        const TVeltoSecurity store(credentialsFile);
        user = store.ReadData(VeltoSecuritySlot::DatabaseUser);
        password = store.ReadData(VeltoSecuritySlot::DatabasePassword);
    }

    // 3. Database access, the engine and the stores it answers from; the
    // monitoring server builds the tables of a new database.
    FSession = std::make_unique<TEngineSession>(database, user, password, 1, TSchemaPolicy::Await(schemaWait));
    // A borrowed pointer, valid only as long as FSession lives.
    FEngine = &FSession->Engine();

    // 4. The command line.
    if (arguments.empty()) {
        KroLog("No parameter file given on command line", kltError);
        throw Exception("No parameter file provided");
    }
    FParameterFileName = arguments[0];
    std::string outputName;
    if (arguments.size() == 1) {
        // With one argument there is no stored item to load, so one is made here with placeholder
        // values. ParseParameters later replaces its start time, end time and R3300ID.
        FReportItemID = 0;
        FReportItem = TReportItem::Create();
        FReportItem->SetState(risRequested);
        FReportItem->SetUsername("Unknown");
        FReportItem->SetRequestTime(Now());
        FReportItem->SetStartTime(TDateTime(0));
        FReportItem->SetEndTime(Now() + 1.0);
        FReportItem->SetR3300ID(0);
        FReportItem->SetReportType(GetReportType());
        FReportItem->EndUpdate();
        const fs::path parameterFile(FParameterFileName);
        // Decides whether Run deletes the parameter file after a success. Only a file named
        // exactly "paramfile.txt" is kept; /tmp/job7.txt would be deleted and gives the output
        // name "job7".
        FDeleteParameterFile = parameterFile.filename().string() != "paramfile.txt";
        outputName = parameterFile.stem().string();
    } else {
        int key = 0;
        if (!TryStrToInt(arguments[1], key))
            throw EConvertError("'" + arguments[1] + "' is not a valid integer value");
        FReportItemID = key;
        FReportItem = FEngine->Jobs().GetReportItem(key);
        // A key that finds no item stops the program here, before the parameter file is read.
        if (!FReportItem)
            throw Exception("Key data not located " + std::to_string(key) + " for Class:" +
                            TReportItem::StaticClass().ClassName() + " at level:" +
                            TReportItem::StaticClass().ClassName());
        // The program's own report type replaces whatever type the loaded item had.
        FReportItem->SetReportType(GetReportType());
        FDeleteParameterFile = true;
        outputName = FileNamePart(FReportItem->GetFilename());
    }

    // 5. The parameter file.
    if (!fs::exists(FParameterFileName))
        throw Exception("Report parameter file missing: " + FParameterFileName);
    {
        const TMemIniFile parameters(FParameterFileName);
        ParseParameters(parameters);
    }

    // 6. The output lies beside the parameter file, whatever the item's file
    // name or the format hold.
    FPath = WithTrailingSlash(fs::absolute(fs::path(FParameterFileName)).parent_path().string());
    // This has to follow ParseParameters, which sets FReportFormat. For /data/job7.txt and format
    // "pdf" the result is /data/job7.pdf.
    FOutputFileName = FPath + outputName + "." + FileNamePart(FReportFormat);

    // 7. The logos: JPEG pictures whatever their extension.
    const auto loadLogo = [](const std::string &file, std::optional<QImage> &logo) {
        // A missing logo is not an error: the optional stays empty and the report goes on. An
        // unreadable one is logged and likewise left out.
        if (file.empty() || !fs::is_regular_file(file))
            return;
        QImage image;
        if (image.load(QString::fromStdString(file), "JPG"))
            logo = std::move(image);
        else
            KroLog("[TReportGenerator.Create]Cannot read the logo " + file + " as a JPEG picture", kltError);
    };
    loadLogo(logoFile, FLogoBitmap);
    loadLogo(companyLogoFile, FCompanyLogo);
}

void TReportGenerator::ParseParameters(const TIniFile &parameters)
{
    // The values are read before the update begins, so an exception from reading leaves the item's
    // fields unchanged.
    const TReportParameters values = ReadReportParameters(parameters, Now(), DefaultFormat());
    TItemUpdate update(*FReportItem);
    FReportItem->SetStartTime(values.Start);
    FReportItem->SetEndTime(values.End);
    FReportItem->SetR3300ID(values.R3300ID);
    FAutoShow = values.AutoShow;
    FReportFormat = values.Format;
    // A note already on the item wins over the one in the parameter file.
    if (FReportItem->GetUserNote().empty())
        FReportItem->SetUserNote(values.TestNote);
}

// Generation and saving have separate try blocks, so the item is saved whether the report
// succeeded or failed.
void TReportGenerator::Run()
{
    {
        // The enclosing braces end this update before SaveReportItem gets the item.
        TItemUpdate update(*FReportItem);
        // Taken before Generate, since the processing time below is measured from it.
        FReportItem->SetGeneratedTime(Now());
        try {
            Generate();
            // Generate returning normally is not enough: the item is marked generated only once
            // the output file is there.
            RequireOutputFile();
            FReportItem->SetState(risGenerated);
            FReportItem->SetFilename(FOutputFileName);
            // Reached only after success, so a failed report keeps its parameter file. This is
            // still inside the try, so an exception from the removal also marks the item as
            // failed.
            if (FDeleteParameterFile)
                fs::remove(FParameterFileName);
            if (FAutoShow)
                ShowOutput();
        } catch (const std::exception &e) {
            KroLog(std::string("[TReportGenerator.Run]") + e.what(), kltError);
            FReportItem->SetState(risFailed);
            FReportItem->SetReason(e.what());
        }
        // The difference is in days, so 86400 turns it into seconds, rounded down. The small
        // addition absorbs floating-point error: 3 seconds computed as 2.9999999 is recorded as 3,
        // not 2.
        FReportItem->SetProcessingTime(
            static_cast<int>(std::floor((Now() - FReportItem->GetGeneratedTime()) * 86400.0 + 1e-6)));
    }
    try {
        FEngine->Jobs().SaveReportItem(*FReportItem);
    } catch (const std::exception &e) {
        // A failed save is only logged; the item in memory keeps the outcome set above.
        KroLog(std::string("[TReportGenerator.Run]Saving the report item failed: ") + e.what(), kltError);
    }
}

void TReportGenerator::RequireFormat(std::initializer_list<std::string_view> formats) const
{
    // Collects the formats for the message while looking for a match: for "pdf" and "xls" it reads
    // "pdf" or "xls". An empty list matches nothing and so raises.
    std::string written;
    for (const std::string_view format : formats) {
        if (SameText(FReportFormat, format))
            return;
        written += (written.empty() ? "\"" : " or \"") + std::string(format) + "\"";
    }
    throw Exception("Report format not supported: \"" + FReportFormat + "\"; this report is written as " + written);
}

void TReportGenerator::RequireOutputFile() const
{
    if (!fs::is_regular_file(FOutputFileName))
        throw Exception("Report output file missing: " + FOutputFileName);
}

void TReportGenerator::ShowOutput() const
{
    // Without a desktop session there is nobody to show it to.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return;
    // The report already counts as generated, so a failure to open it is logged and does not
    // change the item.
    if (!platform::ShellOpen(FOutputFileName))
        KroLog("[TReportGenerator.Run]Cannot open " + FOutputFileName + " with the desktop", kltError);
}

std::string TReportGenerator::MakeFilename() const
{
    const std::string folder = fs::path(FOutputFileName).parent_path().string() + "/";
    // The loop needs no end condition because n == MaxArchiveNumber returns without looking at the
    // disk. With report0.raf and report1.raf present, the answer is report2.raf. The name is not
    // reserved, so the file should be printed before asking again.
    for (int n = 0;; ++n) {
        std::string name = folder + "report" + std::to_string(n) + ".raf";
        if (n == MaxArchiveNumber || !fs::exists(name))
            return name;
    }
}

void TReportGenerator::PrintReport(TReportDocument &document)
{
    std::vector<std::string> trace;
    if (!FUseUnicode) {
        trace.emplace_back("Not using report translation");
        trace.push_back("Report filename:" + FOutputFileName);
        PrintPdfAs(document, FOutputFileName);
    } else {
        trace.emplace_back("UseUnicode");
        const std::string archive = MakeFilename();
        trace.push_back("OutputFilename:" + archive);
        // The callback converts the archive once it is printed. It holds trace by reference, so it
        // may run only while PrintReport is running.
        PrintPdfAs(document, FOutputFileName,
                   TPdfArchiveRoute{archive, [&](const std::string &printed) { ConvertArchive(printed, trace); }});
    }
    WriteTrace(trace);
}

// Each step is checked before the next and raises its own message, so the text on the report item
// tells how far the conversion got.
void TReportGenerator::ConvertArchive(const std::string &archive, std::vector<std::string> &trace)
{
    // Unlike the client's conversion, the archive stays where it was printed.
    if (!fs::exists(archive))
        throw Exception("Missing RAF file: " + archive);
    trace.emplace_back("EnglishFileName Exists");
    const std::string library = (fs::path(platform::ProgramFolder()) / ConversionLibraryName).string();
    if (!fs::exists(library))
        throw Exception("Missing DLL file: " + library);
    trace.push_back("Using DLL file:" + library);
    void *handle = ConversionLibraryHandle(library);
    if (!handle)
        throw Exception("Invalid DLLHandle: " + archive);
    using TConvert = int (*)(const char *);
    // dlsym returns an untyped pointer, so nothing checks this signature: the library's function
    // must take one C string and return int.
    const auto convert = reinterpret_cast<TConvert>(::dlsym(handle, ConversionFunctionName));
    if (!convert)
        throw Exception("Failed to find function \"ConvertRBArchiveToPDF:\" " + archive);
    trace.emplace_back("Found DLL Function");
    // The function gets only the archive's path, and zero means success. Any other number goes
    // into the exception's message.
    const int result = convert(archive.c_str());
    if (result != 0)
        throw Exception("Report DLL function returned no success: " + std::to_string(result) +
                        " filename:" + archive);
}

void TReportGenerator::WriteTrace(const std::vector<std::string> &trace) const
{
    const std::string file = (fs::path(platform::ProgramFolder()) / TraceFileName).string();
    // Binary mode keeps the "\r\n" written below exactly as it is.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string &line : trace)
        out << line << "\r\n";
    // Closing before the test flushes the buffer, so a late write error shows in the stream's
    // state. A file that could not be opened is caught by the same test.
    out.close();
    if (!out)
        std::cerr << "Cannot write " << file << '\n';
}

void TReportGenerator::SetFont(TReportDocument &document) const
{
    document.FontFamily = QString::fromStdString(FFontName);
    // Added to the document's own adjustment, not replacing it, so call this once per document:
    // with an adjustment of 2, a second call would make it 4.
    document.FontSizeAdjust += FFontSizeAdjust;
}

// Titles and axes take only the new family and keep their sizes; FFontSizeAdjust is passed for the
// legend alone.
void TReportGenerator::SetChartFont(QCustomPlot &chart) const
{
    const QString family = QString::fromStdString(FFontName);
    const auto withFamily = [&](QFont font, int adjust = 0) {
        font.setFamily(family);
        // The size never drops below 1 point: 8 points adjusted by -10 gives 1.
        if (adjust != 0)
            font.setPointSizeF(std::max(1.0, font.pointSizeF() + adjust));
        return font;
    };
    for (int i = 0; i < chart.plotLayout()->elementCount(); ++i)
        if (auto *title = qobject_cast<QCPTextElement *>(chart.plotLayout()->elementAt(i)))
            title->setFont(withFamily(title->font()));
    for (QCPAxis *axis : {chart.yAxis, chart.xAxis}) {
        // A chart whose default axis rectangle was removed has no such axes.
        if (!axis)
            continue;
        axis->setLabelFont(withFamily(axis->labelFont()));
        axis->setTickLabelFont(withFamily(axis->tickLabelFont()));
    }
    if (chart.legend) {
        chart.legend->setFont(withFamily(chart.legend->font(), FFontSizeAdjust));
        for (int i = 0; i < chart.legend->itemCount(); ++i)
            if (QCPAbstractLegendItem *item = chart.legend->item(i))
                item->setFont(withFamily(item->font(), FFontSizeAdjust));
    }
}

int ReportProgramMain(int argc, char **argv, const std::string &applicationName,
                      const std::function<std::unique_ptr<TReportGenerator>()> &create,
                      const std::string &errorPrefix)
{
    KroLogSetSink(StandardErrorSink);
    // The system log's entries also reach standard error, which the report
    // server captures.
    platform::SetOSLogEcho(true);
    // This must happen before QApplication is constructed, since it chooses its platform plugin
    // then.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // Creating the application switched the C locale; numbers keep ".".
    std::setlocale(LC_NUMERIC, "C");
    // Skips the program name; the minimum keeps the range valid and empty when argc is 0.
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    try {
        // Owned inside the try block, so the generator and its images are destroyed before the
        // QApplication, on an exception as well.
        std::unique_ptr<TReportGenerator> generator = create();
        generator->Create(arguments);
        generator->Run();
    } catch (const std::exception &e) {
        LogToOSLog(applicationName, errorPrefix + e.what(), true);
    }
    return 0;
}

} // namespace reports
