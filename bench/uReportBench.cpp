/*
 * Prepares the databases the report benchmarks run on and checks their statement counter. The
 * index and counting steps go through the record layer, while the two seeders fill item
 * collections and write them in parts through a TAltOODB over BenchServices. UseDatabase points
 * both of these paths at one database and has to come before work on a site seeded earlier.
 */
#include "bench/uReportBench.h"

#include "KroShare/uItemIndexIB.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchServices.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uAltOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <stdexcept>

using namespace kroshare;
using namespace model;
using namespace server;

void AddShippedIndexes(const std::vector<TItemClass> &classes)
{
    TKroItemAccessLock access;
    // Runs on across the classes, because index names are unique in the whole database and not per
    // table.
    int n = 0;
    for (const TItemClass itemClass : classes) {
        for (const std::string &entry : IndexProfileEntries(SHIPPED_INDEX_PROFILE, itemClass->ClassName())) {
            std::string columns;
            std::size_t from = 0;
            // Splits the entry at its commas. After the last one find gives npos, which min turns
            // into the entry's size, so from ends one past it: "A,B" yields 0 to 1, then 2 to 3,
            // and stops at from 4.
            while (from <= entry.size()) {
                const std::size_t comma = std::min(entry.find(',', from), entry.size());
                columns += (columns.empty() ? "" : ", ") +
                           access->PropertyNameToField(itemClass, entry.substr(from, comma - from));
                from = comma + 1;
            }
            access->ExecSQLUpdate("CREATE INDEX IDX_SHIPPED_" + std::to_string(++n) + " ON " +
                                  access->ClassNameToTable(itemClass) + " (" + columns + ")");
        }
    }
}

void CheckStatementCount(TStatementTrace &benchStatements)
{
    constexpr long Executed = 200;
    TKroItemAccessLock access;
    // The first use reads the catalogue too.
    const std::string sql = "SELECT COUNT(*) FROM " + access->ClassNameToTable(&TReportItem::StaticClass());
    access->ExecSQLAggregate(sql);
    benchStatements.Start();
    for (long i = 0; i < Executed; ++i)
        access->ExecSQLAggregate(sql);
    const long counted = benchStatements.Stop();
    // Only equality passes: 199 would mean lost events, 201 statements counted that the loop did
    // not run.
    if (counted != Executed)
        throw std::runtime_error("The statement trace counted " + std::to_string(counted) + " of " +
                                 std::to_string(Executed) + " statements: " + benchStatements.Output());
}

std::string ReportRunFailure(const TReportProgramResult &result, const TReportItemOutcome &outcome,
                             const std::string &details)
{
    return "the report failed: state " + std::to_string(outcome.State) + " " + outcome.Reason + ", " +
           outcome.Filename + ", " + details + ": " + result.StandardError.substr(0, 2000);
}

long SaveDailySummaries(const std::vector<TDailySummaryInput> &inputs, TDateTime firstDay, int days)
{
    const TServerServices &services = BenchServices();
    TAltOODB bulk(services);
    TDeviceInputSummarys rows;
    long count = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (int day = 0; day < days; ++day) {
            const float value = inputs[i].Value(day, inputs[i].Block);
            TDeviceInputSummary &row = *rows.Add();
            row.SetDeviceInputID(inputs[i].Key);
            row.SetInputTime(firstDay + day);
            row.SetMin(value * 0.99F);
            row.SetMax(value * 1.01F);
            row.SetAverage(value);
            row.SetInstantaneous(value);
        }
        count += days;
        // Parts of about 100,000 rows keep the memory of the write small.
        if (rows.Count() >= 100000 || i + 1 == inputs.size()) {
            // The size is tested after a whole input, so a part can exceed the limit: with 365
            // days, 274 inputs make 100,010 rows. The last input writes the remainder.
            bulk.SaveDeviceInputSummaries(rows);
            rows.Clear();
        }
    }
    return count;
}

std::vector<int> SeedPlainDischargeHeaders(TReportDatabase &database, const TPlainDischargeSeed &seed)
{
    std::vector<int> inputs = seed.StringInputs;
    inputs.insert(inputs.end(), seed.CurrentInputs.begin(), seed.CurrentInputs.end());
    database.RemoveDataHeaders(inputs);

    std::vector<TReportRecordingSeed> recordings;
    recordings.reserve(inputs.size() * static_cast<std::size_t>(seed.DischargesPerInput));
    // Discharges vary fastest; the sample loop below relies on this order to work out each
    // header's discharge and kind from its index alone.
    for (const int input : inputs)
        for (int d = 0; d < seed.DischargesPerInput; ++d)
            recordings.push_back({.Input = input, .Start = seed.Start(d)});
    const std::vector<int> headers = database.AddBareDataHeaders(recordings);

    const TServerServices &services = BenchServices();
    TAltOODB bulk(services);
    TDeviceInputDataDetails samples;
    // With 2 string inputs, 1 current input and 3 discharges each, headers 0 to 5 are voltage;
    // header 7 is current, discharge 7 % 3 = 1. Without discharges there are no headers, so the
    // remainder by zero is never reached.
    const std::size_t voltageHeaders = seed.StringInputs.size() * static_cast<std::size_t>(seed.DischargesPerInput);
    for (std::size_t h = 0; h < headers.size(); ++h) {
        const int d = static_cast<int>(h % static_cast<std::size_t>(seed.DischargesPerInput));
        const bool voltage = h < voltageHeaders;
        for (int s = 0; s < seed.SamplesPerHeader; ++s) {
            TDeviceInputDataDetail &sample = *samples.Add();
            sample.SetDeviceInputDataHeaderID(headers[h]);
            // Times count in days, hence the division by 86400: sample 10 at 60 seconds lies 600 /
            // 86400, about 0.0069 days, after the start.
            sample.SetRecordedTime(seed.Start(d) + s * seed.SampleSeconds(d) / 86400.0);
            sample.SetValue(seed.Value(voltage, s));
            sample.EndUpdate();
        }
        if (samples.Count() >= 100000 || h + 1 == headers.size()) {
            bulk.SaveDeviceInputDataDetails(samples);
            samples.Clear();
        }
    }
    return headers;
}

void UseDatabase(const TReportDatabase &database)
{
    const TFbConnectionParams &params = database.Database().Params();
    // The record layer and the services' database hold separate connection settings; setting just
    // one would leave the seeders' bulk writes and the record layer's statements on different
    // databases.
    InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    BenchServices().Database().Init(params.Database, params.User, params.Password);
}
