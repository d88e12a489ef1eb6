// The direct-SQL path's reads of data headers, samples and summaries.

#include "server/engine/uAltOODB.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroUtils.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"

#include <algorithm>
#include <set>

namespace server {

namespace {

// Runs head + "<keyCondition> IN (:F1, …) " + tail once per chunk of the
// keys, or head + tail once for an empty list when emptyMeansAll (else not
// at all), and hands every row to row(query). The values of head's
// parameters come in params.
template <typename TRow>
void ReadByKeys(TFbTransaction &transaction, const std::string &head, const std::string &keyCondition,
                const TIntegerList &keys, bool emptyMeansAll, const TFbParams &params, const std::string &tail,
                TRow row)
{
    // Handles the keys from "from" up to but not including "to". An empty range leaves the key
    // condition out altogether, which is how run(0, 0) reads everything.
    auto run = [&](int from, int to) {
        std::string sql = head;
        if (to > from) {
            sql += keyCondition + " IN (";
            // Markers count from 1 in each chunk, so the second chunk of 2,500 keys again uses :F1
            // to :F1000 for the keys at 1000 to 1999.
            for (int i = from; i < to; ++i)
                sql += (i == from ? ":F" : ", :F") + std::to_string(i - from + 1);
            sql += ") ";
        }
        TFbStatement query(transaction, sql + tail);
        // Head's values are bound by name, the keys below by position.
        query.SetParams(params);
        // The keys' markers follow head's.
        const int firstKey = query.ParamCount() - (to - from);
        // With START, END and three keys there are five parameters, so firstKey is 5 - 3 = 2 and
        // the keys go to positions 2, 3 and 4. This holds only while tail has no parameters of its
        // own, since one there would shift the count.
        for (int i = from; i < to; ++i)
            query.SetParam(firstKey + i - from, keys.Get(i));
        for (bool more = query.Open(transaction); more; more = query.Next())
            row(query);
        query.Close();
    };
    // The caller decides what no keys means: for samples nothing is read, for device inputs the
    // condition is dropped.
    if (keys.Count() == 0) {
        if (emptyMeansAll)
            run(0, 0);
        return;
    }
    // 2,500 keys run as 0 to 1000, 1000 to 2000 and 2000 to 2500. The chunks are separate
    // statements, so rows come in no overall order, and a key repeated in two chunks delivers its
    // rows twice.
    for (int from = 0; from < keys.Count(); from += TAltOODB::MaxKeysPerStatement)
        run(from, std::min(from + TAltOODB::MaxKeysPerStatement, keys.Count()));
}

int IntegerAt(const TFbStatement &query, int column)
{
    return static_cast<int>(query.Column(column).AsInteger());
}

// The samples' statements name PKEY, C_9_F4, C_9_F1, C_9_F2, C_9_F3.
void AddSample(const TFbStatement &query, TDeviceInputDataDetails &samples)
{
    // The record is created inside the list and filled in place, so the list owns it from the
    // start.
    TDeviceInputDataDetail &sample = *samples.Add();
    sample.SetDeviceInputDataDetailID(IntegerAt(query, 0));
    // Column 1 is C_9_F4, the second half of the key; it is selected ahead of the value, time and
    // header columns, so positions do not follow the field numbers.
    sample.SetPKEY2(IntegerAt(query, 1));
    sample.SetValue(query.Column(2).AsSingle());
    sample.SetRecordedTime(query.Column(3).AsDateTime());
    sample.SetDeviceInputDataHeaderID(IntegerAt(query, 4));
    sample.EndUpdate();
    // The state is forced last, after the setters and EndUpdate, so that the row counts as stored
    // and not as new or changed. The headers and summaries below do the same.
    sample.ForceState(isPersistent);
}

// The trailing space matters, because ReadByKeys appends the key condition directly.
const std::string SampleColumns = "SELECT PKEY, C_9_F4, C_9_F1, C_9_F2, C_9_F3 FROM C_9 ";

// The headers' statements name PKEY and C_10_F1 to C_10_F14, in this order.
std::string HeaderColumns(const std::string &qualifier)
{
    // The qualifier is needed in the joined read, where both C_10 and C_12 have a PKEY and the
    // bare name would be ambiguous; the read of C_10 alone passes an empty one.
    std::string columns = qualifier + "PKEY";
    for (int i = 1; i <= 14; ++i)
        columns += ", " + qualifier + "C_10_F" + std::to_string(i);
    return columns;
}

// Column n holds C_10_Fn and column 0 the key, as HeaderColumns lists them, so a change to either
// function needs the same change in the other.
void AddHeader(const TFbStatement &query, TDeviceInputDataHeaders &headers)
{
    TDeviceInputDataHeader &header = *headers.Add();
    header.SetPrimaryKey(IntegerAt(query, 0));
    header.SetDeviceInputID(IntegerAt(query, 1));
    header.SetStartDate(query.Column(2).AsDateTime());
    header.SetMode(query.Column(3).AsString());
    header.SetHighLimit(query.Column(4).AsSingle());
    header.SetLowLimit(query.Column(5).AsSingle());
    header.SetTestLimit(query.Column(6).AsSingle());
    header.SetLimit1(query.Column(7).AsSingle());
    header.SetLimit2(query.Column(8).AsSingle());
    header.SetDischargeTestID(IntegerAt(query, 9));
    header.SetDeviceDescription(query.Column(10).AsString());
    header.SetDownloadID1(IntegerAt(query, 11));
    header.SetDownloadID2(IntegerAt(query, 12));
    header.SetHighWarning(query.Column(13).AsSingle());
    header.SetLowWarning(query.Column(14).AsSingle());
    header.EndUpdate();
    header.ForceState(isPersistent);
}

} // namespace

void TAltOODB::GetDeviceDataDetailsForHeaderIds(const TIntegerList &headerIds, TDeviceInputDataDetails &samples)
{
    // Returns before a transaction is begun, so an empty list needs no connection.
    if (headerIds.Count() == 0)
        return;
    TFbTransaction transaction = BeginTransaction();
    {
        TListUpdate update(samples);
        // SampleColumns has no condition yet, so the key condition opens with WHERE; the other
        // reads already have one and continue with AND.
        ReadByKeys(transaction, SampleColumns, "WHERE C_9_F3", headerIds, false, {}, "",
                   [&](const TFbStatement &query) { AddSample(query, samples); });
    }
    transaction.Commit();
}

void TAltOODB::GetDeviceInputsDetailsByHeader(int headerId, TDeviceInputDataDetails &samples)
{
    TIntegerList headerIds;
    headerIds.Add(headerId);
    GetDeviceDataDetailsForHeaderIds(headerIds, samples);
}

void TAltOODB::GetDeviceInputsDataSummaries(const TIntegerList &deviceInputIds, TDeviceInputSummarys &summaries,
                                            TDateTime start, TDateTime end)
{
    TFbTransaction transaction = BeginTransaction();
    {
        TListUpdate update(summaries);
        // The end is exclusive, so with consecutive periods a summary exactly at the boundary
        // falls into the later one only.
        ReadByKeys(transaction,
                   "SELECT PKEY, C_11_F1, C_11_F5, C_11_F2, C_11_F3, C_11_F4, C_11_F9, C_11_F6, C_11_F7, C_11_F8 "
                   "FROM C_11 "
                   "WHERE C_11_F1 >= :START AND C_11_F1 < :END ",
                   "AND C_11_F5", deviceInputIds, true, {{"START", start}, {"END", end}}, "",
                   [&](const TFbStatement &query) {
                       // The setters follow the order of the select list, not the field numbers:
                       // C_11_F5 is column 2 and C_11_F9 is column 6, ahead of C_11_F6.
                       TDeviceInputSummary &summary = *summaries.Add();
                       summary.SetDeviceInputSummaryID(IntegerAt(query, 0));
                       summary.SetInputTime(query.Column(1).AsDateTime());
                       summary.SetDeviceInputID(IntegerAt(query, 2));
                       summary.SetMin(query.Column(3).AsSingle());
                       summary.SetMax(query.Column(4).AsSingle());
                       summary.SetAverage(query.Column(5).AsSingle());
                       summary.SetInstantaneous(query.Column(6).AsSingle());
                       summary.SetID1(IntegerAt(query, 7));
                       summary.SetID2(IntegerAt(query, 8));
                       summary.SetID3(IntegerAt(query, 9));
                       summary.EndUpdate();
                       summary.ForceState(isPersistent);
                   });
    }
    transaction.Commit();
}

void TAltOODB::GetDeviceInputsDataHeaders(const TIntegerList &deviceInputIds, const std::string &mode,
                                          TDeviceInputDataHeaders &headers, TDateTime start, TDateTime end)
{
    TFbTransaction transaction = BeginTransaction();
    {
        TListUpdate update(headers);
        // Three parameters precede the keys here, so the first key is bound at position 3.
        ReadByKeys(transaction,
                   "SELECT " + HeaderColumns("") +
                       " FROM C_10 WHERE C_10_F2 >= :START AND C_10_F2 < :END AND C_10_F3 = :MODE ",
                   "AND C_10_F1", deviceInputIds, true, {{"START", start}, {"END", end}, {"MODE", mode}}, "",
                   [&](const TFbStatement &query) { AddHeader(query, headers); });
    }
    transaction.Commit();
}

// Each chunk's statement groups its own rows; the chunks' times are merged.
void TAltOODB::GetSummaryTimestamps(const TIntegerList &deviceInputIds, std::vector<std::string> &times,
                                    TDateTime start, TDateTime end)
{
    // The set both sorts the times and merges a time that occurs in several chunks, which GROUP BY
    // can only do within one statement.
    std::set<double> found;
    TFbTransaction transaction = BeginTransaction();
    ReadByKeys(transaction, "SELECT C_11_F1 FROM C_11 WHERE C_11_F1 >= :START AND C_11_F1 <= :END ", "AND C_11_F5",
               deviceInputIds, true, {{"START", start}, {"END", end}}, "GROUP BY C_11_F1",
               [&](const TFbStatement &query) { found.insert(query.Column(0).AsDateTime().Value); });
    transaction.Commit();
    // The caller's list is touched only after the commit, so a failed read leaves it as it was.
    for (double time : found)
        times.push_back(KroFloatToStr(time));
}

void TAltOODB::GetDeviceInputDataHeaders(int monitorId, int stringNumber, TDateTime start, TDateTime end,
                                         TDeviceInputDataHeaders &headers)
{
    TFbTransaction transaction = BeginTransaction();
    // The right join alone would also give inputs without headers, but their C_10_F2 is NULL and
    // fails the time conditions, so each row that arrives is a real header.
    TFbStatement query(transaction, "SELECT " + HeaderColumns("C_10.") +
                                        " FROM C_10 RIGHT JOIN C_12 ON C_12.PKEY = C_10.C_10_F1"
                                        " WHERE C_12_F1 = :MONITORID AND C_12_F8 = :STRINGNUMBER"
                                        " AND C_10_F2 >= :STARTTIME AND C_10_F2 <= :ENDTIME");
    query.SetParams({{"MONITORID", monitorId}, {"STRINGNUMBER", stringNumber}, {"STARTTIME", start}, {"ENDTIME", end}});
    {
        // The list update covers the whole loop and ends before the query is closed and the
        // transaction committed.
        TListUpdate update(headers);
        for (bool row = query.Open(transaction); row; row = query.Next())
            AddHeader(query, headers);
    }
    query.Close();
    transaction.Commit();
}

} // namespace server
