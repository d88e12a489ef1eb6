#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    // 23:59:59.9996 rounds to the next day's midnight, 0.0004 ms to nothing.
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
