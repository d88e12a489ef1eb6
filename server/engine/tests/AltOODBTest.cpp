/*
 * Tests TAltOODB, which reads and writes samples, summaries and headers by direct SQL, on a
 * scratch database. A test typically sets a generator or stores rows, calls FAlt, and checks the
 * outcome with plain queries or with the item layer's view of the same rows. The fixture keeps the
 * database, the item layer and FAlt on one file; its constructor builds the schema and passes on
 * the login before FAlt is first used. Checks that must hold on the embedded engine as well as on
 * the server are fixture methods, called once from each of the two suites.
 */
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroUtils.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace kroshare;
using namespace model;
using namespace server;

using ::testing::HasSubstr;

namespace {

// The weight of a sample key's upper half. The key 3 * 2^32 + 1 is stored as the halves 1 and 3,
// in two 32-bit columns.
constexpr std::int64_t TwoTo32 = std::int64_t{1} << 32;
const TDateTime Start = EncodeDateTime(2026, 3, 14, 0, 0, 0, 0);
// A TDateTime counts days, so the period is exactly one day long.
const TDateTime End = Start + 1;

// Both ends are included. With first above last the list is empty, which the reads by input take
// as every input, not as none.
TIntegerList KeyRange(int first, int last)
{
    TIntegerList keys;
    for (int key = first; key <= last; ++key)
        keys.Add(key);
    return keys;
}

TIntegerList KeyList(std::initializer_list<int> values)
{
    TIntegerList keys;
    for (int key : values)
        keys.Add(key);
    return keys;
}

// The ID alone is not unique: samples 1 and 3 * 2^32 + 1 both have the ID 1 and differ only in
// PKEY2.
std::int64_t SampleKeyOf(const TDeviceInputDataDetail &sample)
{
    return JoinSampleKey({sample.GetDeviceInputDataDetailID(), sample.GetPKEY2()});
}

// Leaves the keys at 0. Sample i has the value i + 0.25, which a float holds exactly at these
// counts, so stored values can be compared for equality; sample 2 is 2.25 at two seconds after
// Start.
void AddSamples(TDeviceInputDataDetails &samples, int count, int headerId)
{
    for (int i = 0; i < count; ++i) {
        TDeviceInputDataDetail &sample = *samples.Add();
        sample.SetValue(static_cast<float>(i) + 0.25F);
        sample.SetRecordedTime(Start + i * OneSecond);
        sample.SetDeviceInputDataHeaderID(headerId);
        sample.EndUpdate();
    }
}

// A key of 0 asks the save for a generated one, a positive key is kept. Max and ID1 depend on the
// input, so summaries of different inputs cannot be mistaken for each other: input 3 has a Max of
// 5.5. The list owns the record behind the returned reference.
TDeviceInputSummary &AddSummary(TDeviceInputSummarys &summaries, int deviceInputId, TDateTime time, int key = 0)
{
    TDeviceInputSummary &summary = *summaries.Add();
    summary.SetDeviceInputSummaryID(key);
    summary.SetDeviceInputID(deviceInputId);
    summary.SetInputTime(time);
    summary.SetMin(1.5F);
    summary.SetMax(2.5F + static_cast<float>(deviceInputId));
    summary.SetAverage(2.25F);
    summary.SetInstantaneous(-1.0F);
    summary.SetID1(deviceInputId);
    summary.SetID2(2);
    summary.SetID3(1773446400);
    summary.EndUpdate();
    return summary;
}

// A whole-schema scratch database with the item access and the direct-SQL
// settings on it. On the server it is reached through "LOCALHOST:", the form
// the server's start passes; one suite keeps to one form, since the embedded
// engine and the server cannot hold one file at once.
template <TScratchDatabase::TKind Kind>
class DirectSql : public ::testing::Test {
protected:
    // FAlt is a member and so exists before this body runs, but it has no path or login until
    // Init. Nothing may connect through it earlier.
    DirectSql()
    {
        // The first access builds the schema.
        { TKroItemAccessLock access; }
        const TFbConnectionParams &params = Params();
        FServices.Database().Init(Path(), params.User, params.Password);
    }

    ~DirectSql() override
    {
        // The destructor's body runs before the members are destroyed, so the direct connection is
        // closed while the scratch database still exists.
        FAlt.EndConnection();
    }

    const TFbConnectionParams &Params() const { return FDatabase.Database().Params(); }

    std::string Path() const
    {
        return Kind == TScratchDatabase::TKind::Server ? "LOCALHOST:" + FDatabase.Database().FilePath().string()
                                                       : Params().Database;
    }

    // The generator's next key is value + 1.
    void SetGenerator(const std::string &generator, std::int64_t value)
    {
        // The value is set and committed over an attachment of its own; FAlt's next key request,
        // on another connection, continues from it.
        TFbAttachment attachment = TFbAttachment::Attach(Params());
        TFbTransaction transaction(attachment);
        transaction.ExecuteImmediate("SET GENERATOR " + generator + " TO " + std::to_string(value));
        transaction.Commit();
    }

    // The first column of every row, as integers.
    std::vector<std::int64_t> Integers(const std::string &sql)
    {
        std::vector<std::int64_t> values;
        // A new attachment and transaction see only committed rows, which is what lets the tests
        // tell a rolled-back batch from a stored one.
        TFbAttachment attachment = TFbAttachment::Attach(Params());
        TFbTransaction transaction(attachment);
        TFbStatement query(transaction, sql);
        // Open already stands on the first row, so Next comes after the row is used. Without rows
        // the result is empty.
        for (bool row = query.Open(transaction); row; row = query.Next())
            values.push_back(query.Column(0).AsInteger());
        return values;
    }

    // The stored samples' keys from both key columns, ascending.
    std::vector<std::int64_t> StoredSampleKeys()
    {
        std::vector<std::int64_t> keys;
        TFbAttachment attachment = TFbAttachment::Attach(Params());
        TFbTransaction transaction(attachment);
        // PKEY holds the lower half and C_9_F4 the upper. Sorting happens on the joined key
        // afterwards, because the order of PKEY alone would mix the ranges.
        TFbStatement query(transaction, "SELECT PKEY, C_9_F4 FROM C_9");
        for (bool row = query.Open(transaction); row; row = query.Next())
            keys.push_back(JoinSampleKey({static_cast<std::int32_t>(query.Column(0).AsInteger()),
                                          static_cast<std::int32_t>(query.Column(1).AsInteger())}));
        std::ranges::sort(keys);
        return keys;
    }

    // The transaction lasts exactly as long as the callback, so reads through FOODB belong inside
    // it.
    template <typename TCalls>
    void InTransaction(TCalls calls)
    {
        TOODBTransaction transaction(FOODB);
        calls(FOODB);
    }

    // A sample stored through the item layer under the key's two halves.
    void StoreSample(std::int64_t key, int headerId)
    {
        auto sample = TDeviceInputDataDetail::Create();
        // Both halves are set, so the sample is stored under the given key: 351 gives 351 and 0.
        // The lower half must not be 0, which would mark the record as new.
        sample->SetDeviceInputDataDetailID(SplitSampleKey(key).Key);
        sample->SetPKEY2(SplitSampleKey(key).Key2);
        sample->SetValue(99.5F);
        sample->SetDeviceInputDataHeaderID(headerId);
        sample->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*sample);
    }

    // Samples with keys beside and above 2^32, sharing their lower halves,
    // come back whole from the direct reads and from the record layer.
    void ExpectKeysAboveTwoTo32RoundTrip()
    {
        // Shares its lower half with 3 * 2^32 + 1, one of the keys handed out below.
        StoreSample(1, 12);
        // The block 3 * 2^32 - 1 .. 3 * 2^32 + 1 holds a key whose lower
        // half is 0: it is skipped and one more taken.
        SetGenerator("GEN_C_9", 3 * TwoTo32 - 2);
        TDeviceInputDataDetails samples;
        AddSamples(samples, 3, 12);
        FAlt.SaveDeviceInputDataDetails(samples);

        // The generator stands at 3 * 2^32 - 2. Three keys would be -1, 0 and +1 around 3 * 2^32;
        // the middle one is skipped and +2 added. The leading 1 is the sample stored beforehand.
        const std::vector<std::int64_t> expected{1, 3 * TwoTo32 - 1, 3 * TwoTo32 + 1, 3 * TwoTo32 + 2};
        EXPECT_EQ(StoredSampleKeys(), expected);
        // PKEY 1 occurs twice, with the upper half 0 for key 1 and 3 for 3 * 2^32 + 1, so rows are
        // unique only by both columns.
        EXPECT_EQ(Integers("SELECT C_9_F4 FROM C_9 WHERE PKEY = 1 ORDER BY C_9_F4"), (std::vector<std::int64_t>{0, 3}));
        // An increment of 0 reads the generator without moving it. It must stand on the last key
        // handed out, or the next save would collide.
        EXPECT_EQ(FAlt.GenerateKey64("GEN_C_9", 0), 3 * TwoTo32 + 2);

        TDeviceInputDataDetails direct;
        FAlt.GetDeviceInputsDetailsByHeader(12, direct);
        TDeviceInputDataDetails throughRecords;
        InTransaction([&](TVeltoServerOODB &oodb) { oodb.GetDeviceInputsDetailsByHeader(12, throughRecords); });
        ASSERT_EQ(direct.Count(), 4);
        ASSERT_EQ(throughRecords.Count(), 4);
        // Points into throughRecords, which has to outlive the map.
        std::map<std::int64_t, const TDeviceInputDataDetail *> byKey;
        for (const TDeviceInputDataDetail *sample : throughRecords.Records())
            byKey[SampleKeyOf(*sample)] = sample;
        std::vector<std::int64_t> keys;
        for (const TDeviceInputDataDetail *sample : direct.Records()) {
            keys.push_back(SampleKeyOf(*sample));
            // Stops here on an unknown key, since operator[] would insert a null pointer that the
            // next line dereferences.
            ASSERT_TRUE(byKey.contains(keys.back())) << keys.back();
            ExpectSameFields(*byKey[keys.back()], *sample);
            EXPECT_EQ(sample->State(), isPersistent);
        }
        std::ranges::sort(keys);
        EXPECT_EQ(keys, expected);
        // The i-th sample took the i-th key.
        for (int i = 0; i < 3; ++i) {
            // expected[0] is the sample stored beforehand, hence the shift by one: sample 1 is
            // found under expected[2], 3 * 2^32 + 1. The saved records do not carry their new
            // keys, so position is the only link.
            const TDeviceInputDataDetail &stored = *byKey[expected[static_cast<std::size_t>(i) + 1]];
            EXPECT_EQ(stored.GetValue(), samples.GetItem(i)->GetValue());
            EXPECT_EQ(stored.GetRecordedTime(), samples.GetItem(i)->GetRecordedTime());
        }
    }

    // A key that is taken fails the batch it falls in; the batches before it
    // are rolled back with it, and the path takes the next save as usual.
    void ExpectFailingBatchLeavesNoRow()
    {
        // From here the n-th sample gets the key 100 + n, so the 450 samples ask for 101 to 550.
        SetGenerator("GEN_C_9", 100);
        StoreSample(351, 12); // the key of the 251st sample, in the second batch
        TDeviceInputDataDetails samples;
        AddSamples(samples, 450, 13);
        EXPECT_THAT(ErrorOf([&] { FAlt.SaveDeviceInputDataDetails(samples); }), HasSubstr("PRIMARY or UNIQUE KEY"));
        // Only the earlier sample is left: the first batch had no conflict of its own and is gone
        // all the same.
        EXPECT_EQ(StoredSampleKeys(), (std::vector<std::int64_t>{351}));

        // Firebird does not take a generator back with a rollback, so the same list now gets 551
        // to 1000 and no longer meets 351. With the old sample that makes 451 rows.
        FAlt.SaveDeviceInputDataDetails(samples);
        EXPECT_EQ(StoredSampleKeys().size(), 451u);

        TDeviceInputSummarys stored;
        AddSummary(stored, 1, Start, 57);
        FAlt.SaveDeviceInputSummaries(stored);
        TDeviceInputSummarys summaries;
        for (int i = 0; i < 260; ++i)
            AddSummary(summaries, 2, Start + i * OneSecond, i == 230 ? 57 : 0);
        // Key 57 is already stored. It must be the only summary afterwards, so none of the 260 new
        // ones may stay.
        EXPECT_THAT(ErrorOf([&] { FAlt.SaveDeviceInputSummaries(summaries); }), HasSubstr("PRIMARY or UNIQUE KEY"));
        EXPECT_EQ(Integers("SELECT PKEY FROM C_11"), (std::vector<std::int64_t>{57}));
    }

    // The order of the members matters: the database is built first and destroyed last, and
    // FServices comes before FAlt, which is constructed from it.
    TStoredClassesDatabase FDatabase{Kind, PersistedClasses(), [] {
                                         RegisterFrameworkClasses();
                                         RegisterModelClasses();
                                     }};
    TVeltoServerOODB FOODB;
    const TServerServices FServices{ServerParameters()};
    TAltOODB FAlt{FServices};
};

using AltOODB = DirectSql<TScratchDatabase::TKind::Embedded>;
using AltOODBOnServer = DirectSql<TScratchDatabase::TKind::Server>;

} // namespace

// Saving 3 samples when the generator stands at 100 leaves it at 103 and
// stores them under 101 to 103, whatever keys they had.
TEST_F(AltOODB, OneGeneratorCallReservesTheKeysOfASave)
{
    SetGenerator("GEN_C_9", 100);
    TDeviceInputDataDetails samples;
    AddSamples(samples, 3, 12);
    // A key set by the caller does not count for samples: this one is stored under 101, unlike a
    // summary, whose positive key is kept.
    samples.GetItem(0)->SetDeviceInputDataDetailID(5);
    FAlt.SaveDeviceInputDataDetails(samples);
    EXPECT_EQ(FAlt.GenerateKey64("GEN_C_9", 0), 103);
    EXPECT_EQ(StoredSampleKeys(), (std::vector<std::int64_t>{101, 102, 103}));
    EXPECT_EQ(samples.GetItem(0)->GetDeviceInputDataDetailID(), 5) << "the records keep their keys";
    EXPECT_EQ(samples.GetItem(1)->GetDeviceInputDataDetailID(), 0);

    // The result is the last key of the block: from 103, two keys are 104 and 105.
    EXPECT_EQ(FAlt.GenerateKey("GEN_C_9", 2), 105);
    // A generator's name cannot be bound like a value, so a text that carries on with further SQL
    // is refused before any key is drawn.
    EXPECT_EQ(ErrorOf([&] { FAlt.GenerateKey("GEN_C_9, 1) FROM RDB$DATABASE --", 1); }),
              "EDatabaseError: Invalid generator name");

    // A 32-bit key block ends at the largest 32-bit key.
    SetGenerator("GEN_C_11", 2147483646);
    EXPECT_EQ(FAlt.GenerateKey("GEN_C_11", 1), 2147483647);
    // The next value would be 2147483648. It is reported as an error and not cut down to a
    // negative key.
    EXPECT_EQ(ErrorOf([&] { FAlt.GenerateKey("GEN_C_11", 1); }),
              "EDatabaseError: The generator GEN_C_11 has passed the range of 32-bit keys");
}

// The item layer takes a sample key of 0 for a new record, so a block never
// hands out a key whose lower half is 0: it skips it and takes one more.
TEST_F(AltOODB, SampleKeysSkipALowerHalfOfZero)
{
    // One request: where the generator stands, how many keys are asked for, which are handed out
    // and where the generator stands afterwards.
    struct TCase {
        std::int64_t Generator;
        int Count;
        std::vector<std::int64_t> Keys;
        std::int64_t GeneratorAfter;
    };
    // The second, third and fifth blocks would end exactly on a multiple of 2^32 and so reach one
    // further. The first stops just short of it. The fourth starts with the generator already on
    // the multiple, so its first key is one above and nothing is skipped.
    const TCase cases[] = {
        {TwoTo32 - 4, 3, {TwoTo32 - 3, TwoTo32 - 2, TwoTo32 - 1}, TwoTo32 - 1},
        {TwoTo32 - 3, 3, {TwoTo32 - 2, TwoTo32 - 1, TwoTo32 + 1}, TwoTo32 + 1},
        {TwoTo32 - 1, 1, {TwoTo32 + 1}, TwoTo32 + 1},
        {TwoTo32, 2, {TwoTo32 + 1, TwoTo32 + 2}, TwoTo32 + 2},
        {5 * TwoTo32 - 2, 2, {5 * TwoTo32 - 1, 5 * TwoTo32 + 1}, 5 * TwoTo32 + 1},
    };
    for (const TCase &c : cases) {
        SetGenerator("GEN_C_9", c.Generator);
        EXPECT_EQ(FAlt.GenerateSampleKeys(c.Count), c.Keys) << c.Generator;
        // In each case the generator ends on the last key handed out, the extra one included.
        EXPECT_EQ(FAlt.GenerateKey64("GEN_C_9", 0), c.GeneratorAfter) << c.Generator;
    }
}

TEST_F(AltOODB, KeysAboveTwoTo32RoundTripThroughBothRoads)
{
    ExpectKeysAboveTwoTo32RoundTrip();
}

// Saving summaries with keys 0, 57 and 0 reserves two keys and keeps 57;
// every field is stored.
TEST_F(AltOODB, SummariesKeepTheirPositiveKeys)
{
    SetGenerator("GEN_C_11", 10);
    TDeviceInputSummarys summaries;
    for (const auto &[input, key] : {std::pair{1, 0}, {2, 57}, {3, 0}})
        AddSummary(summaries, input, Start + input * OneSecond, key);
    FAlt.SaveDeviceInputSummaries(summaries);
    // Two records without a key move the generator from 10 to 12; the given 57 does not touch it.
    EXPECT_EQ(FAlt.GenerateKey("GEN_C_11", 0), 12);
    EXPECT_EQ(summaries.GetItem(0)->GetDeviceInputSummaryID(), 0) << "the records keep their keys";

    // In list order: generated keys go to the records without one, and 57 keeps its place between
    // them.
    const int expectedKeys[] = {11, 57, 12};
    InTransaction([&](TVeltoServerOODB &oodb) {
        for (int i = 0; i < 3; ++i) {
            const std::unique_ptr<TDeviceInputSummary> stored = oodb.GetDeviceInputSummaryByID(expectedKeys[i]);
            // The originals still have the key 0 where the stored records have 11 and 12, so this
            // comparison must leave the key out.
            ExpectSameFields(*summaries.GetItem(i), *stored, false);
        }
    });

    TIntegerList keys;
    // The 99 shows that GenerateKeys replaces what the list held. The generator stood at 12, so
    // the two missing keys are 13 and 14.
    keys.Add(99);
    FAlt.GenerateKeys("GEN_C_11", summaries, keys);
    EXPECT_EQ(keys.GetCommaDelimited(), "13,57,14");
}

// Summaries of a period include its start and leave out its end; an empty
// input list means every input. Their times include both ends and come
// once each.
TEST_F(AltOODB, SummariesAndTheirTimesInAPeriod)
{
    // An hour as a fraction of a day. Each of the three inputs gets four summaries: one a
    // millisecond too early, two within the period and one exactly on its end.
    const TDateTime hour = Start + 1.0 / 24;
    TDeviceInputSummarys summaries;
    for (int input : {1, 2, 3})
        for (TDateTime time : {Start - OneMillisecond, Start, hour, End})
            AddSummary(summaries, input, time);
    FAlt.SaveDeviceInputSummaries(summaries);

    TDeviceInputSummarys all;
    FAlt.GetDeviceInputsDataSummaries(TIntegerList(), all, Start, End);
    // A multiset, so a summary returned twice is not hidden. The times are compared as exact
    // doubles and must come through the database unchanged.
    std::multiset<std::pair<int, double>> found;
    for (const TDeviceInputSummary *summary : all.Records()) {
        found.emplace(summary->GetDeviceInputID(), summary->GetInputTime().Value);
        // The same record as the item layer's.
        InTransaction([&](TVeltoServerOODB &oodb) {
            ExpectSameFields(*oodb.GetDeviceInputSummaryByID(summary->GetDeviceInputSummaryID()), *summary);
        });
        EXPECT_EQ(summary->State(), isPersistent);
    }
    EXPECT_EQ(found, (std::multiset<std::pair<int, double>>{{1, Start.Value}, {1, hour.Value}, {2, Start.Value},
                                                            {2, hour.Value}, {3, Start.Value}, {3, hour.Value}}));

    TDeviceInputSummarys some;
    FAlt.GetDeviceInputsDataSummaries(KeyList({1, 3}), some, Start, End);
    std::set<int> inputs;
    for (const TDeviceInputSummary *summary : some.Records())
        inputs.insert(summary->GetDeviceInputID());
    // Two inputs with two summaries each inside the period.
    EXPECT_EQ(some.Count(), 4);
    EXPECT_EQ(inputs, (std::set<int>{1, 3}));

    // The entry put in first shows that GetSummaryTimestamps appends to the vector without
    // clearing it. Nine summaries lie between the two ends, three to each time, and give three
    // texts.
    std::vector<std::string> times{"kept"};
    FAlt.GetSummaryTimestamps(TIntegerList(), times, Start, End);
    EXPECT_EQ(times, (std::vector<std::string>{"kept", KroFloatToStr(Start.Value), KroFloatToStr(hour.Value),
                                               KroFloatToStr(End.Value)}));
    times.clear();
    // Input 4 has no summaries. A list that matches nothing gives nothing, unlike an empty list.
    FAlt.GetSummaryTimestamps(KeyList({4}), times, Start, End);
    EXPECT_TRUE(times.empty());
}

// Headers of one mode started in the period, with every column; the mode is
// bound, so any text is safe.
TEST_F(AltOODB, HeadersOfAModeInAPeriod)
{
    struct TStored {
        int Input;
        const char *Mode;
        TDateTime StartDate;
    };
    // The expectations below name these rows by position, from 0. Row 2 starts exactly at the end
    // of the period and is therefore outside it; row 3 differs in its mode.
    const TStored stored[] = {
        {4, "D", Start}, {5, "D", Start + 0.5}, {4, "D", End}, {4, "C", Start}, {5, "'", Start},
    };
    std::vector<std::unique_ptr<TDeviceInputDataHeader>> headers;
    {
        // The block releases the item access before the direct reads begin.
        TKroItemAccessLock access;
        for (const TStored &s : stored) {
            headers.push_back(TDeviceInputDataHeader::Create());
            // The size after push_back is the seed, 1 to 5, so no two headers share one. The
            // setters follow because filling would overwrite their values.
            FillWithSampleValues(*headers.back(), static_cast<int>(headers.size()));
            headers.back()->SetDeviceInputID(s.Input);
            headers.back()->SetMode(s.Mode);
            headers.back()->SetStartDate(s.StartDate);
            headers.back()->EndUpdate();
            access->PutInstance(*headers.back());
        }
    }
    // Gives the positions of the headers found, sorted, since the order of the read is not part of
    // the test. On the way each header is compared with the one stored under its key.
    auto read = [&](const TIntegerList &inputs, const std::string &mode) {
        TDeviceInputDataHeaders found;
        FAlt.GetDeviceInputsDataHeaders(inputs, mode, found, Start, End);
        std::vector<int> positions;
        for (const TDeviceInputDataHeader *header : found.Records()) {
            const auto at = std::ranges::find_if(headers, [&](const auto &h) {
                return h->GetPrimaryKey() == header->GetPrimaryKey();
            });
            EXPECT_NE(at, headers.end());
            // An ASSERT cannot be used in a lambda that returns a value, so the loop skips an
            // unknown header itself before it would dereference end().
            if (at == headers.end())
                continue;
            ExpectSameFields(**at, *header);
            positions.push_back(static_cast<int>(at - headers.begin()));
        }
        std::ranges::sort(positions);
        return positions;
    };
    EXPECT_EQ(read(TIntegerList(), "D"), (std::vector<int>{0, 1}));
    EXPECT_EQ(read(KeyList({5}), "D"), (std::vector<int>{1}));
    // Pasted into the statement, a single quote would end the text literal early; as a bound value
    // it finds row 4.
    EXPECT_EQ(read(TIntegerList(), "'"), (std::vector<int>{4}));
}

TEST_F(AltOODB, AFailingBatchLeavesNoRow)
{
    ExpectFailingBatchLeavesNoRow();
}

// Firebird takes at most 1,500 values in one IN list: longer key lists are
// read in chunks, whose results are merged.
TEST_F(AltOODB, ReadsTakeMoreThan1500Keys)
{
    // One key more than a single IN list can take.
    const TIntegerList keys = KeyRange(1, 1501);
    const std::set<int> spread{1, 1000, 1001, 1501}; // both sides of the chunk border

    TDeviceInputDataDetails samples;
    for (int header : spread)
        AddSamples(samples, 2, header);
    FAlt.SaveDeviceInputDataDetails(samples);
    TDeviceInputDataDetails details;
    FAlt.GetDeviceDataDetailsForHeaderIds(keys, details);
    std::multiset<int> headersOfDetails;
    for (const TDeviceInputDataDetail *sample : details.Records())
        headersOfDetails.insert(sample->GetDeviceInputDataHeaderID());
    // Exactly two samples for each header: a key dropped at a border or read in two chunks would
    // change the counts.
    EXPECT_EQ(headersOfDetails, (std::multiset<int>{1, 1, 1000, 1000, 1001, 1001, 1501, 1501}));

    TDeviceInputSummarys summaries;
    for (int input : spread)
        for (TDateTime time : {Start, Start + OneSecond})
            AddSummary(summaries, input, time);
    FAlt.SaveDeviceInputSummaries(summaries);
    TDeviceInputSummarys found;
    FAlt.GetDeviceInputsDataSummaries(keys, found, Start, End);
    // Four inputs with two summaries each.
    EXPECT_EQ(found.Count(), 8);
    std::vector<std::string> times;
    FAlt.GetSummaryTimestamps(keys, times, Start, End);
    // All four inputs share the same two times, so different chunks return equal ones. Merging has
    // to drop the repeats and keep the order, or there would be more than two entries.
    EXPECT_EQ(times, (std::vector<std::string>{KroFloatToStr(Start.Value), KroFloatToStr((Start + OneSecond).Value)}));

    {
        TKroItemAccessLock access;
        for (int input : spread) {
            auto header = TDeviceInputDataHeader::Create();
            header->SetDeviceInputID(input);
            header->SetMode("C");
            header->SetStartDate(Start);
            header->EndUpdate();
            access->PutInstance(*header);
        }
    }
    TDeviceInputDataHeaders headers;
    FAlt.GetDeviceInputsDataHeaders(keys, "C", headers, Start, End);
    // One header for each of the four inputs.
    EXPECT_EQ(headers.Count(), 4);
}

TEST_F(AltOODBOnServer, KeysAboveTwoTo32RoundTripThroughBothRoads)
{
    ExpectKeysAboveTwoTo32RoundTrip();
}

TEST_F(AltOODBOnServer, AFailingBatchLeavesNoRow)
{
    ExpectFailingBatchLeavesNoRow();
}

// A refused login is logged without the password.
TEST_F(AltOODBOnServer, ThePasswordNeverReachesTheLog)
{
    const std::string password = "Wr0ng-Pa55word";
    // Replaces the login the fixture's constructor set. FAlt has not connected yet in this test,
    // so GetConnection below is its first attempt and uses this one.
    FServices.Database().Init(Path(), Params().User, password);
    TLogCapture log;
    // A refused login gives a null connection and no exception, so callers have to check the
    // result.
    EXPECT_EQ(FAlt.GetConnection(), nullptr);
    // The failure must leave exactly one line. Without it the next check would pass on an empty
    // log and prove nothing.
    EXPECT_EQ(log.Containing("Failed to create AltOODB DataModule:").size(), 1u);
    EXPECT_TRUE(log.Containing(password).empty());
}
