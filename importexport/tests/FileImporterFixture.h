/*
 * Gives import tests a database with one stored controller, a named log in a temporary folder and
 * helpers that prepare and read back rows. The SQL helpers go through Execute and Integers, which
 * open an attachment of their own on each call, so they see and leave only committed data. Lists
 * of keys and values come back sorted, so tests can compare them without regard to storage order.
 */
#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uNamedLog.h"
#include "model/events/uCvEvent.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "testing/uTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// A site with stored inputs on the embedded database, the import's log
// registered in a temporary folder, and the helpers that read what an import
// stored.
class FileImporterFixture : public EngineDataDatabase {
protected:
    static constexpr const char *LogName = "import test";
    // Bulk-saved samples get keys above 2^32 from here on.
    static constexpr std::int64_t HighSampleKey = (std::int64_t{1} << 32) + 5;

    FileImporterFixture()
    {
        RegisterNamedLog(LogName, FTemp.File("import.log"), 10'000'000);
        FSite = StoreController();
        SetGenerator("GEN_C_9", HighSampleKey);
    }
    // The body runs before FTemp is destroyed, so the log is unregistered while its folder still
    // exists.
    ~FileImporterFixture() override { UnregisterNamedLog(LogName); }

    std::string LogText() const
    {
        // A log file that does not exist yields an empty string, not an error.
        std::ifstream file(FTemp / "import.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void Execute(const std::string &sql)
    {
        TFbAttachment attachment = TFbAttachment::Attach(FDatabase.Database().Params());
        TFbTransaction transaction(attachment);
        transaction.ExecuteImmediate(sql);
        transaction.Commit();
    }

    // Empties the records' table.
    void Clear(TItemClass itemClass)
    {
        std::string table;
        {
            // The inner block releases the access lock before Execute opens its own attachment.
            TKroItemAccessLock access;
            table = access->ClassNameToTable(itemClass);
        }
        Execute("DELETE FROM " + table);
    }

    void SetGenerator(const std::string &generator, std::int64_t value)
    {
        Execute("SET GENERATOR " + generator + " TO " + std::to_string(value));
    }

    // The first column of every row, as integers, in ascending order.
    std::vector<std::int64_t> Integers(const std::string &sql)
    {
        std::vector<std::int64_t> values;
        TFbAttachment attachment = TFbAttachment::Attach(FDatabase.Database().Params());
        TFbTransaction transaction(attachment);
        TFbStatement query(transaction, sql);
        for (bool row = query.Open(transaction); row; row = query.Next())
            values.push_back(query.Column(0).AsInteger());
        std::ranges::sort(values);
        return values;
    }

    // Every stored sample's 64-bit key.
    std::vector<std::int64_t> SampleKeys()
    {
        // The key is split over two columns: C_9_F4 holds the upper 32 bits and PKEY the lower.
        // The mask drops the sign extension of a negative PKEY, so -1 counts as 4294967295.
        // Columns of 1 and 5 give 4294967301, the value of HighSampleKey.
        return Integers("SELECT BIN_SHL(CAST(C_9_F4 AS BIGINT), 32) + BIN_AND(CAST(PKEY AS BIGINT), 4294967295) "
                        "FROM C_9");
    }

    // The samples' values and times, keys aside.
    std::vector<std::int64_t> SampleValues()
    {
        // Scaling before the cast keeps three decimals in the integer: 12.345 becomes 12345.
        return Integers("SELECT CAST(C_9_F1 * 1000 AS BIGINT) FROM C_9");
    }

    std::vector<int> HeaderKeys()
    {
        auto headers = StoredRecords<TDeviceInputDataHeaders>();
        std::vector<int> keys;
        for (const TDeviceInputDataHeader *header : headers->Records())
            keys.push_back(header->GetDeviceInputDataHeaderID());
        std::ranges::sort(keys);
        return keys;
    }

    TTempFolder FTemp;
    int FSite = 0;
};
