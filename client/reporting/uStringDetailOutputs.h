#pragma once

#include "KroShare/uKroDateTime.h"

#include <optional>
#include <string>

using namespace kroshare;

class QWidget;
class TStringDetailReportModule;
struct TStringDetailState;

// The folder string-detail files are written to and offered in: the
// client's documents folder followed by Corvane/Velto, created when missing.
std::string StringDetailFolder();

// The CSV and PDF files of the string a string detail window shows: the
// stem of their names, the save command with its dialog and the view
// command. Window thread only; the state and the window are borrowed and
// must outlive the object.
class TStringDetailOutputs {
public:
    // window parents the dialogs and the opened report (may be null).
    TStringDetailOutputs(const TStringDetailState &state, QWidget *window);

    // The day a window shows (the graph-by-day view): the report prints that
    // day without its time and takes an R3302's versions from the client's
    // controller list. Without one, the current date-time is printed and an
    // R3302's details come from the server.
    void SetSelectedDate(std::optional<TDateTime> date) { FSelectedDate = date; }

    // "String Detail Report - <site> - String<n> - <time> - <suffix>", the
    // site name made safe as one path component.
    std::string FileStem() const;

    // Writes the CSV file of the cached readings; raises what the writer
    // raises.
    void SaveCSVFile(const std::string &fileName) const;
    // Writes the PDF report (lead-acid resp. lithium); with open the desktop
    // opens it. False when the operator cancelled the title dialog and
    // nothing was written; raises what the report raises.
    bool SavePDFFile(const std::string &fileName, bool open);
    bool SaveLithiumPDFFile(const std::string &fileName, bool open);

    // The save command: asks for the file and writes it as its extension
    // says (none: a PDF), then announces it on the bus. Does nothing unless
    // bothLoaded: the detailed window passes whether a monoblock and a
    // string answer arrived since its last reset, the graph-by-day view
    // true. Failures are shown to the operator, not raised.
    void SaveToFile(bool bothLoaded);
    // The view command: writes "<stem>.pdf" into StringDetailFolder(), opens
    // it and announces it; raises what writing raises.
    void PreviewReport();

private:
    // The state the files carry: none for lithium where the variant says so.
    int OutputStringState() const;
    // The PDF of the model's kind, resp. through the given module.
    bool SaveReport(const std::string &fileName, bool open);
    bool SaveReport(TStringDetailReportModule &module, const std::string &fileName, bool open);

    const TStringDetailState &FState;
    QWidget *const FWindow;
    std::optional<TDateTime> FSelectedDate;
};
