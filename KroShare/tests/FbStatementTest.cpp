#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kroshare;

using ::testing::ElementsAre;

TEST(FbStatement, NamedParametersBecomePositionalMarkers)
{
    struct TCase {
        const char *Sql;
        const char *Translated;
        std::vector<std::string> Names;
    };
    const TCase cases[] = {
        {"select * from C_1 where PKEY = :PKEY", "select * from C_1 where PKEY = ?", {"PKEY"}},
        {"insert into T (A,B) values (:A, :A)", "insert into T (A,B) values (?, ?)", {"A", "A"}},
        {"select ':NOT', \":NOR\" from T where X = :P_0 -- :C\n and Y = :P_1 /* :D */",
         "select ':NOT', \":NOR\" from T where X = ? -- :C\n and Y = ? /* :D */",
         {"P_0", "P_1"}},
        {"SELECT ID FROM WRITE_C_1(  :PKEY,  :C_1_F1)", "SELECT ID FROM WRITE_C_1(  ?,  ?)", {"PKEY", "C_1_F1"}},
        {"select x::y from T", "select x::y from T", {}},
        // A block's code names its inputs and variables as ":NAME".
        {" execute block (A integer = :A, B varchar(5) = :B) as declare C integer; begin "
         "C = :A; insert into T values (:C, :B); end",
         " execute block (A integer = ?, B varchar(5) = ?) as declare C integer; begin "
         "C = :A; insert into T values (:C, :B); end",
         {"A", "B"}},
        {"EXECUTE BLOCK AS BEGIN insert into T values (:X); END", "EXECUTE BLOCK AS BEGIN insert into T values (:X); END",
         {}},
        {"EXECUTE PROCEDURE BLOCK_IT(:X)", "EXECUTE PROCEDURE BLOCK_IT(?)", {"X"}},
    };
    for (const TCase &c : cases) {
        std::vector<std::string> names;
        EXPECT_EQ(TranslateNamedParameters(c.Sql, names), c.Translated);
        EXPECT_EQ(names, c.Names) << c.Sql;
    }
}

class FbStatementOnDatabase : public ::testing::Test {
protected:
    FbStatementOnDatabase() : FAttachment(TFbAttachment::Attach(FDatabase.Params()))
    {
        TFbTransaction ddl(FAttachment);
        ddl.ExecuteImmediate("create table T (ID integer not null primary key, NAME varchar(10), FLAG char(1), "
                             "AMOUNT double precision, RATIO float, STAMP timestamp, MONEY numeric(18,4))");
        ddl.Commit();
    }

    TScratchDatabase FDatabase;
    TFbAttachment FAttachment;
};

TEST_F(FbStatementOnDatabase, ValuesRoundTripThroughParametersAndColumns)
{
    TFbTransaction transaction(FAttachment);
    TFbStatement insert(transaction, "insert into T (ID, NAME, FLAG, AMOUNT, RATIO, STAMP, MONEY) "
                                     "values (:ID, :NAME, :FLAG, :AMOUNT, :RATIO, :STAMP, :MONEY)");
    // A stamp is stored to the millisecond: 0.4 ms more rounds away.
    const TDateTime stamp = EncodeDateTime(2024, 2, 29, 23, 59, 59, 123) + 0.4 * OneMillisecond;
    insert.SetParam("id", TVariant(1));
    insert.SetParam("NAME", TVariant("Hall A"));
    insert.SetParam("FLAG", TVariant("Y"));
    insert.SetParam("AMOUNT", TVariant(12.5));
    insert.SetParam("RATIO", TVariant(0.25F));
    insert.SetParam("STAMP", TVariant(stamp));
    insert.SetParam("MONEY", TVariant(12.3456));
    insert.Execute(transaction);
    insert.SetParam("ID", TVariant(2));
    for (const char *name : {"NAME", "FLAG", "AMOUNT", "RATIO", "STAMP", "MONEY"})
        insert.SetParam(name, TVariant());
    insert.Execute(transaction);

    TFbStatement select(transaction, "select * from T where ID >= :LOW order by ID");
    select.SetParam("LOW", TVariant(1));
    ASSERT_TRUE(select.Open(transaction));
    EXPECT_EQ(select.Column("id").AsInteger(), 1);
    EXPECT_EQ(select.Column("NAME").AsString(), "Hall A");
    EXPECT_EQ(select.Column("FLAG").AsString(), "Y");
    EXPECT_EQ(select.Column("AMOUNT").AsDouble(), 12.5);
    EXPECT_EQ(select.Column("RATIO").Type(), TVariant::TType::Single);
    EXPECT_EQ(select.Column("RATIO").AsSingle(), 0.25F);
    EXPECT_EQ(select.Column("STAMP").Type(), TVariant::TType::DateTime);
    EXPECT_EQ(select.Column("STAMP").AsDateTime(), EncodeDateTime(2024, 2, 29, 23, 59, 59, 123));
    EXPECT_DOUBLE_EQ(select.Column("MONEY").AsDouble(), 12.3456);
    EXPECT_EQ(ErrorOf([&] { select.Column("MISSING"); }), "EDatabaseError: Field 'MISSING' not found");
    ASSERT_TRUE(select.Next());
    EXPECT_TRUE(select.Column("NAME").IsEmpty());
    EXPECT_TRUE(select.Column("STAMP").IsEmpty());
    EXPECT_FALSE(select.Next());
    EXPECT_TRUE(select.Eof());
    transaction.Commit();
}

// Within half a millisecond of midnight a stamp is stored as the next day's
// 00:00:00.0000, never as hour 24 of its own day; a stored stamp that close
// to midnight (the database keeps tenths of a millisecond) reads as the next
// day too.
TEST_F(FbStatementOnDatabase, StampJustBeforeMidnightIsTheNextDay)
{
    const double lastDay = EncodeDate(2024, 12, 31).Value;
    TFbTransaction transaction(FAttachment);
    TFbStatement insert(transaction, "insert into T (ID, STAMP) values (:ID, :STAMP)");
    TFbStatement insertText(transaction, "insert into T (ID, STAMP) values (:ID, cast(cast(:TEXT as varchar(24)) as timestamp))");
    // 23:59:59.9995 to 23:59:59.9999.
    for (int tenths = 5; tenths <= 9; ++tenths) {
        insert.SetParam("ID", TVariant(tenths));
        insert.SetParam("STAMP", TVariant(TDateTime(lastDay + (86399999.0 + tenths / 10.0) / MSecsPerDay)));
        insert.Execute(transaction);
        insertText.SetParam("ID", TVariant(10 + tenths));
        insertText.SetParam("TEXT", TVariant("2024-12-31 23:59:59.999" + std::to_string(tenths)));
        insertText.Execute(transaction);
    }
    insert.SetParam("ID", TVariant(4));
    insert.SetParam("STAMP", TVariant(TDateTime(lastDay + 86399999.4 / MSecsPerDay)));
    insert.Execute(transaction);

    TFbStatement select(transaction, "select ID, STAMP, cast(STAMP as varchar(24)) TEXT from T order by ID");
    ASSERT_TRUE(select.Open(transaction));
    EXPECT_EQ(select.Column("ID").AsInteger(), 4);
    EXPECT_EQ(select.Column("TEXT").AsString(), "2024-12-31 23:59:59.9990");
    EXPECT_EQ(select.Column("STAMP").AsDateTime(), EncodeDateTime(2024, 12, 31, 23, 59, 59, 999));
    for (int tenths = 5; tenths <= 9; ++tenths) {
        ASSERT_TRUE(select.Next());
        EXPECT_EQ(select.Column("ID").AsInteger(), tenths);
        EXPECT_EQ(select.Column("TEXT").AsString(), "2025-01-01 00:00:00.0000") << tenths;
        EXPECT_EQ(select.Column("STAMP").AsDateTime(), EncodeDate(2025, 1, 1)) << tenths;
    }
    for (int tenths = 5; tenths <= 9; ++tenths) {
        ASSERT_TRUE(select.Next());
        EXPECT_EQ(select.Column("TEXT").AsString(), "2024-12-31 23:59:59.999" + std::to_string(tenths));
        EXPECT_EQ(select.Column("STAMP").AsDateTime(), EncodeDate(2025, 1, 1)) << tenths;
    }
    EXPECT_FALSE(select.Next());
}

TEST_F(FbStatementOnDatabase, ParameterErrorsAreClear)
{
    TFbTransaction transaction(FAttachment);
    TFbStatement insert(transaction, "insert into T (ID, NAME) values (:ID, :NAME)");
    EXPECT_EQ(ErrorOf([&] { insert.SetParam("OTHER", TVariant(1)); }), "EDatabaseError: Parameter 'OTHER' not found");
    EXPECT_EQ(ErrorOf([&] { insert.SetParam("NAME", TVariant("eleven char")); }),
              "EDatabaseError: Parameter NAME: a text of 11 bytes does not fit in 10");
    insert.SetParam("ID", TVariant(1));
    insert.Execute(transaction);
    const std::string duplicate = ErrorOf([&] { insert.Execute(transaction); });
    EXPECT_THAT(duplicate, ::testing::StartsWith("EFbError: violation of PRIMARY or UNIQUE KEY constraint"));
}

TEST_F(FbStatementOnDatabase, SavepointUndoesOnlyTheInnerWork)
{
    TFbTransaction transaction(FAttachment);
    TFbStatement insert(transaction, "insert into T (ID) values (:ID)");
    insert.SetParam("ID", TVariant(1));
    insert.Execute(transaction);
    transaction.Savepoint("INNER_1");
    insert.SetParam("ID", TVariant(2));
    insert.Execute(transaction);
    transaction.RollbackToSavepoint("INNER_1");
    transaction.ReleaseSavepoint("INNER_1");
    transaction.Commit();

    TFbTransaction reader(FAttachment);
    TFbStatement count(reader, "select count(*) N from T");
    ASSERT_TRUE(count.Open(reader));
    EXPECT_EQ(count.Column("N").AsInteger(), 1);
}
