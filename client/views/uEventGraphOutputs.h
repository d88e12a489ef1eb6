#pragma once

#include "KroShare/uKroDateTime.h"

#include <QString>

#include <functional>
#include <string>

using namespace kroshare;

class QCustomPlot;
class TGraphDetailRefs;
class TVirtualStringTree;

// How the fields of a saved table are quoted: only where a field holds a
// comma, a quote or a line break, or every field.
enum class TCsvQuoting { WhereNeeded, Always };

// Saves a table as CSV: the header captions joined by ",", then every row's
// shown cell texts; CR LF; UTF-8; quoted fields have their inner quotes
// doubled. Written in one go (a temporary beside the file, then renamed);
// raises on failure with the system's message, leaving any earlier file as
// it was.
void SaveTreeToFile(TVirtualStringTree &table, const std::string &fileName,
                    TCsvQuoting quoting = TCsvQuoting::WhereNeeded);

// What the graph views' chart reports are printed with.
struct TChartReportOptions {
    std::string PdfPath;            // the requested "…/<report name> - <time>.pdf"
    bool Unicode = true;            // Default.ini [MAIN] Unicode_default: on = archive + RAFtoPDF route
    std::string CompanyLogo;        // image bytes; empty = none (header, top right)
    std::string FooterLogo;         // image bytes; empty = none
    TDateTime PrintTime{};          // footer "Printed on:" in the display date-and-time format
    std::function<std::string(int r3300Id)> SiteName;   // legend "System"
};
using TEventReportOptions = TChartReportOptions;

// A graph view's chart report under the title: A4 landscape, margins
// 12.7 mm left/top, 6.35 mm right/bottom; title band with the company logo;
// the chart's traces as a chart block (vectors); legend table "Colour",
// "Input", "Type" (the trace's kind through `typeText`), "Date", "System",
// one row per trace (colour as the cell's marker); footer "Measurement
// Report", footer logo, "Printed on:". Prints through reports::PrintPdfAs
// (direct when !Unicode, archive route when Unicode); raises what it
// raises. Opens nothing. Window thread (reads the chart).
void PrintChartReport(const QCustomPlot &chart, const TGraphDetailRefs &traces, const TChartReportOptions &options,
                      const QString &title, const std::function<std::string(const std::string &dataType)> &typeText);

// The chart report "Event Measurements", types through DataTypeTranslated.
void PrintEventMeasurementsReport(const QCustomPlot &chart, const TGraphDetailRefs &traces,
                                  const TEventReportOptions &options);

// The legend's "Type" text: "Discharge", "Charge", "Discharging",
// "Charging" as they are, anything else "Invalid".
std::string DataTypeTranslated(const std::string &dataType);
