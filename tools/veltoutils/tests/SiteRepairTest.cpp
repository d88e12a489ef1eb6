/*
 * Runs the console program's -SiteRepair functions as a child process against a real database
 * holding five monitors in different states of damage. The fixture stores the monitors, then
 * removes single rows with SQL to break two of them. Each test runs the console through FHome,
 * checks the lines between "[SiteRepair]" and "Complete", and reads the tables back through
 * Connection and Value. Those helpers open a new attachment per call, so they see what the child
 * process committed.
 */
#include "testing/uMaintenanceDatabase.h"
#include "services/uMaintenanceDatabaseConnection.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "tools/veltoutils/tests/VeltoUtilsConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kroshare;
using namespace model;

using services::CatalogueColumn;
using services::CatalogueTable;
using services::TCatalogueEntity;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

namespace {

// A monitor's connection as the tables hold it after a run.
struct TStoredConnection {
    // The fields of a missing row keep their defaults: without a base row Enabled and Deleted are
    // empty and MonitorType is 0, without a socket row Host is empty and Port is 0. Two snapshots
    // therefore compare equal only if the same rows exist with the same values.
    int ConnectionInfoId = 0;
    bool Base = false;
    std::string Enabled, Deleted;
    int MonitorType = 0;
    bool Socket = false;
    std::string Host;
    int Port = 0;

    bool operator==(const TStoredConnection &) const = default;
};

// Lets GoogleTest print both snapshots in readable form when a comparison fails.
std::ostream &operator<<(std::ostream &out, const TStoredConnection &c)
{
    return out << "{" << c.ConnectionInfoId << " base " << c.Base << " " << c.Enabled << c.Deleted << " type "
               << c.MonitorType << " socket " << c.Socket << " " << c.Host << ":" << c.Port << "}";
}

// Five monitors, one of each kind the repair tells apart:
// 7 (no connection row at all), 12345 (deleted; its base row gone, its
// socket row left), a base row without any level, a serial connection and
// a sound socket connection.
class VeltoUtilsSiteRepair : public MaintenanceDatabase {
protected:
    VeltoUtilsSiteRepair()
    {
        FAlder = Stored<TCvR3300>([](TCvR3300 &monitor) {
            // The fixed numbers 7 and 12345 let tests spell out whole lines, including a one-digit
            // and a five-digit number for the padding. The other monitors get generated keys,
            // which tests insert with to_string.
            monitor.SetR3300ID(7);
            monitor.SetSiteName("Alder Road");
            // No connection record is stored under 4242, so the monitor refers to a key with
            // neither a base nor a socket row.
            monitor.SetConnectionInfoID(4242);
        });
        FBirch = Stored<TCvR3300>([](TCvR3300 &monitor) {
            monitor.SetR3300ID(12345);
            monitor.SetSiteName("Birch Lane");
            monitor.SetDeleted(true);
            monitor.SetConnectionInfoID(Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &socket) {
                socket.SetHost("10.0.0.2");
                socket.SetPort(502);
            }));
        });
        FCedar = StoreMonitor("Cedar Works", false, 1, true, "10.0.0.3", 503);
        const int serial = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &port) {
            port.SetPort(3);
            port.SetBaudRate(9600);
        });
        FDale = Stored<TCvR3300>([&](TCvR3300 &monitor) {
            monitor.SetSiteName("Dale Farm");
            monitor.SetConnectionInfoID(serial);
            // The one monitor that starts with the flag set; the ClearUpdating test needs it to
            // see a change.
            monitor.SetConfigUpdating(true);
        });
        FElm = StoreMonitor("Elm Court", false, 1, true, "10.0.0.5", 505);

        FBirchSocket = Connection(FBirch).ConnectionInfoId;
        FCedarBase = Connection(FCedar).ConnectionInfoId;
        // The base row and the socket row of a connection share one key. Deleting by that key in a
        // single table leaves the other half behind, which gives Birch a socket without a base and
        // Cedar a base without a socket.
        Execute("DELETE FROM " + Table("TConnectionInfo").Name + " WHERE PKEY = :KEY", FBirchSocket);
        Execute("DELETE FROM " + Table("TConnectionInfoSocket").Name + " WHERE PKEY = :KEY", FCedarBase);
    }

    // Table and column names are looked up in the catalogue by class and field name, so the SQL in
    // these tests does not hard-code the database's naming.
    TCatalogueEntity Table(const std::string &className) const
    {
        TFbAttachment database = TFbAttachment::Attach(Params());
        return CatalogueTable(database, className);
    }

    std::string Column(const std::string &className, const std::string &field) const
    {
        TFbAttachment database = TFbAttachment::Attach(Params());
        return CatalogueColumn(database, CatalogueTable(database, className), className, field);
    }

    void Execute(const std::string &sql, int key = 0) const
    {
        TFbAttachment database = TFbAttachment::Attach(Params());
        TFbTransaction transaction(database);
        // Statements without the placeholder, such as the CREATE statements of the failure test,
        // run directly and ignore the key. The others are prepared so that the key can be bound.
        if (sql.find(":KEY") == std::string::npos) {
            transaction.ExecuteImmediate(sql);
        } else {
            TFbStatement statement(transaction, sql);
            statement.SetParam("KEY", TVariant(key));
            statement.Execute(transaction);
        }
        // The console works over a connection of its own and sees these changes only once they are
        // committed.
        transaction.Commit();
    }

    // A text or number of the row of the key; empty when there is no row.
    TVariant Value(const std::string &className, const std::string &field, int key) const
    {
        TFbAttachment database = TFbAttachment::Attach(Params());
        const TCatalogueEntity table = CatalogueTable(database, className);
        const std::string column = CatalogueColumn(database, table, className, field);
        TFbTransaction transaction(database);
        TFbStatement query(transaction, "SELECT " + column + " FROM " + table.Name + " WHERE PKEY = :KEY");
        query.SetParam("KEY", TVariant(key));
        return query.Open(transaction) ? query.Column(0) : TVariant();
    }

    TStoredConnection Connection(int monitor) const
    {
        TStoredConnection c;
        // The key comes from the monitor row and may point at nothing. It is kept in the snapshot
        // even then, so a repair shows up as a changed key as well as in new rows.
        c.ConnectionInfoId = static_cast<int>(Value("TCvR3300", "ConnectionInfoID", monitor).AsInteger());
        const TVariant enabled = Value("TConnectionInfo", "Enabled", c.ConnectionInfoId);
        // Whether a row exists is read off one column: Enabled stands for the base row, Host for
        // the socket row.
        c.Base = !enabled.IsEmpty();
        if (c.Base) {
            c.Enabled = enabled.AsString();
            c.Deleted = Value("TConnectionInfo", "Deleted", c.ConnectionInfoId).AsString();
            c.MonitorType = static_cast<int>(Value("TConnectionInfo", "MonitorType", c.ConnectionInfoId).AsInteger());
        }
        const TVariant host = Value("TConnectionInfoSocket", "Host", c.ConnectionInfoId);
        c.Socket = !host.IsEmpty();
        if (c.Socket) {
            c.Host = host.AsString();
            c.Port = static_cast<int>(Value("TConnectionInfoSocket", "Port", c.ConnectionInfoId).AsInteger());
        }
        return c;
    }

    // What a repair attaches: a disabled R3300 socket connection to the
    // default address.
    static TStoredConnection Repaired(int key) { return {key, true, "N", "N", 1, true, "127.0.0.1", 10001}; }

    // The six lines ScanDetailed gives the monitor whose block begins so.
    static std::vector<std::string> Block(const std::vector<std::string> &lines, const std::string &first)
    {
        const auto begin = std::find(lines.begin(), lines.end(), first);
        // If the first line is not found, begin equals end and the distance is 0. The empty result
        // then makes the caller's matcher fail instead of reading past the end.
        if (lines.end() - begin < 6)
            return {};
        return {begin, begin + 6};
    }

    // The base class is constructed before the members, so Params() can already supply the
    // connection details written to the home folder.
    TConsoleHome FHome{Params()};
    int FAlder = 0, FBirch = 0, FCedar = 0, FDale = 0, FElm = 0;
    int FBirchSocket = 0, FCedarBase = 0;
};

} // namespace

TEST_F(VeltoUtilsSiteRepair, ListShowsEachMonitorWithItsConnectionState)
{
    const TConsoleRun run = FHome.Run({"-SiteRepair", "-List"});

    // The order of monitors is left open. A missing base row counts as disabled, while Cedar,
    // which lacks only its socket row, is still listed as enabled without a remark.
    EXPECT_THAT(run.After("[SiteRepair]"),
                UnorderedElementsAre("[ID:7]Alder Road  <DISABLED><CONINFO MISSING>",
                                     "[ID:12345]Birch Lane  <DELETED><DISABLED><CONINFO MISSING>",
                                     "[ID:" + std::to_string(FCedar) + "]Cedar Works  <ENABLED>",
                                     "[ID:" + std::to_string(FDale) + "]Dale Farm  <DISABLED>",
                                     "[ID:" + std::to_string(FElm) + "]Elm Court  <ENABLED>"));
    EXPECT_EQ(run.ExitCode, 0);
}

TEST_F(VeltoUtilsSiteRepair, ScanReportsDeletedSitesAndMissingBaseRows)
{
    const TConsoleRun run = FHome.Run({"-SiteRepair", "-Scan", "-FixAll"});

    // The scan reports base rows only: Cedar's missing socket is not mentioned here, although
    // FixAll does repair that monitor.
    EXPECT_THAT(run.After("[SiteRepair]"),
                UnorderedElementsAre("[ID:7]Alder Road  (Missing Base Connection Info)",
                                     "[ID:12345]Birch Lane  (Site Deleted)  (Missing Base Connection Info)",
                                     "[ID:" + std::to_string(FCedar) + "]Cedar Works",
                                     "[ID:" + std::to_string(FDale) + "]Dale Farm",
                                     "[ID:" + std::to_string(FElm) + "]Elm Court"));
    // Scan comes before FixAll: nothing was repaired.
    EXPECT_FALSE(Connection(FAlder).Base);
}

TEST_F(VeltoUtilsSiteRepair, ScanDetailedGivesSixLinesPerMonitorTheNumberPaddedToTwentyOneCharacters)
{
    const TConsoleRun run = FHome.Run({"-SiteRepair", "-ScanDetailed"});
    const std::vector<std::string> lines = run.After("[SiteRepair]");

    EXPECT_EQ(lines.size(), 5u * 6u);
    // "System-Number = " takes 16 characters, which leaves 5 for the number up to column 21: 7 is
    // followed by four blanks and 12345 by none. The state is padded to 13 characters in the same
    // way, so site names line up.
    EXPECT_THAT(Block(lines, "System-Number = 7    <ACTIVE>     Alder Road"),
                ElementsAre("System-Number = 7    <ACTIVE>     Alder Road", "ConnectionInfoID = 4242", "    Base=N",
                            "    Socket=N", "    Serial=N", " "));
    EXPECT_THAT(Block(lines, "System-Number = 12345<DELETED>    Birch Lane"),
                ElementsAre("System-Number = 12345<DELETED>    Birch Lane",
                            "ConnectionInfoID = " + std::to_string(FBirchSocket), "    Base=N",
                            "    Socket=Y, Host=10.0.0.2, Port=502", "    Serial=N", " "));
    std::string cedar = "System-Number = " + std::to_string(FCedar);
    // Cedar's key is generated, so the padding is computed. A key of 3 would give 17 characters
    // and then four blanks; resize would cut a key of more than five digits.
    cedar.resize(21, ' ');
    cedar += "<ACTIVE>     Cedar Works";
    EXPECT_THAT(Block(lines, cedar),
                ElementsAre(cedar, "ConnectionInfoID = " + std::to_string(FCedarBase),
                            "    Base=Y, Enabled=Y, Deleted=N", "    Socket=N", "    Serial=N", " "));
    EXPECT_THAT(lines, Contains("    Serial=Y, Port=3, Baud=9600"));
    EXPECT_THAT(lines, Contains("    Socket=Y, Host=10.0.0.5, Port=505"));
}

TEST_F(VeltoUtilsSiteRepair, FixAllAttachesADefaultSocketToEveryBrokenMonitorAndLeavesTheOthers)
{
    // Taken before the run, as the proof that sound monitors stay untouched. Dale has a serial
    // connection, so its snapshot has no socket; a default socket attached by mistake would make
    // the comparison fail.
    const TStoredConnection dale = Connection(FDale);
    const TStoredConnection elm = Connection(FElm);

    const TConsoleRun run = FHome.Run({"-SiteRepair", "-FixAll"});

    const std::vector<std::string> lines = run.After("[SiteRepair]");
    // Three broken monitors with two lines each. The check has to stop the test on failure,
    // because the loop below reads lines[i + 1] and an odd count would take it past the end.
    ASSERT_EQ(lines.size(), 6u) << run.Output;
    EXPECT_EQ(run.ExitCode, 0);
    std::vector<std::string> fixed;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        fixed.push_back(lines[i]);
        EXPECT_THAT(lines[i + 1], StartsWith("-Inserted connection info with key:"));
    }
    EXPECT_THAT(fixed, UnorderedElementsAre("Fixing site:Alder Road", "Fixing site:Birch Lane", "Fixing site:Cedar Works"));

    for (const int monitor : {FAlder, FBirch, FCedar}) {
        const TStoredConnection now = Connection(monitor);
        // The new key cannot be known in advance, so it is taken from the monitor itself. The
        // comparison then covers the remaining fields, and the next check ties the key to the one
        // the console printed.
        EXPECT_EQ(now, Repaired(now.ConnectionInfoId));
        EXPECT_THAT(run.Lines, Contains("-Inserted connection info with key:" + std::to_string(now.ConnectionInfoId)));
    }
    // What was left of the old records is gone.
    EXPECT_TRUE(Value("TConnectionInfoSocket", "Host", FBirchSocket).IsEmpty());
    // Looked up under the old keys: Birch's left-over socket row and Cedar's left-over base row
    // must both be deleted, not just abandoned.
    EXPECT_TRUE(Value("TConnectionInfo", "Enabled", FCedarBase).IsEmpty());
    EXPECT_EQ(Connection(FDale), dale);
    EXPECT_EQ(Connection(FElm), elm);

    const TConsoleRun scan = FHome.Run({"-SiteRepair", "-Scan"});
    EXPECT_THAT(scan.Output, Not(HasSubstr("(Missing Base Connection Info)")));
    // The repair replaces the connection but does not restore the site: Birch was deleted before
    // and still is.
    EXPECT_THAT(scan.Lines, Contains("[ID:12345]Birch Lane  (Site Deleted)"));
}

TEST_F(VeltoUtilsSiteRepair, FixR3300RepairsOnlyThatMonitorAndAnUnknownKeyNothing)
{
    const TConsoleRun run = FHome.Run({"-SiteRepair", "-FixR3300", "7"});

    const TStoredConnection alder = Connection(FAlder);
    EXPECT_EQ(alder, Repaired(alder.ConnectionInfoId));
    EXPECT_THAT(run.After("[SiteRepair]"),
                ElementsAre("Fixing site:Alder Road",
                            "-Inserted connection info with key:" + std::to_string(alder.ConnectionInfoId)));
    // Cedar and Birch are just as broken as Alder, so their unchanged state shows that the key
    // limits the repair.
    EXPECT_FALSE(Connection(FCedar).Socket);
    EXPECT_FALSE(Connection(FBirch).Base);

    const TConsoleRun unknown = FHome.Run({"-SiteRepair", "-FixR3300", "999"});
    // A key without a monitor is not an error: nothing is printed and the exit code stays 0.
    EXPECT_THAT(unknown.After("[SiteRepair]"), IsEmpty());
    EXPECT_EQ(unknown.ExitCode, 0);
}

TEST_F(VeltoUtilsSiteRepair, ClearUpdatingResetsTheFlagOfEveryMonitor)
{
    // Makes sure there is something to reset; without a "Y" beforehand the checks below would pass
    // even if the function did nothing.
    ASSERT_EQ(Value("TCvR3300", "ConfigUpdating", FDale).AsString(), "Y");

    const TConsoleRun run = FHome.Run({"-SiteRepair", "-ClearUpdating"});

    EXPECT_THAT(run.After("[SiteRepair]"), IsEmpty());
    for (const int monitor : {FAlder, FBirch, FCedar, FDale, FElm})
        EXPECT_EQ(Value("TCvR3300", "ConfigUpdating", monitor).AsString(), "N") << monitor;
}

TEST_F(VeltoUtilsSiteRepair, ARepairThatFailsOnTheWayLeavesTheMonitorAsItWas)
{
    // The database refuses to point a monitor elsewhere: the last step of the
    // repair fails after the deletes and the insert ran.
    const std::string monitors = Table("TCvR3300").Name;
    const std::string connection = Column("TCvR3300", "ConnectionInfoID");
    // The exception has to exist before the trigger, whose body names it.
    Execute("CREATE EXCEPTION REPAIR_REFUSED 'repair refused'");
    // IS DISTINCT FROM also yields a definite answer when one side is NULL, where a plain
    // comparison would not raise the exception. Updates that leave the connection column alone
    // still pass.
    Execute("CREATE TRIGGER REFUSE_REPAIR FOR " + monitors + " BEFORE UPDATE AS BEGIN IF (NEW." + connection +
            " IS DISTINCT FROM OLD." + connection + ") THEN EXCEPTION REPAIR_REFUSED; END");
    const TStoredConnection birch = Connection(FBirch);
    const TStoredConnection cedar = Connection(FCedar);

    // The two monitors have opposite halves left, so the rollback is checked once for a deleted
    // socket row and once for a deleted base row.
    for (const int monitor : {FBirch, FCedar}) {
        const TConsoleRun run = FHome.Run({"-SiteRepair", "-FixR3300", std::to_string(monitor)});
        EXPECT_EQ(run.ExitCode, 1);
        // The engine's message runs over several lines.
        const auto complete = std::find(run.Lines.begin(), run.Lines.end(), "Complete");
        // Guards complete[1] below: if "Complete" were the last line, complete + 1 would equal
        // end. The error is expected after that line, not within the module's own block.
        ASSERT_LT(complete + 1, run.Lines.end());
        EXPECT_THAT(complete[1], StartsWith("EFbError: "));
        EXPECT_THAT(run.Output, HasSubstr("repair refused"));
    }

    // Equality covers the old key and whichever half of the record was left, so deletes that had
    // been kept would show here.
    EXPECT_EQ(Connection(FBirch), birch);
    EXPECT_EQ(Connection(FCedar), cedar);
    // No new connection record was left behind either.
    const std::string host = Column("TConnectionInfoSocket", "Host");
    TFbAttachment database = TFbAttachment::Attach(Params());
    TFbTransaction transaction(database);
    TFbStatement count(transaction, "SELECT COUNT(*) FROM " + Table("TConnectionInfoSocket").Name + " WHERE " + host +
                                        " = '127.0.0.1'");
    ASSERT_TRUE(count.Open(transaction));
    EXPECT_EQ(count.Column(0).AsInteger(), 0);
}
