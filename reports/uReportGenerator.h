#pragma once

#include "KroShare/uKroDateTime.h"
#include "model/jobs/uReportItem.h"

#include <QImage>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {
class TEngineSession;
class TVeltoServerEngine;
} // namespace server

namespace kroshare {
class TIniFile;
} // namespace kroshare

using namespace kroshare;
using namespace model;

class QCustomPlot;

namespace reports {

struct TReportDocument;

// The common part of every report program: reads reports.ini and the
// parameter file, opens the database for the program's own engine, loads
// (or, in one-argument mode, makes) the report item, and records the
// outcome of the program's Generate on it. A program derives one class,
// gives its report type and Generate, and may read its own parameter
// section in ParseParameters.
//
// A report program is single-threaded: the generator lives on the thread
// that made it, which holds the process's one item access from Create to
// destruction.
class TReportGenerator {
public:
    TReportGenerator();
    virtual ~TReportGenerator();
    TReportGenerator(const TReportGenerator &) = delete;
    TReportGenerator &operator=(const TReportGenerator &) = delete;

    // Reads the settings and credentials, sets up database access, the
    // device-input store and the controller registry, checks the command
    // line (the arguments without the program name), loads or makes the
    // report item, reads the parameter file and completes the output name.
    // Raises on every failure; the report item is left as it was.
    void Create(const std::vector<std::string> &arguments);

    // Generates the report and records the outcome on the report item:
    // state 3 with the output file, or state 5 with the reason. Never
    // raises for a failure of Generate or of the save.
    void Run();

protected:
    // Reads section "Report"; an override reads its own section and calls
    // this first.
    virtual void ParseParameters(const TIniFile &parameters);
    virtual TReportType GetReportType() const = 0;
    // The format of a request that names none: "pdf", or the one format of
    // a program that writes only one other (a schedule's request names no
    // format).
    virtual std::string_view DefaultFormat() const { return "pdf"; }
    // Gathers the data and writes FOutputFileName.
    virtual void Generate() = 0;

    // Prints the document to FOutputFileName as PDF, directly or (UseUnicode)
    // through a report archive and the conversion library; raises when no
    // output file results.
    void PrintReport(TReportDocument &document);
    // Raises "Report format not supported: …" unless FReportFormat is one of
    // `formats` (compared without case), so that a request in a format the
    // program cannot write fails its item instead of getting a file of
    // another kind under that format's name. Generate calls it first.
    void RequireFormat(std::initializer_list<std::string_view> formats) const;
    // FFontName and FFontSizeAdjust on every text of the document, and on
    // the fonts of a chart.
    void SetFont(TReportDocument &document) const;
    void SetChartFont(QCustomPlot &chart) const;

    // Constant after Create, except where Run or a subclass's Generate
    // changes the report item.
    int FReportItemID = 0;  // 0 in one-argument mode
    std::unique_ptr<TReportItem> FReportItem;
    std::string FParameterFileName;
    std::string FOutputFileName;
    // The engine of the session Create makes; null until then.
    server::TVeltoServerEngine *FEngine = nullptr;
    bool FDeleteParameterFile = false;
    std::optional<QImage> FLogoBitmap;  // none when missing or unreadable
    std::optional<QImage> FCompanyLogo;
    bool FAutoShow = false;
    std::string FDataPath;
    bool FUseUnicode = false;
    std::string FReportFormat = "pdf";
    std::string FPath;  // the parameter file's folder, with a trailing "/"
    std::string FFontName;
    int FFontSizeAdjust = 0;

    // The archive to print into: report<N>.raf beside the output, the first
    // N from 0 whose file does not exist, report2048.raf when all do.
    std::string MakeFilename() const;

private:
    // Raises "Report output file missing: …" unless the output is a file
    // (after Generate; printing raises the same itself).
    void RequireOutputFile() const;
    // Opens the output with the desktop, only within a desktop session.
    void ShowOutput() const;
    // The archive route's conversion through the program folder's library,
    // tracing its steps; the archive is left in place.
    void ConvertArchive(const std::string &archive, std::vector<std::string> &trace);
    // ReportGenerator.log in the program folder, replaced; a failure to
    // write it goes to standard error only.
    void WriteTrace(const std::vector<std::string> &trace) const;

    std::unique_ptr<server::TEngineSession> FSession;
};

// The start of every report program: a QApplication on the offscreen
// platform unless QT_QPA_PLATFORM names another, LC_NUMERIC "C", then the
// generator made by `create`, Create with the command line, Run. An
// exception that escapes goes to the system log as `errorPrefix` and its
// message under `applicationName`. Always answers 0, the exit code: the
// report server learns the outcome from the report item.
int ReportProgramMain(int argc, char **argv, const std::string &applicationName,
                      const std::function<std::unique_ptr<TReportGenerator>()> &create,
                      const std::string &errorPrefix = "Error: ");

} // namespace reports
