/*
 * Runs the table view on a state filled from the stubbed server of StringDetailWorld, one test for
 * the lead-acid table and one for the lithium tree. StateOf reads a string and hands its types and
 * readings to the state; the view then sets up its columns and asks the server for the block
 * ranges. Cell texts are compared with the world's own values per block, and a painted copy of the
 * table is sampled for the colours.
 */
#include "client/reporting/tests/StringDetailTableChecks.h"
#include "client/reporting/tests/StringDetailWorld.h"
#include "client/reporting/uStringDetailState.h"

#include <memory>

// The readings table on the string-detail world: the rows from the
// server's block ranges, the cells from the readings its stubs answer.
namespace {

using namespace stringdetail;
using namespace stringdetailtable;

// A value as the registry shows it.
QString AsShown(int type, double value)
{
    // The expected text comes from DecodeMeasurementValue rather than from literals, so a
    // comparison tells whether the cell holds the right reading and leaves the number of decimals
    // to the registry.
    return QString::fromStdString(DecodeMeasurementValue(type, false, {}, value));
}

// Adds to the world fixture a way to get a filled state, so the tests start from readings that
// came through the server calls and not from points set by hand.
class StringDetailTableWorld : public StringDetailWorld {
protected:
    // The state of the detailed window on a controller's string 1 holding
    // that string's readings.
    std::unique_ptr<TStringDetailState> StateOf(int r3300, int model, bool lithium)
    {
        // The state is returned to the test, which must keep it alive as long as the table built
        // on it.
        auto state = std::make_unique<TStringDetailState>(DetailedWindowVariant());
        state->R3300ID = r3300;
        state->MonitorType = model;
        state->MonitorIsLithium = lithium;
        state->StringNumber = String;
        TStringDetailReadings readings;
        ReadString(r3300, String, FloatState, readings);
        // Types and points go to separate places: the types decide which lead-acid columns exist,
        // the points fill their cells. Both must be in before the columns and rows are set up.
        state->MeasurementTypes.Assign(readings.Types);
        state->PointBroker.UpdateData(readings.All);
        return state;
    }
};

TEST_F(StringDetailTableWorld, TheLeadAcidTableHasARowPerBlockOfTheStringWithItsReadingsAndColours)
{
    const auto state = StateOf(Seed().LeadAcid, 1, false);
    TStringDetailTable table(*state);
    TCvServerModule server = ServerCalls();
    table.SetupTableColumns();
    // This overload gets the server and fetches the block ranges itself; the tests on a
    // hand-filled state pass the lists to the model directly.
    table.SetupTableRows(server);
    const TStringDetailTableModel &model = table.Model();

    std::vector<int> blocks;
    for (int block = 1; block <= Blocks; ++block)
        blocks.push_back(block);
    EXPECT_EQ(model.TableRows(), blocks);
    ASSERT_EQ(model.rowCount(), Blocks);
    // Ripple (9) has no readings but is a supported table type.
    EXPECT_EQ(Captions(model, true), (QStringList{"Block", "Voltage(V)", "Temperature(°C)", "Ohmic(uOhms)",
                                                  "Baseline(uOhms)", "Ripple(mV)"}));
    EXPECT_TRUE(model.OhmicGroupsVisible());

    const int volts = ValueColumn(model, 1), degrees = ValueColumn(model, 7), ohms = ValueColumn(model, 5);
    for (int block = 1; block <= Blocks; ++block) {
        const int row = block - 1;
        EXPECT_EQ(Text(model, row, 0), QString::number(block));
        // The error-coded voltage shows an empty cell.
        EXPECT_EQ(Text(model, row, volts), block == ErrorBlock ? QString() : AsShown(1, Volts(block))) << block;
        EXPECT_EQ(Text(model, row, degrees), AsShown(7, Degrees(block))) << block;
        // Compares two truths, so it fails both when the block without an ohmic value shows one
        // and when another block shows a dash.
        EXPECT_EQ(Text(model, row, ohms) == "-", block == NoOhmicBlock) << block;
        EXPECT_EQ(Text(model, row, ValueColumn(model, 9)), "-") << block;
    }
    EXPECT_EQ(Text(model, 0, volts + 2), "13.00");
    EXPECT_EQ(Text(model, 0, volts + 3), "13.80");

    const TPaintedTable painted(table);
    SaveScreenshot(painted.Shown(), "StringDetailTableWorld");
    const QColor white(Qt::white);
    for (int block = 1; block <= Blocks; ++block) {
        const int row = block - 1;
        // BothBlock has its voltage in alarm and its temperature in warning, so its two cells
        // differ in colour. The temperature check below also shows that a voltage flag does not
        // spill over into the next group.
        const QColor voltage = block == WarningBlock                          ? Warning
                               : block == AlarmBlock || block == BothBlock ? Alarm
                                                                           : white;
        EXPECT_EQ(painted.Inside(model.index(row, volts)), voltage) << block;
        EXPECT_EQ(painted.Inside(model.index(row, degrees)), block == BothBlock ? Warning : white) << block;
    }
}

TEST_F(StringDetailTableWorld, TheLithiumTreeHoldsTwoModulesOfEightBlocksWithTheirOwnReadings)
{
    const auto state = StateOf(Seed().Lithium, 2, true);
    TStringDetailTable table(*state);
    TCvServerModule server = ServerCalls();
    table.SetupLithiumTableColumns();
    table.SetupLithiumTableRows(server);
    const TStringDetailTableModel &model = table.Model();
    EXPECT_FALSE(model.OhmicGroupsVisible());

    ASSERT_EQ(model.rowCount(), 2);
    for (int module = 1; module <= 2; ++module) {
        // Module 2 is row 1 and starts at block 8 * 1 + 1 = 9, so its range text is 9 - 16.
        const int row = module - 1, first = 8 * row + 1;
        const QModelIndex header = model.index(row, 0);
        EXPECT_EQ(Text(model, row, 0), QString::number(module));
        EXPECT_EQ(Text(model, row, 1), AsShown(1, LithiumModuleVolts(module)));
        EXPECT_EQ(Text(model, row, 6), QStringLiteral("%1 - %2").arg(first).arg(first + 7));
        ASSERT_EQ(model.rowCount(header), 8);
        for (int position = 0; position < 8; ++position) {
            const int block = first + position;
            EXPECT_EQ(Text(model, position, 6, header), QString::number(block));
            EXPECT_EQ(Text(model, position, 7, header), AsShown(1, LithiumVolts(block))) << block;
            // The block without a temperature shows none; those after it their own.
            EXPECT_EQ(Text(model, position, 8, header),
                      block == LithiumNoTemperatureBlock ? QString() : AsShown(7, LithiumDegrees(block)))
                    << block;
        }
    }

    const TPaintedTable painted(table);
    SaveScreenshot(painted.Shown(), "StringDetailTableWorldLithium");
    const QColor white(Qt::white);
    for (int block = 1; block <= LithiumBlocks; ++block) {
        // Turns a block number into module row and child row: block 12 gives 11 / 8 = 1 and 11 % 8
        // = 3, the fourth block of the second module.
        const QModelIndex header = model.index((block - 1) / 8, 0);
        const QColor expected = block == LithiumWarningBlock ? Warning : block == LithiumAlarmBlock ? Alarm : white;
        EXPECT_EQ(painted.Inside(model.index((block - 1) % 8, 7, header)), expected) << block;
    }
}

} // namespace
