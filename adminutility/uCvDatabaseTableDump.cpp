/*
 * Exports numbered database tables and their row counts as text files. Connect has to come first,
 * as each query reaches the attachment through Database(), which throws without one. The dump
 * methods gather all their lines in memory from queries in short transactions and then pass them
 * to SaveLines, which puts the finished file in place. An error during a query therefore leaves
 * the target file untouched.
 */
#include "adminutility/uCvDatabaseTableDump.h"

#include "services/uOwnTransaction.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uKroExceptions.h"

#include <filesystem>
#include <fstream>
#include <utility>

using namespace kroshare;

namespace adminutility {

namespace {

// SQL takes no parameter for a table name, so the name is joined into the statement. Building it
// from an int means no text from outside gets into the SQL: 12 gives C_12.
std::string TableName(int n)
{
    return "C_" + std::to_string(n);
}

// The comma follows each value, the last one too: the values a and b give "a","b", with a comma at
// the end of the line.
void AppendQuoted(std::string &line, const std::string &text)
{
    line += '"';
    line += text;
    line += "\",";
}

// Writes the lines under a temporary name and moves them over the file, so
// a failure leaves no half file and an older file as it was.
void SaveLines(const std::vector<std::string> &lines, const std::string &filePath)
{
    // Lies in the same folder as the target, so the rename stays within one file system and
    // replaces the file in one step.
    const std::string temporary = filePath + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string &line : lines)
            out << line << '\n';
        // Closed before the check, because buffered data may be written only now and a full disk
        // would show up here first.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw EInOutError("Unable to write to " + filePath);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, filePath, error);
    if (error) {
        // Reuses `error`, so a failed clean-up is ignored and the caller hears only of the failed
        // write.
        std::filesystem::remove(temporary, error);
        throw EInOutError("Unable to write to " + filePath);
    }
}

} // namespace

TCvDatabaseTableDump::TCvDatabaseTableDump(std::string database) : FDatabase(std::move(database)) {}

void TCvDatabaseTableDump::Connect(const std::string &user, const std::string &password)
{
    TFbConnectionParams params;
    params.Database = FDatabase;
    params.User = user;
    params.Password = password;
    // Attach runs before emplace touches the member, so if it throws, an earlier attachment stays
    // in use. A second successful Connect replaces the first.
    FAttachment.emplace(TFbAttachment::Attach(params));
}

TFbAttachment &TCvDatabaseTableDump::Database()
{
    if (!FAttachment)
        throw EDatabaseError("Database not connected: " + FDatabase);
    return *FAttachment;
}

std::int64_t TCvDatabaseTableDump::GetTableCount(int n)
{
    return services::InOwnTransaction(Database(), [&](TFbTransaction &transaction) -> std::int64_t {
        TFbStatement query(transaction, "SELECT COUNT(*) FROM " + TableName(n));
        // A query that gives no row, or not exactly one column, counts as 0 instead of raising an
        // error.
        return query.Open(transaction) && query.ColumnCount() == 1 ? query.Column(0).AsInteger() : 0;
    });
}

std::string TCvDatabaseTableDump::GetMetaName(int n)
{
    return services::InOwnTransaction(Database(), [&](TFbTransaction &transaction) -> std::string {
        TFbStatement query(transaction, "SELECT CLASSNAME FROM META_ WHERE ID = :ID");
        // The number is a value here, not part of a name, so it can be bound as a parameter.
        query.SetParam("ID", TVariant(n));
        return query.Open(transaction) && query.ColumnCount() == 1 ? query.Column(0).AsString() : std::string();
    });
}

void TCvDatabaseTableDump::GetColumnNames(int n, std::vector<std::string> &list)
{
    // The list is not cleared. This fixed title goes ahead of the names from the catalogue, so it
    // heads the first column in DumpTable.
    list.push_back("Primary Key");
    services::InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT FNAME FROM META_F_ WHERE CLASSID = :ID");
        query.SetParam("ID", TVariant(n));
        for (bool row = query.Open(transaction); row; row = query.Next())
            list.push_back(query.Column(0).AsString());
    });
}

void TCvDatabaseTableDump::DumpTableCount(const std::string &filePath)
{
    std::vector<std::string> lines;
    // Runs from 1 to CountedTables inclusive. The count and the name are read in separate
    // transactions, two per table. A number unknown to the catalogue has an empty name, so its
    // line starts with "=", such as "=5" for five rows.
    for (int n = 1; n <= CountedTables; ++n) {
        const std::int64_t count = GetTableCount(n);
        lines.push_back(GetMetaName(n) + "=" + std::to_string(count));
    }
    SaveLines(lines, filePath);
}

void TCvDatabaseTableDump::DumpTable(int n, const std::string &filePath, bool header)
{
    std::vector<std::string> lines;
    // The header is read and finished before the transaction for the rows begins.
    if (header) {
        std::vector<std::string> names;
        GetColumnNames(n, names);
        std::string line;
        for (const std::string &name : names)
            AppendQuoted(line, name);
        lines.push_back(std::move(line));
    }
    services::InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT * FROM " + TableName(n));
        // Open reports whether there is a first row and Next whether another follows, so an empty
        // table skips the loop. The file then holds just the header, or nothing if none was asked
        // for.
        for (bool row = query.Open(transaction); row; row = query.Next()) {
            std::string line;
            for (int column = 0; column < query.ColumnCount(); ++column)
                AppendQuoted(line, query.Column(column).AsString());
            // Rows stay in memory until the query has ended, so a large table needs room for all
            // its text at once.
            lines.push_back(std::move(line));
        }
    });
    SaveLines(lines, filePath);
}

} // namespace adminutility
