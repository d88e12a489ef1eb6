#pragma once

#include "KroShare/uKroVariant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Firebird {
class IMessageMetadata;
class IResultSet;
class IStatement;
} // namespace Firebird

namespace kroshare {

class TFbTransaction;

// Values for the ":NAME" parameters of a statement, by name.
using TFbParams = std::vector<std::pair<std::string, TVariant>>;

// A prepared statement. Its text names parameters as ":NAME" (a name may
// occur more than once; texts in quotes and comments are left alone), which
// become the positional markers Firebird understands. In an EXECUTE BLOCK
// only the input list after those words holds parameters ("X INTEGER =
// :X"); its code refers to them as variables (":X"). Values are converted
// to the types Firebird describes for the parameters and the columns;
// date-times are rounded to whole milliseconds both ways. Texts are bytes:
// the connection's character set is NONE.
class TFbStatement {
public:
    // Prepares the text on the transaction's attachment; the statement may
    // then run on any transaction of that attachment.
    TFbStatement(TFbTransaction &transaction, std::string sql);
    ~TFbStatement();
    TFbStatement(const TFbStatement &) = delete;
    TFbStatement &operator=(const TFbStatement &) = delete;

    const std::string &SQL() const { return FSQL; }

    // Names compare without regard to case; an unknown name raises
    // EDatabaseError. An empty value binds NULL.
    bool HasParam(std::string_view name) const;
    void SetParam(std::string_view name, const TVariant &value);
    void SetParam(int index, const TVariant &value);
    void SetParams(const TFbParams &params);
    int ParamCount() const { return static_cast<int>(FParamNames.size()); }

    // Runs a statement that answers at most one row (DML, EXECUTE PROCEDURE).
    void Execute(TFbTransaction &transaction);
    // Opens the result set and fetches the first row; answers whether there
    // is one. An open result set is closed first.
    bool Open(TFbTransaction &transaction);
    bool Next();
    bool Eof() const { return FEof; }
    bool IsOpen() const { return FResultSet != nullptr; }
    void Close();

    // Columns of the current row by name (alias, without regard to case) or
    // position. An unknown name raises EDatabaseError "Field 'X' not found".
    int ColumnCount() const;
    // The column's name as the engine gives it (its alias), upper-cased.
    const std::string &ColumnName(int index) const;
    // Whether the statement is a select (also one for update), which answers rows.
    bool IsSelect() const { return FIsSelect; }
    // The rows the last Execute inserted, updated or deleted.
    std::int64_t RowsAffected() const;
    int ColumnIndex(std::string_view name) const;
    TVariant Column(std::string_view name) const;
    TVariant Column(int index) const;

private:
    struct TRelease {
        void operator()(Firebird::IStatement *statement) const;
        void operator()(Firebird::IMessageMetadata *metadata) const;
        void operator()(Firebird::IResultSet *resultSet) const;
    };

    // Where a parameter's or column's value lies in its message and how it
    // is typed, read once when the statement is prepared.
    struct TSlot {
        unsigned Offset;
        unsigned NullOffset;
        unsigned Type; // without the nullable bit
        unsigned Length;
        int Scale;
    };

    void Bind(int index, const TVariant &value);
    int ColumnIndexOrRaise(std::string_view name) const;

    std::string FSQL;
    std::vector<std::string> FParamNames; // by position
    std::unique_ptr<Firebird::IStatement, TRelease> FStatement;
    std::unique_ptr<Firebird::IMessageMetadata, TRelease> FInput;
    std::unique_ptr<Firebird::IMessageMetadata, TRelease> FOutput;
    std::unique_ptr<Firebird::IResultSet, TRelease> FResultSet;
    std::vector<TSlot> FInSlots;
    std::vector<TSlot> FOutSlots;
    std::vector<unsigned char> FInBuffer;
    std::vector<unsigned char> FOutBuffer;
    std::vector<std::string> FColumnNames;
    bool FEof = true;
    bool FIsSelect = false;
};

// The text with each ":NAME" replaced by "?", and the names in order.
std::string TranslateNamedParameters(std::string_view sql, std::vector<std::string> &names);

} // namespace kroshare
