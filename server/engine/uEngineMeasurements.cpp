// Engine operations on stored measurement data: the data headers of
// downloaded recordings with their samples, and the periodic summaries.
// Samples and summaries take the direct-SQL path when it is set up.
//
// Engine operations on the dashboard's reading status: the job manager's
// status readings and the stored daily and permanent reading-status logs.

#include "server/engine/uEngineMeasurements.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/rules/uItemUtils.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace server {

namespace {

// The largest date-time: the window of a recording without a span of its own.
constexpr double LastDateTime = 2958465.99999;

// Whole minutes between two date-times, counted in milliseconds so that a
// span of exactly n minutes is not read as n - 1.
long long WholeMinutesBetween(TDateTime from, TDateTime to)
{
    // The order of the two times does not matter, since the difference is taken without its sign.
    // Ten minutes is 10/1440 of a day, which a double cannot hold exactly; rounding to 600000 ms
    // first makes the integer division give 10. The division then cuts off part minutes, so 59999
    // ms counts as 0.
    return std::llround(std::fabs(to - from) * MSecsPerDay) / 60000;
}

// The forms of an operation that logs its failure: the message, ". " and
// the operation's text, at error level.
void LogFailure(const std::exception &e, const char *text)
{
    // Logging does not end the failure: the handler that calls this decides whether to raise
    // again. The single-summary form of GetSummaryData is the one that does not.
    KroLog(std::string(e.what()) + ". " + text, kltError);
}

} // namespace

// ---- data headers and samples ----

void TEngineMeasurements::SaveDeviceInputDataHeader(TDeviceInputDataHeader &header)
{
    // Raised, not only logged: the samples of a download must not be stored
    // under a header that was not.
    try {
        // The transaction object is local to the try block, so it is already destroyed when the
        // handler logs and raises again.
        TOODBTransaction transaction(FOODB);
        FOODB.SaveDeviceInputDataHeader(header);
    } catch (const std::exception &e) {
        LogFailure(e, "Exception in method SaveDeviceInputDataHeader");
        throw;
    }
}

void TEngineMeasurements::SaveDeviceInputDataDetails(TDeviceInputDataDetails &details)
{
    // On the direct-SQL road the method returns before a FOODB transaction is opened; the
    // transaction below belongs to the other road alone.
    if (FAltOODB.GetEnabled()) {
        FAltOODB.SaveDeviceInputDataDetails(details);
        return;
    }
    TOODBTransaction transaction(FOODB);
    FOODB.SaveDeviceInputDataDetails(details);
}

void TEngineMeasurements::DeleteChgDchgData(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details)
{
    try {
        // One transaction spans both deletions, so headers and samples are removed as one step.
        // The two lists are deleted as given: nothing here checks that the samples belong to the
        // headers.
        TOODBTransaction transaction(FOODB);
        FOODB.DeleteDeviceInputDataHeaders(headers);
        FOODB.DeleteDeviceInputDataDetails(details);
    } catch (const std::exception &e) {
        LogFailure(e, "Exception in method DeleteChgDchgData");
        throw;
    }
}

void TEngineMeasurements::GetDeviceInputHeaderIDs(int deviceInputId, TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetDeviceInputHeaderIDs(deviceInputId, keys);
}

void TEngineMeasurements::GetDeviceInputHeaderIDsByDateRange(int deviceInputId, TIntegerList &keys, TDateTime from,
                                                            TDateTime to)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetDeviceInputHeaderIDsByDateRange(deviceInputId, keys, from, to);
}

void TEngineMeasurements::GetDeviceInputHeaderIDsByDate(int deviceInputId, TIntegerList &keys, TDateTime from,
                                                       TDateTime to)
{
    // The store takes the key list first in this call, but the device input first in the
    // date-range call above.
    TOODBTransaction transaction(FOODB);
    FOODB.GetDeviceInputHeaderIDsByDate(keys, deviceInputId, from, to);
}

void TEngineMeasurements::GetDeviceInputHeadersByID(const TIntegerList &keys, TDeviceInputDataHeaders &headers)
{
    // One transaction covers the whole loop instead of one for each key. An empty key list reads
    // nothing, and a key listed twice is looked up twice.
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB.GetDeviceInputHeaderByID(keys.Get(i), headers);
}

void TEngineMeasurements::GetDeviceInputDetailsByID(const TIntegerList &keys, TDeviceInputDataDetails &details)
{
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB.GetDeviceInputDetailByID(keys.Get(i), details);
}

void TEngineMeasurements::GetDeviceInputSummariesByID(const TIntegerList &keys, TDeviceInputSummarys &summaries)
{
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB.GetDeviceInputSummaryByID(keys.Get(i), summaries);
}

void TEngineMeasurements::GetDeviceInputDetailIDs(int headerId, TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetDeviceInputDetailIDs(headerId, keys);
}

// Samples saved in bulk may share their lower key half: both roads read
// each sample from its own row.
void TEngineMeasurements::GetDeviceInputDetailsByHeader(int headerId, TDeviceInputDataDetails &details)
{
    if (FAltOODB.GetEnabled()) {
        FAltOODB.GetDeviceInputsDetailsByHeader(headerId, details);
        return;
    }
    // GetPossibleDischargeDurations calls this method while its own transaction is open, so on
    // this road the transaction here is nested inside the caller's.
    TOODBTransaction transaction(FOODB);
    FOODB.GetDeviceInputsDetailsByHeader(headerId, details);
}

void TEngineMeasurements::GetDeviceInputDataDetailsForHeaders(const TIntegerList &headerIds,
                                                             TDeviceInputDataDetails &details)
{
    // There is no second road for this read. It raises before touching the list, so a caller can
    // tell a server without direct SQL from headers without samples.
    if (!FAltOODB.GetEnabled())
        throw Exception("Not Supported");
    FAltOODB.GetDeviceDataDetailsForHeaderIds(headerIds, details);
}

void TEngineMeasurements::GetDeviceInputsDataHeaders(const TIntegerList &deviceInputIds, const std::string &mode,
                                                    TDateTime from, TDateTime to, TDeviceInputDataHeaders &headers)
{
    // Without the direct-SQL path the list is left as passed and nothing is raised, unlike
    // GetDeviceInputDataDetailsForHeaders. An unchanged list therefore does not tell whether no
    // header matched or the path is not set up.
    if (FAltOODB.GetEnabled())
        FAltOODB.GetDeviceInputsDataHeaders(deviceInputIds, mode, headers, from, to);
}

void TEngineMeasurements::GetDeviceInputHeadersByFilter(int deviceInputId, const std::string &mode, TDateTime from,
                                                       TDateTime to, int minimumMinutes, int maximumMinutes,
                                                       TDeviceInputDataHeaders &headers)
{
    // The caller's list may already hold headers. The count taken here marks where the new ones
    // begin, so the length filter below never removes an entry the caller brought along.
    const int before = headers.Count();
    {
        // The inner block ends the transaction before the filtering, which works in memory only.
        TOODBTransaction transaction(FOODB);
        FOODB.GetDeviceInputHeadersByFilter(deviceInputId, mode, from, to, headers);
    }
    // A 0 in either bound switches off the whole length filter, not just that bound: 0 and 60
    // returns recordings of every length. GetPossibleDischargeDurations passes 0 and 0 for this
    // reason.
    if (minimumMinutes == 0 || maximumMinutes == 0)
        return;
    // Runs from the back, so that deleting an entry does not shift those still to be checked.
    for (int i = headers.Count() - 1; i >= before; --i) {
        const auto *discharge = dynamic_cast<const TDischargeSummaryHeader *>(headers.GetItem(i));
        // Only a discharge summary header carries a start and an end. The -1 merely fills the
        // variable for the others; the test below drops them by their type, so even a negative
        // minimum does not let them in.
        const long long minutes =
            discharge ? WholeMinutesBetween(discharge->GetStartTime(), discharge->GetEndTime()) : -1;
        // The lower bound is included and the upper one is not. With 10 and 20, a recording of 10
        // minutes stays, one of 19 minutes 59 seconds counts as 19 and stays, and one of 20 goes,
        // so adjoining ranges never share a recording.
        if (!discharge || minutes < minimumMinutes || minutes >= maximumMinutes)
            headers.Delete(i);
    }
}

bool TEngineMeasurements::GetDeviceInputHeaderbyDate(int deviceInputId, const std::string &mode, TDateTime time,
                                                    TDeviceInputDataHeader &header, int seconds)
{
    TOODBTransaction transaction(FOODB);
    TIntegerList keys;
    // The window reaches the given seconds to both sides: 2 seconds around 12:00:00 asks for
    // 11:59:58 to 12:00:02.
    FOODB.GetDeviceInputHeaderIDsByDateRange(deviceInputId, keys, time - seconds * OneSecond,
                                              time + seconds * OneSecond);
    for (int i = 0; i < keys.Count(); ++i) {
        const std::unique_ptr<TDeviceInputDataHeader> found = FOODB.GetDeviceInputHeaderByID(keys.Get(i));
        // The range query does not know the mode, so each header is loaded and compared here. The
        // first match in key-list order wins, which need not be the one nearest to the time.
        if (found->GetMode() == mode) {
            // The loaded header is destroyed when this pass ends, so its contents are copied into
            // the caller's. When nothing matches, the caller's header stays untouched.
            header.Assign(*found);
            return true;
        }
    }
    return false;
}

void TEngineMeasurements::GetDeviceInputHeadersbyDate(const TIntegerList &deviceInputIds, const std::string &mode,
                                                     TDateTime time, TDeviceInputDataHeaders &headers, int seconds)
{
    // No inputs means no headers here. GetSummaryDatas treats an empty list differently and still
    // queries.
    if (deviceInputIds.Count() == 0)
        return;
    // Matches go into a list of their own first, so choosing one header for each input cannot
    // disturb what the caller's list already holds.
    TDeviceInputDataHeaders found;
    {
        TOODBTransaction transaction(FOODB);
        FOODB.GetDeviceInputHeadersByFilter(deviceInputIds, mode, time - seconds * OneSecond,
                                             time + seconds * OneSecond, found);
    }
    // The map holds plain pointers to headers that the found list still owns; it decides which
    // header of each input survives.
    std::unordered_map<int, TDeviceInputDataHeader *> first;
    for (int i = 0; i < found.Count(); ++i) {
        TDeviceInputDataHeader *header = found.GetItem(i);
        // This is a reference to the map's own slot, so assigning to it updates the map; a new
        // input starts with a null slot. The lowest primary key wins, not the nearest time: of
        // headers 812 and 640 of one input, 640 is kept.
        TDeviceInputDataHeader *&kept = first[header->GetDeviceInputID()];
        if (!kept || header->GetPrimaryKey() < kept->GetPrimaryKey())
            kept = header;
    }
    // Taken from the back, where taking one moves none; added in stored order.
    std::vector<std::unique_ptr<TItem>> kept;
    while (!found.IsEmpty()) {
        TDeviceInputDataHeader *header = found.GetItem(found.Count() - 1);
        // Extracting hands over ownership. A header that is not its input's choice is destroyed at
        // the end of this pass, while a chosen one moves on to the kept list, so the pointers in
        // the map stay valid for the comparisons to come.
        std::unique_ptr<TItem> taken = found.Extract(header);
        if (first.at(header->GetDeviceInputID()) == header)
            kept.push_back(std::move(taken));
    }
    for (auto item = kept.rbegin(); item != kept.rend(); ++item)
        headers.InsertItem(std::move(*item));
}

// The mode comes from controller data: every value is bound.
bool TEngineMeasurements::HeaderExists(int deviceInputId, int downloadId1, int downloadId2, const std::string &mode)
{
    const TItemClass headerClass = &TDeviceInputDataHeader::StaticClass();
    TOODBTransaction transaction(FOODB);
    const auto column = [&](const char *property) { return FOODB.GetFieldName(headerClass, property); };
    // Table and column names cannot be bound as parameters, so they come from the class mapping
    // and only the values travel as parameters. All four must match on the same row.
    const TVariant count = FOODB.ExecuteQuery(
        "SELECT COUNT(PKEY) FROM " + FOODB.GetTableName(headerClass) + " WHERE " + column("DeviceInputID") +
            "=:DEVICEINPUTID AND " + column("DownloadID1") + "=:DOWNLOADID1 AND " + column("DownloadID2") +
            "=:DOWNLOADID2 AND " + column("Mode") + "=:MODE",
        {{"DEVICEINPUTID", deviceInputId}, {"DOWNLOADID1", downloadId1}, {"DOWNLOADID2", downloadId2}, {"MODE", mode}});
    // COUNT yields a row even when nothing matches, so a missing header reads as 0 and not as an
    // empty value.
    return count.AsInteger() > 0;
}

bool TEngineMeasurements::IsChargeORDischargeMemoryInDB(int r3300Id, int stringNumber, TDateTime time,
                                                       const std::string &mode)
{
    const bool logging = FServices.Settings().Log.LogMemories;
    const std::string prefix = "[TVeltoServerEngine][IsChargeORDischargeMemoryInDB][Memories]";
    const std::string tail = mode + " For R3300ID:" + std::to_string(r3300Id) + " For String:" +
                             std::to_string(stringNumber) + " For Date:" + DateTimeToStr(time);
    if (logging)
        KroLog(prefix + "Looking for duplicate memory of type:" + tail, kltDebug);
    TOODBTransaction transaction(FOODB);
    // The search goes through the one device input the store names for this string. The answer 0
    // means there is none, and then no recording can be a duplicate, so the header query is
    // skipped.
    const int stringVoltage = FOODB.GetMBStringDeviceInputID(r3300Id, stringNumber);
    if (stringVoltage == 0)
        return false;
    TIntegerList keys;
    // One second to each side lets a recording at 10:00:00 match a header stored at 09:59:59 or
    // 10:00:01. The number logged next counts the headers in this window before their mode is
    // compared.
    FOODB.GetDeviceInputHeaderIDsByDateRange(stringVoltage, keys, time - OneSecond, time + OneSecond);
    if (logging)
        KroLog(prefix + "There are:" + std::to_string(keys.Count()) + " DeviceInputs For type:" + tail, kltDebug);
    // Dereferencing the loaded header relies on its key having just been read in the same
    // transaction. The first header of exactly this mode settles the answer.
    for (int i = 0; i < keys.Count(); ++i)
        if (FOODB.GetDeviceInputHeaderByID(keys.Get(i))->GetMode() == mode) {
            if (logging)
                KroLog(prefix + "Found Duplicate For type:" + tail, kltDebug);
            return true;
        }
    return false;
}

// Finds the recordings of the mode within one second from the given time on the chosen strings,
// keeps the one whose samples run latest, and hands over its samples with each time replaced by
// the duration since the first sample.
void TEngineMeasurements::GetPossibleDischargeDurations(int r3300Id, const TIntegerList &stringNumbers,
                                                       TDateTime time, const std::string &mode,
                                                       TDeviceInputDataDetails &details)
{
    TDeviceInputs inputs;
    FServices.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, -2, {StringVoltageType}, inputs);
    TOODBTransaction transaction(FOODB);
    std::unique_ptr<TDeviceInputDataDetails> best;
    // Starting at zero with a strict comparison below means that, of two recordings ending at the
    // same time, the one found first is kept.
    TDateTime bestLast(0);
    for (const TDeviceInput *input : inputs.Records()) {
        // The inputs were fetched for the controller without these string numbers, so the choice
        // of strings is made here. An empty list of strings selects nothing.
        if (stringNumbers.IndexOf(input->GetMBStringNum()) < 0)
            continue;
        TDeviceInputDataHeaders headers;
        // The two zeros switch off the length filter, so plain headers come back along with
        // discharge ones. The call opens its own transaction inside the one held here.
        GetDeviceInputHeadersByFilter(input->GetDeviceInputID(), mode, time, time + OneSecond, 0, 0, headers);
        for (const TDeviceInputDataHeader *header : headers.Records()) {
            TDateTime first(0);
            TDateTime last(LastDateTime);
            if (const auto *discharge = dynamic_cast<const TDischargeSummaryHeader *>(header)) {
                first = discharge->GetStartTime();
                last = discharge->GetEndTime();
            }
            auto samples = std::make_unique<TDeviceInputDataDetails>();
            GetDeviceInputDetailsByHeader(header->GetDeviceInputDataHeaderID(), *samples);
            // Samples outside the header's span are removed before the latest is looked for;
            // otherwise one stray late sample could make its recording win. Both ends of the span
            // count as inside.
            for (int i = samples->Count() - 1; i >= 0; --i) {
                const TDateTime recorded = samples->GetItem(i)->GetRecordedTime();
                if (recorded < first || recorded > last)
                    samples->Delete(i);
            }
            // This is null when no sample is left within the span; such a recording cannot be
            // chosen.
            const TItem *latest = MaxItem(*samples, "RecordedTime", 0, 0);
            if (!latest)
                continue;
            const TDateTime recorded = static_cast<const TDeviceInputDataDetail *>(latest)->GetRecordedTime();
            if (recorded > bestLast) {
                bestLast = recorded;
                // The whole list moves over by its pointer, with no sample copied, and the earlier
                // choice is destroyed.
                best = std::move(samples);
            }
        }
    }
    // Without a chosen recording the caller's list is left as it was.
    if (!best)
        return;
    const TItem *earliest = MinItem(*best, "RecordedTime", 0, 0);
    // The origin is copied out as a value before the loop below rewrites the times, among them
    // that of the earliest sample itself.
    const TDateTime origin =
        earliest ? static_cast<const TDeviceInputDataDetail *>(earliest)->GetRecordedTime() : TDateTime(0);
    best->SetSortFields("RecordedTime");
    // Latest first, so the durations come out falling. Samples at 10:00:05, 10:00:35 and 10:01:05
    // are handed over as 60, 30 and 0 seconds.
    best->SetSortAscending(false);
    best->Sort();
    details.BeginUpdate();
    while (!best->IsEmpty()) {
        std::unique_ptr<TItem> sample = best->Extract(best->GetItem(0));
        auto &detail = static_cast<TDeviceInputDataDetail &>(*sample);
        // The result is a span of days held in a date-time, not a moment. It changes the sample in
        // memory only; nothing is saved.
        detail.SetRecordedTime(TDateTime(detail.GetRecordedTime() - origin));
        details.InsertItem(std::move(sample));
    }
    details.EndUpdate();
}

// The samples are read from their rows with both key halves and saved back
// by both, so a sample never stands in for another that shares its lower
// half. The new header is saved before the samples point at it, so that a
// new one's key is known.
void TEngineMeasurements::ReplaceDischargeHeader(TDeviceInputDataHeader &oldHeader,
                                                TDeviceInputDataHeader &newHeader)
{
    try {
        TOODBTransaction transaction(FOODB);
        TDeviceInputDataDetails samples;
        // The samples are found through the old header's key, so they are read before that header
        // is deleted.
        FOODB.GetDeviceInputsDetailsByHeader(oldHeader.GetDeviceInputDataHeaderID(), samples);
        FOODB.DeleteDeviceInputDataHeader(oldHeader);
        FOODB.SaveDeviceInputDataHeader(newHeader);
        // This changes the loaded samples only; the save that follows writes the new header key to
        // their rows. All steps share one transaction, so the samples are not left between two
        // headers.
        for (TDeviceInputDataDetail *sample : samples.Records())
            sample->SetDeviceInputDataHeaderID(newHeader.GetDeviceInputDataHeaderID());
        FOODB.SaveDeviceInputDataDetails(samples);
    } catch (const std::exception &e) {
        LogFailure(e, "Exception in method ReplaceDischargeHeader");
        throw;
    }
}

// ---- summaries ----

void TEngineMeasurements::SaveSummaryData(TDeviceInputSummarys &summaries)
{
    if (FAltOODB.GetEnabled()) {
        FAltOODB.SaveDeviceInputSummaries(summaries);
        return;
    }
    TOODBTransaction transaction(FOODB);
    FOODB.SaveDeviceInputSummaryData(summaries);
}

void TEngineMeasurements::DeleteSummaryData(TDeviceInputSummarys &summaries)
{
    try {
        TOODBTransaction transaction(FOODB);
        FOODB.DeleteDeviceInputSummaries(summaries);
    } catch (const std::exception &e) {
        LogFailure(e, "Exception in method DeleteSummaryData");
        throw;
    }
}

void TEngineMeasurements::GetDeviceInputSummaryIDs(int deviceInputId, TIntegerList &keys, TDateTime from,
                                                  TDateTime to)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetDeviceInputSummaryIDs(deviceInputId, keys, from, to);
}

void TEngineMeasurements::GetSummaryData(int deviceInputId, TDeviceInputSummarys &summaries, TDateTime from,
                                        TDateTime to)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetSummaryData(deviceInputId, summaries, from, to);
}

void TEngineMeasurements::GetSummaryDatas(const TIntegerList &deviceInputIds, TDeviceInputSummarys &summaries,
                                         TDateTime from, TDateTime to)
{
    // From 3 May 14:00 to 4 May 09:00, this road reads from 3 May 00:00 up to, but not including,
    // 5 May 00:00.
    if (FAltOODB.GetEnabled()) {
        // The same whole days: the direct read excludes its end, and stored
        // times are whole milliseconds.
        FAltOODB.GetDeviceInputsDataSummaries(deviceInputIds, summaries, StartOfTheDay(from),
                                               EndOfTheDay(to) + OneMillisecond);
        return;
    }
    TOODBTransaction transaction(FOODB);
    // An empty list does not mean no summaries: one read is made with -2 in place of an input's
    // ID, where the loop below would read nothing.
    if (deviceInputIds.Count() == 0) {
        FOODB.GetSummaryData(-2, summaries, from, to);
        return;
    }
    // An ID listed twice would add its summaries twice. The insertion reports true only the first
    // time, so 7, 9, 7 reads 7 and then 9.
    std::unordered_set<int> done;
    for (int i = 0; i < deviceInputIds.Count(); ++i)
        if (done.insert(deviceInputIds.Get(i)).second)
            FOODB.GetSummaryData(deviceInputIds.Get(i), summaries, from, to);
}

void TEngineMeasurements::GetDeviceInputsDateSpecificSummarys(const TIntegerList &deviceInputIds,
                                                             TDeviceInputSummarys &summaries, TDateTime day)
{
    try {
        TOODBTransaction transaction(FOODB);
        FOODB.GetDeviceInputsDateSpecificSummarys(deviceInputIds, summaries, day);
    } catch (const Exception &e) {
        // The handler takes Exception only; a failure of another type passes through to the caller
        // without this log entry.
        LogFailure(e, "Method GetDeviceInputsDateSpecificSummarys.");
        throw;
    }
}

void TEngineMeasurements::GetSummaryTimestamps(const TIntegerList &deviceInputIds, std::vector<std::string> &times,
                                              TDateTime from, TDateTime to)
{
    // As with GetDeviceInputsDataHeaders, the list stays as passed and nothing is raised when the
    // direct-SQL path is not set up.
    if (FAltOODB.GetEnabled())
        FAltOODB.GetSummaryTimestamps(deviceInputIds, times, from, to);
}

bool TEngineMeasurements::SummaryExists(int id1, int id2, int id3)
{
    const TItemClass summaryClass = &TDeviceInputSummary::StaticClass();
    TOODBTransaction transaction(FOODB);
    const auto column = [&](const char *property) { return FOODB.GetFieldName(summaryClass, property); };
    // The three numbers identify a summary only together: a row that shares just one or two of
    // them does not count.
    const TVariant count = FOODB.ExecuteQuery("SELECT COUNT(PKEY) FROM " + FOODB.GetTableName(summaryClass) +
                                                   " WHERE " + column("ID1") + "=:ID1 AND " + column("ID2") +
                                                   "=:ID2 AND " + column("ID3") + "=:ID3",
                                               {{"ID1", id1}, {"ID2", id2}, {"ID3", id3}});
    return count.AsInteger() > 0;
}

// Reads one summary of the input on the given calendar day, whatever the time of day passed. Of
// several, the one with the lowest key is taken.
void TEngineMeasurements::GetSummaryData(int deviceInputId, TDeviceInputSummary &summary, TDateTime day)
{
    try {
        const TItemClass summaryClass = &TDeviceInputSummary::StaticClass();
        TOODBTransaction transaction(FOODB);
        const std::string inputTime = FOODB.GetFieldName(summaryClass, "InputTime");
        // "PKEY + 0": for a bare MIN(PKEY) the optimiser walks the key's index
        // over the whole table; this way the day's few rows come through the
        // input-and-time index alone.
        const TVariant key = FOODB.ExecuteQuery(
            "SELECT MIN(PKEY + 0) FROM " + FOODB.GetTableName(summaryClass) + " WHERE " +
                FOODB.GetFieldName(summaryClass, "DeviceInputID") + " = :DEVICEINPUTID AND " + inputTime +
                " >= :START AND " + inputTime + " <= :END",
            {{"DEVICEINPUTID", deviceInputId}, {"START", StartOfTheDay(day)}, {"END", EndOfTheDay(day)}});
        // MIN over no rows yields an empty value, unlike COUNT, so a day without summaries has to
        // be caught before the key is used. The caller's summary then stays untouched.
        if (!key.IsEmpty())
            summary.Assign(*FOODB.GetDeviceInputSummaryByID(static_cast<int>(key.AsInteger())));
    } catch (const Exception &e) {
        // Logged but not raised again: after a failed read the caller goes on as it does for a day
        // without summaries, so a return from here does not prove that the day was read.
        LogFailure(e, "Method GetSummaryData.");
    }
}

void TEngineMeasurements::GetReadingStatusWorkQueueIds(TIntegerList &ids)
{
    // The running state comes from the job manager and not from the database, so no transaction is
    // opened here or in the other methods that only ask about running jobs.
    FServices.Jobs().GetReadingStatusWorkQueueIds(ids);
}

void TEngineMeasurements::CheckStatusMemDownloadRunning(int r3300Id, bool &statusRunning, bool &downloadRunning)
{
    TCvJobManager &jobs = FServices.Jobs();
    statusRunning = jobs.StatusReadingRunning(r3300Id);
    // The two flags are never both true. While a status reading runs, the download is not even
    // asked about and is reported as not running.
    downloadRunning = !statusRunning && jobs.MemoryDownloadRunning(r3300Id);
}

bool TEngineMeasurements::ReadingStatusRunning()
{
    return FServices.Jobs().StatusReadingRunning();
}

void TEngineMeasurements::GetReadingStatusDailyLogIds(TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetReadingStatusDailyLogIds(keys);
}

void TEngineMeasurements::GetReadingStatusDailyLogs(TReadingStatusDailyLogs &logs)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetReadingStatusDailyLogs(logs);
}

void TEngineMeasurements::GetReadingStatusDailyLogsById(const TIntegerList &keys, TReadingStatusDailyLogs &logs)
{
    // The logs are looked up in the order of the keys, all in one transaction; an empty key list
    // adds none.
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB.GetReadingStatusDailyLog(keys.Get(i), logs);
}

void TEngineMeasurements::GetReadingStatusPermanentLogsById(const TIntegerList &keys, TReadingStatusPermanentLogs &logs)
{
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB.GetReadingStatusPermanentLogById(keys.Get(i), logs);
}

void TEngineMeasurements::GetReadingStatusDailyLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime from,
                                                                TDateTime to, bool inclusive)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetReadingStatusDailyLogIdsByDateRange(keys, r3300Id, from, to, inclusive);
}

void TEngineMeasurements::GetReadingStatusDailyLogIdsByLatest(TIntegerList &keys, TDateTime &copyTime,
                                                             TDateTime knownCopyTime, TDateTime since)
{
    // After a copy into the permanent log the daily logs start afresh: the
    // caller gets them all, and the copy time to ask with from then on.
    copyTime = FServices.Jobs().GetLastCopyPermanentStatusLog();
    // The times must be exactly equal, so a caller passes back the copy time it was given,
    // unchanged. With 08:00 known and 08:00 current it gets only the IDs since its last question;
    // once a copy at 12:00 has been made, it gets all of them. The -2 stands where a controller's
    // ID would otherwise go.
    if (knownCopyTime == copyTime)
        GetReadingStatusDailyLogIdsByDateRange(keys, -2, since, Now(), false);
    else
        GetReadingStatusDailyLogIds(keys);
}

void TEngineMeasurements::GetReadingStatusPermanentLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime from,
                                                                    TDateTime to)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetReadingStatusPermanentLogIdsByDateRange(keys, r3300Id, from, to);
}

void TEngineMeasurements::GetReadingStatusPermanentLogsByFilter(int r3300Id, const TIntegerList &stringNumbers,
                                                               const TIntegerList &readingTypes, TDateTime from,
                                                               TDateTime to, TReadingStatusPermanentLogs &logs)
{
    // The filter yields only keys, and each log is then loaded by its key. Both steps share one
    // transaction, and the logs are looked up in the order in which the filter returned the keys.
    TOODBTransaction transaction(FOODB);
    TIntegerList keys;
    FOODB.GetReadingStatusPermanentLogIDsByFilter(keys, r3300Id, stringNumbers, readingTypes, from, to);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB.GetReadingStatusPermanentLogById(keys.Get(i), logs);
}

} // namespace server
