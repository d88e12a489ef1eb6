#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/views/uEventGraphOutputs.h"

#include <functional>
#include <string>

using namespace kroshare;

class QCustomPlot;
class TErrorCodesList;
class TGraphDetailRefs;
class TVirtualStringTree;

// The outputs of a trend chart: its table (two columns per trace), the CSV
// file saved from that table, the "Trend Measurements" report and the
// choice of the chart that "Save to File" and "View Report" work on.
// Window thread only.

// Kind codes of a trend table column: the lower 16 bits of its tag; the
// upper 16 bits hold the trace's index.
enum TTrendColumnKind : int {
    COL_TYP_TIMESTAMP = 0,
    COL_TYP_AVG = 1,
    COL_TYP_MIN = 2,
    COL_TYP_MAX = 3,
    COL_TYP_INSTANTANEOUS = 4,
};

// The kind of a trace's DataType: "Average", "Min", "Max", "Instantaneous";
// any other text counts as Average.
TTrendColumnKind TrendKindOf(const std::string &dataType);
// Tag of a column: trace index × 65536 + kind.
int TrendColumnTag(const TGraphDetailRefs &traces, int column);

// Hooks the table's cell texts, hints and painting (odd rows #F6F6F6, a
// black line along the right edge of every value column) to the chart's
// traces. traces, codes and monitorType are borrowed: they outlive the
// table's use of them.
void SetupTrendTable(TVirtualStringTree &table, const TGraphDetailRefs &traces, const TErrorCodesList &codes,
                     std::function<int(int r3300Id)> monitorType);

// Builds the columns anew: per trace a date column (100 wide, "Date", in
// debug mode "Date (<DeviceInputID>)") and a value column (90 wide, the
// trace's DataSourceDescription followed by " Min", " Max" or
// " Instantaneous", alone for Average); neither clickable nor movable. As
// many rows as the trace with the most summary rows.
void RebuildTrendTable(TVirtualStringTree &table, const TGraphDetailRefs &traces, bool debugMode);

// A cell's text: empty without trace or row; the row's InputTime as
// dd<sep>MM<sep>yyyy (the locale's date separator) for a date column; the
// value of the column's kind formatted for the input's measurement type
// ("Err<code>" for an invalid one).
std::string TrendCellText(const TGraphDetailRefs &traces, int row, int tag);
// A cell's hint, on every column of the pair: "<code>:<description>" when
// the row's Average (cut to a whole number) is no valid measurement,
// whatever the column's kind; else empty. The catalogue is asked with
// "R3300" for monitor type 1, "R3302" for 2, else an empty model.
std::string TrendCellHint(const TGraphDetailRefs &traces, int row, int tag, const TErrorCodesList &codes,
                          const std::function<int(int r3300Id)> &monitorType);

// The text before the error's own message when saving fails; the view
// shows it, a line break and the message.
inline constexpr char UnableToSaveFileText[] = "Unable to save file.";

// Writes the table as CSV: the header texts, then every row's cell texts;
// every field quoted, quotes inside a field doubled; CR LF; UTF-8. Written
// in one piece (a temporary beside the file, then renamed); raises
// EInOutError with the system's message, leaving any earlier file as it was.
void SaveTrendTableToFile(TVirtualStringTree &table, const std::string &fileName);

// "Trend Data 16-12-2024 14.30.15": the locale's short date and long time
// with the characters a file name cannot hold replaced ("-" in the date,
// "." in the time). No extension.
std::string TrendDataFileStem(TDateTime now);
// "Trend Report - 14.30.15.pdf".
std::string TrendReportFileName(TDateTime now);

using TTrendReportOptions = TChartReportOptions;

// The chart report "Trend Measurements" (PrintChartReport), types through
// TrendTypeTranslated; raises what the printing raises, leaving no file.
void PrintTrendMeasurementsReport(const QCustomPlot &chart, const TGraphDetailRefs &traces,
                                  const TTrendReportOptions &options);

// The legend's "Type" text: "Min", "Max", "Average", "Instantaneous" as
// they are, anything else "Invalid".
std::string TrendTypeTranslated(const std::string &dataType);

// Where "Save to File" or "View Report" was started.
enum class TTrendActionSource { Toolbar, PopupMenu, Other };

// The chart an action works on: from the toolbar chart 2 when chart 1 has
// no trace, chart 1 when chart 2 has none, else the operator's choice in
// the graph select dialog (0 when cancelled); from a popup menu the item's
// tag (1 or 2; any other tag 0); started otherwise 0 (nothing to do).
int ChooseTrendChart(TTrendActionSource source, int menuTag, bool chart1HasTraces, bool chart2HasTraces);
