/*
 * Prepares one SQL statement with named parameters, binds values to it, runs it and reads its
 * rows. The constructor replaces each name with a question mark, prepares the text and records
 * where every parameter and column lies in two raw message buffers. SetParam writes into the input
 * buffer, Execute and Open send it, and Execute and Next fill the output buffer that Column
 * decodes. Column therefore shows the row received last, and bound values stay in place from one
 * run to the next until they are set again.
 */
#include "KroShare/uFbStatement.h"

#include "KroShare/uFbApi.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroStrings.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace kroshare {

namespace {

// 30 December 1899 counted from 17 November 1858, Firebird's day zero.
constexpr int DateOffset = 15018;
constexpr std::int64_t MillisecondsPerDay = 86400000;

bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Digits and the dollar sign may continue a name but not start one, so ":1" is no parameter.
bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// Message fields are plain bytes at offsets the engine chose; memcpy reads them without any demand
// on alignment.
template <typename T>
T Load(const unsigned char *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Store(unsigned char *at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

// Writes the two cells of a Firebird timestamp: the day number, then the time of day in units of
// 0.1 ms. For 1 January 1900, 12:30:15.250, the day is 2 + 15018 = 15020 and the time is 45015 *
// 10000 + 2500 = 450152500.
void EncodeTimestamp(unsigned char *at, TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    const auto days = static_cast<std::int32_t>(EncodeDate(p.Year, p.Month, p.Day).Value) + DateOffset;
    const auto time = static_cast<std::uint32_t>(((p.Hour * 60 + p.Minute) * 60 + p.Second) * 10000 + p.Millisecond * 10);
    Store(at, days);
    Store(at + sizeof days, time);
}

TDateTime DecodeTimestamp(std::int32_t date, std::uint32_t time)
{
    // Rounds the 0.1 ms units to the nearest millisecond. A time of 863999996 becomes 86400000 ms,
    // a whole day, which the step below turns into midnight of the following day; without it the
    // hour would come out as 24.
    std::int64_t ms = (static_cast<std::int64_t>(time) + 5) / 10;
    int days = date - DateOffset;
    if (ms >= MillisecondsPerDay) {
        ms -= MillisecondsPerDay;
        ++days;
    }
    const TDateTimeParts day = DecodeDateTime(TDateTime(days));
    return EncodeDateTime(day.Year, day.Month, day.Day, static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                          static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
}

// Turns a value into the integer stored for a scaled column; the scale is a power of ten, negative
// for decimals. With scale -2, 12.34 becomes 1234. Rounding is needed because the product may fall
// just below the whole number. Unscaled values do not pass through a double.
std::int64_t Scaled(const TVariant &value, int scale)
{
    if (scale == 0)
        return value.AsInteger();
    return std::llround(value.AsDouble() * std::pow(10.0, -scale));
}

// The check sees the number after scaling: 400 bound to a 16-bit field of scale -2 arrives as
// 40000 and is refused, although 400 itself would fit.
template <typename T>
T Narrow(std::int64_t value, std::string_view name)
{
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        throw EDatabaseError("Parameter " + std::string(name) + ": " + std::to_string(value) + " is out of range");
    return static_cast<T>(value);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips one word of the text (without regard to case) and the blanks after
// it; npos when the text does not go on with that word.
std::size_t SkipWord(std::string_view sql, std::size_t at, std::string_view word)
{
    // Relies on `at` not lying beyond the end of the text, as the unsigned subtraction would wrap
    // round.
    if (sql.size() - at < word.size() || !SameText(sql.substr(at, word.size()), word))
        return std::string_view::npos;
    at += word.size();
    // The word must end here, so "BLOCKS" does not pass for "BLOCK".
    if (at < sql.size() && IsNameChar(sql[at]))
        return std::string_view::npos;
    while (at < sql.size() && IsBlank(sql[at]))
        ++at;
    return at;
}

// The position after "EXECUTE BLOCK" and the blanks that follow; npos for
// any other statement.
std::size_t AfterBlockWords(std::string_view sql)
{
    std::size_t at = 0;
    while (at < sql.size() && IsBlank(sql[at]))
        ++at;
    at = SkipWord(sql, at, "EXECUTE");
    return at == std::string_view::npos ? at : SkipWord(sql, at, "BLOCK");
}

} // namespace

// Appends one name per marker, repeats included, in the order of the question marks: "A = :X OR B
// = :X" becomes "A = ? OR B = ?" with the names X, X. Bind depends on this, because it uses the
// position of a name as the number of the input slot.
std::string TranslateNamedParameters(std::string_view sql, std::vector<std::string> &names)
{
    std::string out;
    out.reserve(sql.size());
    std::size_t i = 0;
    // Markers lie in [markersFrom, markersTo): anywhere in a plain statement;
    // in an EXECUTE BLOCK only in the input list right after those words,
    // since ":NAME" in the block's code names one of its variables.
    std::size_t markersFrom = 0;
    std::size_t markersTo = std::string_view::npos;
    const std::size_t afterBlock = AfterBlockWords(sql);
    const bool block = afterBlock != std::string_view::npos;
    // A block without an input list gets npos as its start, a position the scan never reaches, so
    // none of its colons is taken for a marker.
    if (block)
        markersFrom = afterBlock < sql.size() && sql[afterBlock] == '(' ? afterBlock : std::string_view::npos;
    int depth = 0; // in the block's input list
    // Copies from i through the end mark and moves i past it; when the mark is missing, the rest
    // of the text is copied.
    auto copyUntil = [&](std::string_view end) {
        const auto stop = sql.find(end, i);
        const std::size_t next = stop == std::string_view::npos ? sql.size() : stop + end.size();
        out.append(sql.substr(i, next - i));
        i = next;
    };
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // The opening quote is copied first, or the search would find it instead of the
            // closing one. A doubled quote, as in 'it''s', ends one literal and starts the next at
            // once, so the text after it still counts as quoted.
            out += c;
            ++i;
            copyUntil(std::string_view(&c, 1));
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            copyUntil("\n");
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            // A colon counts only when a name starts right after it and neither a name character
            // nor another colon stands before it; "A:B" and "::B" are copied as they are.
            copyUntil("*/");
        } else if (c == ':' && i >= markersFrom && i < markersTo && i + 1 < sql.size() && IsNameStart(sql[i + 1]) &&
                   (i == 0 || (!IsNameChar(sql[i - 1]) && sql[i - 1] != ':'))) {
            std::size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end]))
                ++end;
            names.emplace_back(sql.substr(i + 1, end - i - 1));
            out += '?';
            i = end;
        } else {
            // Finds the parenthesis that closes the input list. In "(A NUMERIC(10,2) = :A)" the
            // depth goes 1, 2, 1, 0, and the marker is still inside. Parentheses in quotes and
            // comments do not count, since the branches above have consumed them.
            if (block && i >= markersFrom && i < markersTo) {
                if (c == '(')
                    ++depth;
                else if (c == ')' && --depth == 0)
                    markersTo = i;
            }
            out += c;
            ++i;
        }
    }
    return out;
}

void TFbStatement::TRelease::operator()(Firebird::IStatement *statement) const
{
    statement->release();
}

void TFbStatement::TRelease::operator()(Firebird::IMessageMetadata *metadata) const
{
    metadata->release();
}

void TFbStatement::TRelease::operator()(Firebird::IResultSet *resultSet) const
{
    resultSet->release();
}

TFbStatement::TFbStatement(TFbTransaction &transaction, std::string sql) : FSQL(std::move(sql))
{
    // FSQL keeps the text with its names; the engine sees only the translated one.
    const std::string text = TranslateNamedParameters(FSQL, FParamNames);
    FbApi::Call([&] {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        FStatement.reset(transaction.Attachment().Get()->prepare(status, transaction.Get(),
                                                                  static_cast<unsigned>(text.size()), text.c_str(), 3,
                                                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        const unsigned type = FStatement->getType(status);
        FIsSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        FInput.reset(FStatement->getInputMetadata(status));
        FOutput.reset(FStatement->getOutputMetadata(status));
        // Each buffer holds one whole message, and the slots below are offsets into it.
        FInBuffer.assign(FInput->getMessageLength(status), 0);
        FOutBuffer.assign(FOutput->getMessageLength(status), 0);
        auto slots = [&](Firebird::IMessageMetadata &metadata, std::vector<TSlot> &into) {
            const unsigned count = metadata.getCount(status);
            // The lowest bit of the type only says that the field may be null. It is cleared so
            // that the switches in Bind and Column can compare with the plain type constants.
            for (unsigned i = 0; i < count; ++i)
                into.push_back({metadata.getOffset(status, i), metadata.getNullOffset(status, i),
                                metadata.getType(status, i) & ~1u, metadata.getLength(status, i),
                                metadata.getScale(status, i)});
        };
        slots(*FInput, FInSlots);
        slots(*FOutput, FOutSlots);
        // Every parameter starts out as NULL, so one that is never set is sent as NULL rather than
        // as zero bytes.
        for (const TSlot &slot : FInSlots)
            Store<std::int16_t>(FInBuffer.data() + slot.NullOffset, -1);
        // Stored in upper case because ColumnIndex compares exactly with an upper-cased name.
        for (unsigned i = 0; i < FOutSlots.size(); ++i)
            FColumnNames.push_back(UpperCase(FOutput->getAlias(status, i)));
    });
}

TFbStatement::~TFbStatement() = default;

bool TFbStatement::HasParam(std::string_view name) const
{
    for (const std::string &param : FParamNames)
        if (SameText(param, name))
            return true;
    return false;
}

void TFbStatement::SetParam(std::string_view name, const TVariant &value)
{
    bool found = false;
    // Goes on after a match, because a name used several times in the SQL has a slot for each use.
    for (std::size_t i = 0; i < FParamNames.size(); ++i) {
        if (SameText(FParamNames[i], name)) {
            Bind(static_cast<int>(i), value);
            found = true;
        }
    }
    if (!found)
        throw EDatabaseError("Parameter '" + std::string(name) + "' not found");
}

void TFbStatement::SetParam(int index, const TVariant &value)
{
    if (index < 0 || index >= ParamCount())
        throw EDatabaseError("Parameter index out of range (" + std::to_string(index) + ")");
    Bind(index, value);
}

// An unknown name raises and stops the loop; the parameters set before it keep their new values.
void TFbStatement::SetParams(const TFbParams &params)
{
    for (const auto &[name, value] : params)
        SetParam(name, value);
}

void TFbStatement::Bind(int index, const TVariant &value)
{
    const std::string &name = FParamNames[static_cast<std::size_t>(index)];
    // Names come from our own scan of the text and slots from the engine, so their counts are
    // compared before the index is used.
    if (static_cast<std::size_t>(index) >= FInSlots.size())
        throw EDatabaseError("Parameter " + name + " has no place in the statement");
    const TSlot &slot = FInSlots[static_cast<std::size_t>(index)];
    unsigned char *at = FInBuffer.data() + slot.Offset;
    auto *null = reinterpret_cast<std::int16_t *>(FInBuffer.data() + slot.NullOffset);
    // For NULL only the indicator matters; the value's old bytes may stay in the buffer.
    if (value.IsEmpty()) {
        *null = -1;
        return;
    }
    // The indicator is cleared after the switch. A value that is refused on the way leaves it as
    // it was, so a parameter that was NULL remains NULL.
    switch (slot.Type) {
    case SQL_SHORT: Store(at, Narrow<std::int16_t>(Scaled(value, slot.Scale), name)); break;
    case SQL_LONG: Store(at, Narrow<std::int32_t>(Scaled(value, slot.Scale), name)); break;
    case SQL_INT64: Store(at, Scaled(value, slot.Scale)); break;
    case SQL_FLOAT: Store(at, value.AsSingle()); break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: Store(at, value.AsDouble()); break;
    case SQL_TIMESTAMP: EncodeTimestamp(at, value.AsDateTime()); break;
    case SQL_TYPE_DATE: {
        const TDateTimeParts p = DecodeDateTime(value.AsDateTime());
        Store(at, static_cast<std::int32_t>(EncodeDate(p.Year, p.Month, p.Day).Value) + DateOffset);
        break;
    }
    case SQL_BOOLEAN: Store<unsigned char>(at, value.AsBoolean() ? 1 : 0); break;
    case SQL_TEXT:
    case SQL_VARYING: {
        const std::string text = value.AsString();
        // Length counts bytes, not characters; a text of exactly that size still fits.
        if (text.size() > slot.Length)
            throw EDatabaseError("Parameter " + name + ": a text of " + std::to_string(text.size()) +
                                 " bytes does not fit in " + std::to_string(slot.Length));
        // A fixed-width field is filled with blanks first so that nothing of a longer earlier
        // value remains. A varying one starts with a two-byte length that marks where its text
        // ends.
        if (slot.Type == SQL_TEXT) {
            std::memset(at, ' ', slot.Length);
            std::memcpy(at, text.data(), text.size());
        } else {
            Store(at, static_cast<std::uint16_t>(text.size()));
            std::memcpy(at + sizeof(std::uint16_t), text.data(), text.size());
        }
        break;
    }
    default:
        throw EDatabaseError("Parameter " + name + " has a type that cannot be bound");
    }
    *null = 0;
}

// Any row the statement returns directly lands in the output buffer, where Column can read it
// without a call to Next. An open cursor is closed first.
void TFbStatement::Execute(TFbTransaction &transaction)
{
    Close();
    FbApi::Call([&] {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        FStatement->execute(status, transaction.Get(), FInput.get(), FInBuffer.data(), FOutput.get(),
                            FOutBuffer.data());
    });
}

bool TFbStatement::Open(TFbTransaction &transaction)
{
    Close();
    FbApi::Call([&] {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        FResultSet.reset(
            FStatement->openCursor(status, transaction.Get(), FInput.get(), FInBuffer.data(), FOutput.get(), 0));
    });
    // The first row is fetched at once, so callers read it before they call Next; false means that
    // there are no rows.
    return Next();
}

bool TFbStatement::Next()
{
    if (!FResultSet)
        return false;
    // Anything but RESULT_OK counts as the end. Each fetch writes over the row before it.
    FEof = FbApi::Call([&] {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        return FResultSet->fetchNext(status, FOutBuffer.data()) != Firebird::IStatus::RESULT_OK;
    });
    return !FEof;
}

void TFbStatement::Close()
{
    // Set before the early return, so the statement is at its end even if no cursor was open.
    FEof = true;
    if (!FResultSet)
        return;
    // A successful close releases the result set.
    auto resultSet = FResultSet.release();
    try {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        resultSet->close(status);
    } catch (const Firebird::FbException &) {
        // A failed close is not reported, but the reference is still ours and is given up here.
        // The pointer was taken out of FResultSet beforehand so that it cannot be released twice.
        resultSet->release();
    }
}

int TFbStatement::ColumnCount() const
{
    return static_cast<int>(FColumnNames.size());
}

const std::string &TFbStatement::ColumnName(int index) const
{
    if (index < 0 || index >= ColumnCount())
        throw EDatabaseError("Field index out of range (" + std::to_string(index) + ")");
    return FColumnNames[static_cast<std::size_t>(index)];
}

std::int64_t TFbStatement::RowsAffected() const
{
    return FbApi::Call([&] {
        FbApi::TStatus holder;
        return static_cast<std::int64_t>(FStatement->getAffectedRecords(holder.Get()));
    });
}

int TFbStatement::ColumnIndex(std::string_view name) const
{
    const std::string upper = UpperCase(name);
    // Where several columns share a name, the first one is found; the others can be reached by
    // index.
    for (std::size_t i = 0; i < FColumnNames.size(); ++i)
        if (FColumnNames[i] == upper)
            return static_cast<int>(i);
    return -1;
}

int TFbStatement::ColumnIndexOrRaise(std::string_view name) const
{
    const int index = ColumnIndex(name);
    if (index < 0)
        throw EDatabaseError("Field '" + std::string(name) + "' not found");
    return index;
}

TVariant TFbStatement::Column(std::string_view name) const
{
    return Column(ColumnIndexOrRaise(name));
}

TVariant TFbStatement::Column(int index) const
{
    if (index < 0 || index >= ColumnCount())
        throw EDatabaseError("Field index out of range (" + std::to_string(index) + ")");
    const TSlot &slot = FOutSlots[static_cast<std::size_t>(index)];
    const unsigned char *at = FOutBuffer.data() + slot.Offset;
    // The indicator is checked first, as the value bytes of a NULL field mean nothing.
    if (Load<std::int16_t>(FOutBuffer.data() + slot.NullOffset) != 0)
        return TVariant();
    // The reverse of Scaled: 1234 with scale -2 is returned as the double 12.34, while an unscaled
    // number stays an integer.
    auto number = [&](std::int64_t value) {
        return slot.Scale == 0 ? TVariant(value) : TVariant(static_cast<double>(value) * std::pow(10.0, slot.Scale));
    };
    switch (slot.Type) {
    case SQL_SHORT: return number(Load<std::int16_t>(at));
    case SQL_LONG: return number(Load<std::int32_t>(at));
    case SQL_INT64: return number(Load<std::int64_t>(at));
    case SQL_FLOAT: return TVariant(Load<float>(at));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TVariant(Load<double>(at));
    // The day number takes the first four bytes and the time of day the next four, as
    // EncodeTimestamp writes them.
    case SQL_TIMESTAMP: return TVariant(DecodeTimestamp(Load<std::int32_t>(at), Load<std::uint32_t>(at + 4)));
    // A date has no time cell; passing 0 gives midnight of that day.
    case SQL_TYPE_DATE: return TVariant(DecodeTimestamp(Load<std::int32_t>(at), 0));
    case SQL_BOOLEAN: return TVariant(Load<unsigned char>(at) != 0);
    case SQL_TEXT: {
        // Fixed-width texts come back without their padding.
        std::string text(reinterpret_cast<const char *>(at), slot.Length);
        // For a text of blanks only, the search gives npos, and npos + 1 is 0, so the result is
        // empty. Blanks that were stored on purpose at the end are removed as well.
        text.erase(text.find_last_not_of(' ') + 1);
        return TVariant(std::move(text));
    }
    case SQL_VARYING:
        return TVariant(
            std::string(reinterpret_cast<const char *>(at) + sizeof(std::uint16_t), Load<std::uint16_t>(at)));
    default:
        throw EDatabaseError("Field '" + FColumnNames[static_cast<std::size_t>(index)] +
                             "' has a type that cannot be read");
    }
}

} // namespace kroshare
