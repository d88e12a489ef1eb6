/*
 * Checks how the form turns a row into cell texts and how it orders two rows, by calling its
 * static PercentText, CellText and CompareRows without creating a form. The helpers build a
 * system, its statistics and its connection, which each test owns through unique_ptr. A row only
 * borrows these as raw pointers, in that order, and any of them may be null. The tests therefore
 * keep the records in locals that outlive the rows.
 */
#include "client/views/uCommStatsForm.h"

#include "KroShare/uKroDateTime.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteCommStats.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;

// The statistics grid's texts and order, on records made by hand: no
// server is needed to tell what a row shows.
namespace {

using Column = TCommStatsForm::TColumn;

// Day 16 cannot be read as a month, so the expected "16/12/2024 14:30" fixes the day-first order.
// The 15 seconds must not show.
const TDateTime LastSuccess = EncodeDateTime(2024, 12, 16, 14, 30, 15, 0);
const TDateTime LastTimeout = EncodeDateTime(2024, 12, 15, 9, 5, 0, 0);

// The spaces around the default version are deliberate: the cell is expected to read "1.2.3", so
// the text must be trimmed on its way to the grid.
std::unique_ptr<TCvR3300> System(int key, const std::string &name, int connection,
                                 const std::string &version = " 1.2.3 ")
{
    auto r3300 = TCvR3300::Create();
    r3300->SetR3300ID(key);
    r3300->SetSiteName(name);
    r3300->SetSoftwareVersion(version);
    r3300->SetConnectionInfoID(connection);
    r3300->EndUpdate();
    return r3300;
}

// One key serves as both the statistics' own ID and the system's. A time left at its default
// stands for "never happened" and is expected as an empty cell.
std::unique_ptr<TSiteCommStats> Stats(int key, int reads, int errors, int timeouts, TDateTime lastTimeout = {},
                                      TDateTime lastSuccess = {})
{
    auto stats = TSiteCommStats::Create();
    stats->SetSiteCommStatsID(key);
    stats->SetR3300ID(key);
    stats->SetCountModBusReads(reads);
    stats->SetCountModbusError(errors);
    stats->SetCountConnTimeout(timeouts);
    stats->SetLastTimeout(lastTimeout);
    stats->SetLastSuccessfulCon(lastSuccess);
    stats->EndUpdate();
    return stats;
}

std::unique_ptr<TConnectionInfo> Network(int key, const std::string &host, int port, bool enabled = true)
{
    auto connection = TConnectionInfoSocket::Create();
    connection->SetConnectionInfoID(key);
    connection->SetHost(host);
    connection->SetPort(port);
    connection->SetEnabled(enabled);
    connection->EndUpdate();
    return connection;
}

std::unique_ptr<TConnectionInfo> Serial(int key, int port)
{
    auto connection = TConnectionInfoComPort::Create();
    connection->SetConnectionInfoID(key);
    connection->SetPort(port);
    connection->EndUpdate();
    return connection;
}

class CommStatsCells : public ::testing::Test {
protected:
    // The default locale belongs to the whole process. Fixing it keeps the host's regional
    // settings out of any text formatted through it, as the expected dates are day first and the
    // percentages use a decimal point.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // Leaves the C locale for later tests, not whichever one was set before SetUp.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Every column's text, in column order.
    static std::array<std::string, TCommStatsForm::ColumnCount> Texts(const TCommStatsRow &row, bool debugMode)
    {
        std::array<std::string, TCommStatsForm::ColumnCount> texts;
        for (int column = 0; column < TCommStatsForm::ColumnCount; ++column)
            texts[static_cast<std::size_t>(column)] = TCommStatsForm::CellText(row, column, debugMode);
        return texts;
    }
};

} // namespace

TEST_F(CommStatsCells, PercentagesOfReadsWithTheCountAfterThem)
{
    // 1 of 16 is exactly 6.25%, which rounding halves to even would turn into 6.2. The last case
    // holds the largest 32-bit int, where multiplying the count by 100 in int would overflow.
    const struct {
        int Count, Reads;
        const char *Text;
    } cases[] = {
        {3, 200, "1.5%  (3)"},
        {0, 200, "0.0%  (0)"},
        {200, 200, "100.0%  (200)"},
        {1, 3, "33.3%  (1)"},
        {2, 3, "66.7%  (2)"},
        // Halves go up, as the format rounds them.
        {1, 16, "6.3%  (1)"},
        {1, 80, "1.3%  (1)"},
        // Without reads the fixed text, whatever the count.
        {0, 0, "0.0%  (0)"},
        {5, 0, "0.0%  (5)"},
        {5, -1, "0.0%  (5)"},
        {2147483647, 2147483647, "100.0%  (2147483647)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Count) + " in " + std::to_string(c.Reads));
        EXPECT_EQ(TCommStatsForm::PercentText(c.Count, c.Reads), c.Text);
    }
}

TEST_F(CommStatsCells, RowsOfEachKindWithAndWithoutDebug)
{
    const auto north = System(5, "North", 12);
    // The time cells follow the stored times and not the counts: 4 timeouts with no time set still
    // leave the last timeout empty.
    const auto northStats = Stats(5, 200, 3, 4, {}, LastSuccess);
    const auto northLink = Network(12, "10.1.2.3", 502);
    const auto harbour = System(7, "Harbour", 14, "2.0");
    const auto harbourStats = Stats(7, 0, 2, 0, LastTimeout, {});
    const auto harbourLink = Serial(14, 7);
    // Its rows below borrow North's connection in place of one with key 16: a connection without
    // statistics must still give only dashes.
    const auto quarry = System(9, "Quarry", 16);

    const struct {
        const char *Name;
        TCommStatsRow Row;
        bool Debug;
        // In column order. A complete row has an empty status text, an incomplete one a single
        // space. A list shorter than ColumnCount still compiles, its missing entries being
        // compared as empty texts.
        std::array<std::string, TCommStatsForm::ColumnCount> Expected;
    } cases[] = {
        {"network, 3 errors in 200 reads, never timed out",
         {north.get(), northStats.get(), northLink.get()}, false,
         {"", "North", "1.2.3", "200", "1.5%  (3)", "2.0%  (4)", "", "16/12/2024 14:30", "10.1.2.3", "502"}},
        {"network with -debug",
         {north.get(), northStats.get(), northLink.get()}, true,
         {"", "North(5)", "1.2.3", "200", "1.5%  (3)", "2.0%  (4)", "", "16/12/2024 14:30", "10.1.2.3 (12)",
          "502"}},
        {"serial without reads, never connected",
         {harbour.get(), harbourStats.get(), harbourLink.get()}, false,
         {"", "Harbour", "2.0", "0", "0.0%  (2)", "0.0%  (0)", "15/12/2024 09:05", "", "COM", "7"}},
        {"serial with -debug",
         {harbour.get(), harbourStats.get(), harbourLink.get()}, true,
         {"", "Harbour(7)", "2.0", "0", "0.0%  (2)", "0.0%  (0)", "15/12/2024 09:05", "", "COM (14)", "7"}},
        {"no statistics", {quarry.get(), nullptr, northLink.get()}, false,
         {" ", "Quarry", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"no statistics with -debug: nothing added", {quarry.get(), nullptr, northLink.get()}, true,
         {" ", "Quarry", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"statistics without a known connection", {north.get(), northStats.get(), nullptr}, false,
         {" ", "North", "-", "-", "-", "-", "-", "-", "-", "-"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Texts(c.Row, c.Debug), c.Expected);
    }
    // The missing system is reported in every column, the status included, although the statistics
    // and the connection are there.
    for (int column = 0; column < TCommStatsForm::ColumnCount; ++column)
        EXPECT_EQ(TCommStatsForm::CellText({nullptr, northStats.get(), northLink.get()}, column, false),
                  "Missing R3300");
}

// A row without what the column compares counts as the least: before the
// rows that hold it, after them when the direction turns. The grid's sort
// needs one order, which "equal to everything" is not.
TEST_F(CommStatsCells, RowsWithoutTheComparedValueCountAsTheLeast)
{
    // The versions tell text order from numeric order: "2.1" sorts after "10.0" because '2'
    // follows '1', while as numbers 2 would come before 10.
    const auto a = System(1, "alpha", 11, "2.1");
    const auto b = System(2, "Beta", 12, "10.0");
    const auto aStats = Stats(1, 50, 1, 9, LastTimeout, LastSuccess);
    // The two times are swapped against aStats, so the time columns must give opposite results: 1
    // for the last timeout, where first holds the earlier time, and -1 for the last connection.
    const auto bStats = Stats(2, 70, 0, 2, LastSuccess, LastTimeout);
    const auto aLink = Serial(11, 9);
    const auto bLink = Network(12, "host-b", 502);
    const TCommStatsRow first{a.get(), aStats.get(), aLink.get()};
    const TCommStatsRow second{b.get(), bStats.get(), bLink.get()};
    // Only the statistics are missing, so the columns fed by the system or the connection still
    // compare as against second: the address stays -1, while total reads turns from -1 to 1.
    const TCommStatsRow withoutStats{b.get(), nullptr, bLink.get()};
    const TCommStatsRow withoutLink{b.get(), bStats.get(), nullptr};
    const TCommStatsRow withoutSystem{nullptr, nullptr, nullptr};

    const struct {
        int Column;
        int Order;            // of first against second
        int WithoutStats;     // of first against a row without statistics
        // Here address and port turn from -1 to 1, and total reads stays -1 because both rows have
        // statistics.
        int WithoutLink;      // ... without a connection
    } cases[] = {
        {Column::colStatus, 0, 0, 0},
        // Case counts: upper case before lower.
        {Column::colSystem, 1, 1, 1},
        {Column::colFirmware, 1, 1, 1},
        {Column::colTotalReads, -1, 1, -1},
        {Column::colErrors, 1, 1, 1},
        {Column::colTimeouts, 1, 1, 1},
        // The later time first.
        {Column::colLastTimeout, 1, 1, 1},
        {Column::colLastConnection, -1, 1, -1},
        // "COM" against "host-b", ignoring case.
        {Column::colAddress, -1, -1, 1},
        // A serial connection sorts as port 0.
        {Column::colPort, -1, -1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Column);
        EXPECT_EQ(TCommStatsForm::CompareRows(first, second, c.Column), c.Order);
        // Swapping the rows must negate the result exactly. If both calls said "less", the sort
        // would have no consistent order.
        EXPECT_EQ(TCommStatsForm::CompareRows(second, first, c.Column), -c.Order);
        EXPECT_EQ(TCommStatsForm::CompareRows(first, withoutStats, c.Column), c.WithoutStats);
        EXPECT_EQ(TCommStatsForm::CompareRows(withoutStats, first, c.Column), -c.WithoutStats);
        EXPECT_EQ(TCommStatsForm::CompareRows(first, withoutLink, c.Column), c.WithoutLink);
        EXPECT_EQ(TCommStatsForm::CompareRows(withoutLink, first, c.Column), -c.WithoutLink);
        EXPECT_EQ(TCommStatsForm::CompareRows(first, withoutSystem, c.Column), c.Column == Column::colStatus ? 0 : 1);
        // A row equals itself even when all its pointers are null; treating missing as less
        // without checking both sides would break this.
        EXPECT_EQ(TCommStatsForm::CompareRows(withoutSystem, withoutSystem, c.Column), 0);
    }
}
