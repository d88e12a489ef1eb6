// The direct-SQL path's key blocks and bulk inserts.
//
// Firebird 3 binds no arrays, so a batch is one EXECUTE BLOCK whose inputs
// are the values of up to its capacity of rows and whose code inserts the
// first USED of them. One statement per capacity is prepared per connection
// and serves every batch after it, so each batch costs one round trip and
// no preparing. A block holds at most 255 statements.

#include "server/engine/uAltOODB.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uIntegerList.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputSummary.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <span>

namespace server {

namespace {

constexpr const char *SampleGenerator = "GEN_C_9";
constexpr const char *SummaryGenerator = "GEN_C_11";

// A stored column, the input that carries its value and the input's type.
struct TBatchColumn {
    const char *Column;
    const char *Input;
    const char *Type;
};

// In the order the rows' values are bound.
constexpr TBatchColumn SampleColumns[] = {
    {"PKEY", "K", "INTEGER"},      // lower half of the 64-bit key
    {"C_9_F4", "K2", "INTEGER"},   // upper half (PKEY2)
    {"C_9_F1", "V", "FLOAT"},      // Value
    {"C_9_F2", "T", "TIMESTAMP"},  // RecordedTime
    {"C_9_F3", "H", "INTEGER"},    // DeviceInputDataHeaderID
};

constexpr TBatchColumn SummaryColumns[] = {
    {"PKEY", "K", "INTEGER"},
    {"C_11_F1", "T", "TIMESTAMP"}, // InputTime
    {"C_11_F2", "LO", "FLOAT"},    // Min
    {"C_11_F3", "HI", "FLOAT"},    // Max
    {"C_11_F4", "AV", "FLOAT"},    // Average
    {"C_11_F5", "D", "INTEGER"},   // DeviceInputID
    {"C_11_F6", "I1", "INTEGER"},  // ID1
    {"C_11_F7", "I2", "INTEGER"},  // ID2
    {"C_11_F8", "I3", "INTEGER"},  // ID3
    {"C_11_F9", "IV", "FLOAT"},    // Instantaneous
};

// Inputs: USED, then each row's values in column order, row after row.
std::string BatchInsertSql(std::string_view table, int derived, std::span<const TBatchColumn> columns, int capacity)
{
    std::string columnList = "DERIVED_";
    for (const TBatchColumn &column : columns)
        columnList += std::string(", ") + column.Column;
    std::string inputs = "USED INTEGER = :USED";
    std::string code;
    for (int row = 0; row < capacity; ++row) {
        const std::string suffix = "_" + std::to_string(row);
        std::string values = std::to_string(derived);
        for (const TBatchColumn &column : columns) {
            const std::string input = column.Input + suffix;
            inputs += ", " + input + " " + column.Type + " = :" + input;
            values += ", :" + input;
        }
        code += row == 0 ? "  " : "  IF (USED > " + std::to_string(row) + ") THEN ";
        code += "INSERT INTO " + std::string(table) + " (" + columnList + ") VALUES (" + values + ");\n";
    }
    return "EXECUTE BLOCK (" + inputs + ")\nAS\nBEGIN\n" + code + "END";
}

std::string SampleInsertSql(int capacity)
{
    return BatchInsertSql("C_9", 9, SampleColumns, capacity);
}

std::string SummaryInsertSql(int capacity)
{
    return BatchInsertSql("C_11", 11, SummaryColumns, capacity);
}

// Small saves get a small statement: the cost of preparing grows with it.
int CapacityFor(int rows)
{
    return std::min(TAltOODB::MaxRowsPerBatch, static_cast<int>(std::bit_ceil(static_cast<unsigned>(rows))));
}

bool IsPlainName(std::string_view name)
{
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    }) && !(name[0] >= '0' && name[0] <= '9');
}

// Binds the values of a statement's inputs one after the other.
class TInputCursor {
public:
    explicit TInputCursor(TFbStatement &statement, int first) : FStatement(statement), FNext(first) {}
    TInputCursor &operator<<(const TVariant &value)
    {
        FStatement.SetParam(FNext++, value);
        return *this;
    }

private:
    TFbStatement &FStatement;
    int FNext;
};

// Runs the statement once per batch of rows in one transaction, binding
// each row's values through bindRow(cursor, row); commits when all ran.
template <typename TBindRow>
void InsertInBatches(TFbTransaction &transaction, TFbStatement &insert, int capacity, int rows,
                     std::size_t columnCount, TBindRow bindRow)
{
    for (int first = 0; first < rows; first += capacity) {
        const int used = std::min(capacity, rows - first);
        insert.SetParam(0, used);
        for (int row = 0; row < used; ++row) {
            TInputCursor cursor(insert, 1 + row * static_cast<int>(columnCount));
            bindRow(cursor, first + row);
        }
        insert.Execute(transaction);
    }
    transaction.Commit();
}

} // namespace

// ---- key blocks ----

std::int64_t TAltOODB::GenerateKey64(const std::string &generator, int count)
{
    if (!IsPlainName(generator))
        throw EDatabaseError("Invalid generator name");
    if (count < 0)
        throw EDatabaseError("A key block cannot count " + std::to_string(count) + " keys");
    TFbTransaction transaction = BeginTransaction();
    TFbStatement query(transaction, "SELECT GEN_ID(" + generator + ", CAST(:COUNT AS BIGINT)) FROM RDB$DATABASE");
    query.SetParam("COUNT", count);
    query.Open(transaction);
    const std::int64_t last = query.Column(0).AsInteger();
    query.Close();
    transaction.Commit();
    return last;
}

int TAltOODB::GenerateKey(const std::string &generator, int count)
{
    const std::int64_t last = GenerateKey64(generator, count);
    if (last < std::numeric_limits<std::int32_t>::min() || last > std::numeric_limits<std::int32_t>::max())
        throw EDatabaseError("The generator " + generator + " has passed the range of 32-bit keys");
    return static_cast<int>(last);
}

void TAltOODB::GenerateKeys(const std::string &generator, const TItems &records, TIntegerList &keys)
{
    keys.Clear();
    int missing = 0;
    for (int i = 0; i < records.Count(); ++i) {
        const int key = records.GetItem(i)->GetPrimaryKey();
        keys.Add(key);
        if (key <= 0)
            ++missing;
    }
    if (missing == 0)
        return;
    int next = GenerateKey(generator, missing) - missing + 1;
    for (int i = 0; i < keys.Count(); ++i)
        if (keys.Get(i) <= 0)
            keys.Put(i, next++);
}

std::vector<std::int64_t> TAltOODB::GenerateSampleKeys(int count)
{
    std::vector<std::int64_t> keys;
    if (count <= 0)
        return keys;
    keys.reserve(static_cast<std::size_t>(count));
    auto take = [&](std::int64_t key) {
        if (SplitSampleKey(key).Key != 0)
            keys.push_back(key);
    };
    const std::int64_t last = GenerateKey64(SampleGenerator, count);
    for (std::int64_t key = last - count + 1; key <= last; ++key)
        take(key);
    // Once in 2^32 keys a block holds such a key: one more replaces it.
    while (keys.size() < static_cast<std::size_t>(count))
        take(GenerateKey64(SampleGenerator, 1));
    return keys;
}

// ---- bulk saves ----

void TAltOODB::SaveDeviceInputDataDetails(const TDeviceInputDataDetails &samples)
{
    const int rows = samples.Count();
    if (rows == 0)
        return;
    const std::vector<std::int64_t> keys = GenerateSampleKeys(rows);
    TFbTransaction transaction = BeginTransaction();
    const int capacity = CapacityFor(rows);
    TFbStatement &insert = Prepared(FDetailInserts, capacity, transaction, &SampleInsertSql);
    InsertInBatches(transaction, insert, capacity, rows, std::size(SampleColumns), [&](TInputCursor &values, int row) {
        const TDeviceInputDataDetail &sample = *samples.GetItem(row);
        const TSampleKey key = SplitSampleKey(keys[static_cast<std::size_t>(row)]);
        values << key.Key << key.Key2 << sample.GetValue() << sample.GetRecordedTime()
               << sample.GetDeviceInputDataHeaderID();
    });
}

void TAltOODB::SaveDeviceInputSummaries(const TDeviceInputSummarys &summaries)
{
    const int rows = summaries.Count();
    if (rows == 0)
        return;
    TIntegerList keys;
    GenerateKeys(SummaryGenerator, summaries, keys);
    TFbTransaction transaction = BeginTransaction();
    const int capacity = CapacityFor(rows);
    TFbStatement &insert = Prepared(FSummaryInserts, capacity, transaction, &SummaryInsertSql);
    InsertInBatches(transaction, insert, capacity, rows, std::size(SummaryColumns), [&](TInputCursor &values, int row) {
        const TDeviceInputSummary &summary = *summaries.GetItem(row);
        values << keys.Get(row) << summary.GetInputTime() << summary.GetMin() << summary.GetMax()
               << summary.GetAverage() << summary.GetDeviceInputID() << summary.GetID1() << summary.GetID2()
               << summary.GetID3() << summary.GetInstantaneous();
    });
}

} // namespace server
