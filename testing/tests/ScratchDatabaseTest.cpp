/*
 * Takes scratch databases and Firebird attachments through their life on a real engine: create,
 * attach, query, detach and drop, then the ways these fail. The parameterised tests run once for
 * the embedded kind and once for the server kind. The drop failure tests let an attachment outlive
 * its scratch database and capture what the destructor reports, either to the test framework or to
 * a reporter the program set. The attachment tests catch EFbError and check its code and text.
 */
#include "testing/uFirebirdServer.h"
#include "testing/uScratchDatabase.h"

#include <firebird/Interface.h>
#include <firebird/Message.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TKind = TScratchDatabase::TKind;

// A status for the test's own OO API calls, disposed when it goes.
class TStatus {
public:
    TStatus() : FWrapper(Firebird::fb_get_master_interface()->getStatus()) {}
    ~TStatus() { FWrapper.dispose(); }
    // A copy would dispose the same status a second time.
    TStatus(const TStatus &) = delete;
    TStatus &operator=(const TStatus &) = delete;

    // Lets &status be passed straight to the API calls, which take a pointer to the wrapper. With
    // this wrapper a failing call throws FbException, so no call below checks a result.
    Firebird::ThrowStatusWrapper *operator&() { return &FWrapper; }

private:
    Firebird::ThrowStatusWrapper FWrapper;
};

struct TAttachmentFacts {
    int Dialect;
    int CharsetId;
};

// Asks the engine for the database's dialect and this attachment's character
// set, through the OO API as the layers above will.
TAttachmentFacts QueryAttachmentFacts(Firebird::IAttachment *attachment)
{
    try {
        TStatus status;
        // Declares the output buffer along with its metadata. The fields must stand in the order
        // of the selected columns.
        FB_MESSAGE(TOutput, Firebird::ThrowStatusWrapper, (FB_SMALLINT, dialect)(FB_SMALLINT, charset))
        output(&status, Firebird::fb_get_master_interface());
        Firebird::ITransaction *transaction = attachment->startTransaction(&status, 0, nullptr);
        // The 0 says that the text is null-terminated, and the 3 is the SQL dialect. Without a
        // cursor, execute can return one row only; the join on current_connection sees to that by
        // keeping just this attachment.
        attachment->execute(&status, transaction, 0,
                            "select d.mon$sql_dialect, a.mon$character_set_id from mon$database d "
                            "join mon$attachments a on a.mon$attachment_id = current_connection",
                            3, nullptr, nullptr, output.getMetadata(), output.getData());
        transaction->commit(&status);
        return {output->dialect, output->charset};
    } catch (const Firebird::FbException &e) {
        // Nothing is returned after this, so RaiseFbError has to throw.
        RaiseFbError(e);
    }
}

class ScratchDatabaseTest : public testing::TestWithParam<TKind> {};

TEST_P(ScratchDatabaseTest, AttachesTwiceQueriesDetachesAndDrops)
{
    TScratchDatabase scratch(GetParam());
    ASSERT_TRUE(fs::exists(scratch.FilePath()));

    TFbAttachment first = TFbAttachment::Attach(scratch.Params());
    TFbAttachment second = TFbAttachment::Attach(scratch.Params());
    const TAttachmentFacts facts = QueryAttachmentFacts(second.Get());
    EXPECT_EQ(facts.Dialect, 3);
    EXPECT_EQ(facts.CharsetId, 0) << "the connection's character set is NONE";

    // Must come before the drop: Firebird refuses to drop a database that another attachment still
    // uses.
    second.Detach();
    EXPECT_FALSE(second.Attached());
    first.Drop();
    EXPECT_FALSE(first.Attached());
    EXPECT_FALSE(fs::exists(scratch.FilePath()));
}

TEST_P(ScratchDatabaseTest, DropsItsDatabaseWhenItGoes)
{
    // Outlives the scratch database, so that its path can be checked afterwards.
    fs::path file;
    {
        TScratchDatabase scratch(GetParam());
        file = scratch.FilePath();
        // Its destructor detaches, or the drop would fail.
        TFbAttachment::Attach(scratch.Params());
    }
    EXPECT_FALSE(fs::exists(file));
    // Only the embedded kind is expected to take its folder along.
    if (GetParam() == TKind::Embedded) {
        EXPECT_FALSE(fs::exists(file.parent_path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScratchDatabaseTest, testing::Values(TKind::Embedded, TKind::Server),
                         [](const auto &info) { return info.param == TKind::Embedded ? "Embedded" : "Server"; });

// A scratch database whose drop fails: another attachment to it outlives it.
// Returns the file that was its database.
fs::path LeaveAttachedWhenItGoes()
{
    // Declared before the scratch database so that it is destroyed after it: locals go in reverse
    // order. Swapping the two lines would let the drop succeed.
    std::optional<TFbAttachment> other;
    TScratchDatabase scratch;
    other.emplace(TFbAttachment::Attach(scratch.Params()));
    return scratch.FilePath();
}

TEST(ScratchDatabaseDropFailureTest, FailsTheRunningTestByDefault)
{
    testing::TestPartResultArray failures;
    fs::path file;
    {
        // Diverts failures on this thread into the array. The block ends it before the checks
        // below, whose own failures would otherwise be captured as well.
        const testing::ScopedFakeTestPartResultReporter capture(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        file = LeaveAttachedWhenItGoes();
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("Cannot drop the scratch database"),
              std::string::npos)
        << failures.GetTestPartResult(0).message();
    EXPECT_FALSE(fs::exists(file)) << "the file is removed all the same";
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

// At namespace scope, so that the reporter lambda can reach it without a capture.
std::vector<std::string> ReportedDropFailures;

// A program without tests, such as the benchmarks, reports the failure its
// own way: no test framework may be touched then.
TEST(ScratchDatabaseDropFailureTest, GoesToTheProgramsReporterWhenItSetOne)
{
    // Left over entries would break the count when the test is repeated in one process.
    ReportedDropFailures.clear();
    const auto previous = TScratchDatabase::SetDropFailureReporter(
        [](const std::string &message) { ReportedDropFailures.push_back(message); });
    testing::TestPartResultArray failures;
    fs::path file;
    {
        const testing::ScopedFakeTestPartResultReporter capture(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        file = LeaveAttachedWhenItGoes();
    }
    // Put back before the checks, since a failing ASSERT returns at once and would leave the
    // reporter set for later tests.
    TScratchDatabase::SetDropFailureReporter(previous);
    EXPECT_EQ(failures.size(), 0);
    ASSERT_EQ(ReportedDropFailures.size(), 1u);
    EXPECT_NE(ReportedDropFailures[0].find("Cannot drop the scratch database " + file.string()), std::string::npos)
        << ReportedDropFailures[0];
    EXPECT_FALSE(fs::exists(file));
}

TEST(FbAttachmentTest, FailuresCarryFirebirdsTextButNoPassword)
{
    // The process id keeps the name from matching a file of another run.
    const std::string missing = "velto-missing-" + std::to_string(getpid()) + ".fdb";
    const TFirebirdServerCredentials server = ReadFirebirdServerCredentials();
    // The prefix makes it differ from the real password, whatever that is.
    const std::string wrongPassword = "not-" + server.Password;
    struct TCase {
        TFbConnectionParams Params;
        std::intptr_t GDSCode;
        std::string Text;
    };
    // The last two cases differ only in the password. The server checks the login before it opens
    // the file, so the wrong one gives isc_login and not the isc_io_error of the missing file.
    const TCase cases[] = {
        {{.Database = (fs::temp_directory_path() / missing).string(), .User = "SYSDBA", .Password = "embedded"},
         isc_io_error,
         missing},
        {{.Database = "localhost:/var/lib/velto/tests/" + missing, .User = server.User, .Password = server.Password},
         isc_io_error,
         missing},
        {{.Database = "localhost:/var/lib/velto/tests/" + missing, .User = server.User, .Password = wrongPassword},
         isc_login,
         "password"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Params.Database);
        try {
            TFbAttachment::Attach(c.Params);
            ADD_FAILURE() << "attached to a database that does not exist";
        } catch (const EFbError &e) {
            EXPECT_STREQ(e.ClassName(), "EFbError");
            EXPECT_EQ(e.GDSCode(), c.GDSCode);
            EXPECT_LT(e.SQLCode(), 0);
            EXPECT_NE(e.Message().find(c.Text), std::string::npos) << e.Message();
            EXPECT_EQ(e.Message().find(c.Params.Password), std::string::npos) << "the password leaked";
        }
    }
}

TEST(FbAttachmentTest, StaysAttachedWhenDetachFails)
{
    // The scratch database's drop fails while an attachment lives on.
    TScratchDatabase scratch;
    // Declared after the scratch database, so it goes first and does not stand in the way of the
    // drop.
    TFbAttachment attachment = TFbAttachment::Attach(scratch.Params());
    TStatus status;
    // The returned transaction is left open on purpose: it is what makes the detach fail with
    // isc_open_trans.
    attachment.Get()->startTransaction(&status, 0, nullptr);
    try {
        attachment.Detach();
        ADD_FAILURE() << "detached with a transaction open";
    } catch (const EFbError &e) {
        EXPECT_EQ(e.GDSCode(), isc_open_trans);
    }
    // The attachment must keep its handle after a refused detach, or nothing could close it later.
    EXPECT_TRUE(attachment.Attached());
}

} // namespace

// Lets the test framework print the kind by name. It finds the function through the argument's
// type, so it stands in the global namespace with TScratchDatabase and not in the unnamed one
// above.
void PrintTo(TScratchDatabase::TKind kind, std::ostream *out)
{
    *out << (kind == TScratchDatabase::TKind::Embedded ? "Embedded" : "Server");
}
