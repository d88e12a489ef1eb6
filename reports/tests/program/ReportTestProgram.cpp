// The report program of the generator's tests: its parameter file's section
// [Test] says what Generate does. "Action=pdf" prints a one-page layout,
// "csv" writes a small CSV file, "raise" raises "Message", "nothing" writes
// nothing at all; "Delay" milliseconds pass first.

#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "reports/uReportGenerator.h"
#include "reports/uReportLayout.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

using namespace kroshare;

namespace {

// Generate works from the fields that ParseParameters fills, so the parameters must be parsed
// first. Otherwise the action is empty and Generate raises "Unknown action".
class TTestReportGenerator : public reports::TReportGenerator {
protected:
    TReportType GetReportType() const override { return rtBrenlow; }

    void ParseParameters(const TIniFile &parameters) override
    {
        // The override hides the base class's version, so it must be called for the base to see
        // the parameters as well.
        TReportGenerator::ParseParameters(parameters);
        FAction = parameters.ReadString("Test", "Action", "pdf");
        FMessage = parameters.ReadString("Test", "Message", "");
        FDelay = std::chrono::milliseconds(parameters.ReadInteger("Test", "Delay", 0));
    }

    void Generate() override
    {
        // The delay comes before the choice of action, so a failure is delayed just like an
        // output.
        std::this_thread::sleep_for(FDelay);
        if (FAction == "pdf")
            PrintLayout();
        else if (FAction == "csv")
            std::ofstream(FOutputFileName, std::ios::binary) << "Name,Value\r\nAlpha,1.5\r\n";
        else if (FAction == "raise")
            throw Exception(FMessage);
        else if (FAction != "nothing")
            throw Exception("Unknown action " + FAction);
    }

private:
    void PrintLayout()
    {
        reports::TReportDocument document;
        document.Setup.Title = "Generator Test Report";
        document.Title.AddText("Generator Test Report", {16, true});
        reports::TTableBlock &table = document.Body.AddTable();
        table.AddColumn({"Battery"}, 120);
        table.AddColumn({"Voltage"}, 80, Qt::AlignRight);
        table.RowCount = 2;
        // Cells are fetched through this callback by row and column. The texts are static, so the
        // lambda captures nothing that could go out of scope; RowCount and the two columns must
        // match the array's bounds.
        table.CellOf = [](int row, int column) {
            static const char *const cells[2][2] = {{"Monoblock", "12.5"}, {"Quartz", "13.75"}};
            return reports::TCell{cells[row][column]};
        };
        SetFont(document);
        PrintReport(document);
    }

    std::string FAction;
    std::string FMessage;
    std::chrono::milliseconds FDelay{0};
};

} // namespace

int main(int argc, char **argv)
{
    // Passes a factory instead of a generator, and the unique_ptr hands ownership to the shared
    // entry point, whose result becomes the exit code.
    return reports::ReportProgramMain(argc, argv, "ReportTestProgram",
                                      [] { return std::make_unique<TTestReportGenerator>(); });
}
