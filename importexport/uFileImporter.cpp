#include "importexport/uFileImporter.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uNamedLog.h"
#include "model/events/uCvEvent.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <set>

namespace importexport {

namespace {

std::string Time(TDateTime time)
{
    return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", time);
}

std::string Number(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string("?");
}

// The engine answers a duplicate by its candidate's position, or by its
// EventID for alarms, in decimal.
int CandidateOf(const TDuplicate &duplicate)
{
    int value = -1;
    std::from_chars(duplicate.Text.data(), duplicate.Text.data() + duplicate.Text.size(), value);
    return value;
}

// The pairs the engine found, by the candidate's position in the file's list;
// `duplicated` gets those positions.
TImportDuplicates PairsOf(const TDuplicates &found, std::set<int> &duplicated)
{
    TImportDuplicates result;
    for (const TDuplicate &duplicate : found) {
        result.ImportPositions.push_back(CandidateOf(duplicate));
        result.StoredKeys.push_back(duplicate.Key);
        duplicated.insert(CandidateOf(duplicate));
    }
    return result;
}

TIntegerList ListOf(const std::vector<int> &keys)
{
    TIntegerList list;
    for (const int key : keys)
        list.Add(key);
    return list;
}

// Deletes the records at the positions, from the last to the first.
void DeletePositions(TItems &list, std::vector<int> positions)
{
    std::ranges::sort(positions, std::greater<>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (const int position : positions)
        if (position >= 0 && position < list.Count())
            list.Delete(position);
}

} // namespace

TFileImporter::TFileImporter(TVeltoServerEngine &engine, std::string logName)
    : FEngine(engine), FLogName(std::move(logName))
{
}

void TFileImporter::Log(const std::string &line) const
{
    WriteNamedLog(FLogName, line);
}

void TFileImporter::Progress(float x) const
{
    if (FProgress)
        FProgress(x);
}

std::string TFileImporter::DescribeDeviceInput(const TDeviceInput &input)
{
    return "(ID:" + std::to_string(input.GetDeviceInputID()) + " Str:" + std::to_string(input.GetMBStringNum()) +
           " Blk:" + std::to_string(input.GetMBNum()) + " Type:" + input.GetDeviceType() + ")";
}

namespace {

std::string InputLine(int index, const TDeviceInput &input)
{
    return "[" + std::to_string(index) + "]Id:" + std::to_string(input.GetDeviceInputID()) +
           ", Str:" + std::to_string(input.GetMBStringNum()) + ", Blk:" + std::to_string(input.GetMBNum()) +
           ", Type:" + input.GetDeviceType() + ", Name:" + input.GetDeviceName() +
           ", Description:" + input.GetDeviceDescription();
}

void AppendCopy(TDeviceInputs &list, const TDeviceInput &input)
{
    TItem *copy = list.Add(input.ItemClass());
    copy->Assign(input);
    copy->EndUpdate();
}

} // namespace

void TFileImporter::LoadDatabaseDeviceInputs(int siteId)
{
    FDatabaseDeviceInputs.Clear();
    TIntegerList keys;
    FEngine.DeviceInputs().GetDeviceInputIDsForR3300(siteId, keys, true);
    FEngine.DeviceInputs().GetDeviceInputsByID(keys, &FDatabaseDeviceInputs, true);
    Log("Loaded " + std::to_string(FDatabaseDeviceInputs.Count()) + " for monitor:" + std::to_string(siteId));
    for (int i = 0; i < FDatabaseDeviceInputs.Count(); ++i)
        Log(InputLine(i, *FDatabaseDeviceInputs.GetItem(i)));
}

void TFileImporter::AddImportDeviceInputs(const TDeviceInputs &inputs)
{
    Log("Add Import Device Inputs");
    for (const TDeviceInput *input : inputs.Records()) {
        AppendCopy(FImportDeviceInputs, *input);
        Log(InputLine(FImportDeviceInputs.Count() - 1, *input));
    }
}

TDeviceInput *TFileImporter::FindMatchingDatabaseDeviceInput(const TDeviceInput &importInput) const
{
    for (TDeviceInput *input : FDatabaseDeviceInputs.Records())
        if (input->GetMBStringNum() == importInput.GetMBStringNum() && input->GetMBNum() == importInput.GetMBNum() &&
            input->GetDeviceType() == importInput.GetDeviceType())
            return input;
    return nullptr;
}

// ---- duplicates ----

TImportDuplicates TFileImporter::DetectDuplicateEvents(const TDeviceInputDataHeaders &headers)
{
    TDuplicates found;
    FEngine.Jobs().GetDuplicateHeaderIds(headers, found);
    std::set<int> duplicated;
    TImportDuplicates result = PairsOf(found, duplicated);
    for (int i = 0; i < headers.Count(); ++i) {
        const TDeviceInputDataHeader &header = *headers.GetItem(i);
        Log(std::string(duplicated.contains(i) ? "Duplicate" : "New") +
            " header for device input:" + std::to_string(header.GetDeviceInputID()) +
            " start:" + Time(header.GetStartDate()));
    }
    return result;
}

TImportDuplicates TFileImporter::DetectDuplicateSummaries(const TDeviceInputSummarys &summaries)
{
    TDuplicates found;
    FEngine.Jobs().GetDuplicateSummaryIds(summaries, found);
    std::set<int> duplicated;
    TImportDuplicates result = PairsOf(found, duplicated);
    for (int i = 0; i < summaries.Count(); ++i) {
        const TDeviceInputSummary &summary = *summaries.GetItem(i);
        Log(std::string(duplicated.contains(i) ? "Duplicate" : "New") +
            " summary for device input:" + std::to_string(summary.GetDeviceInputID()) +
            " time:" + Time(summary.GetInputTime()));
    }
    return result;
}

TImportDuplicates TFileImporter::DetectDuplicateAlarms(const TCvEvents &alarms)
{
    TDuplicates found;
    FEngine.Jobs().CheckDuplicateAlarmsExist(alarms, found);
    TImportDuplicates result;
    std::set<int> duplicated;
    for (const TDuplicate &duplicate : found) {
        const int eventId = CandidateOf(duplicate);
        for (int i = 0; i < alarms.Count(); ++i)
            if (alarms.GetItem(i)->GetEventID() == eventId && !duplicated.contains(i)) {
                result.ImportPositions.push_back(i);
                result.StoredKeys.push_back(duplicate.Key);
                duplicated.insert(i);
                break;
            }
    }
    for (int i = 0; i < alarms.Count(); ++i) {
        const TCvEvent &alarm = *alarms.GetItem(i);
        Log(std::string(duplicated.contains(i) ? "Duplicate" : "New") +
            " alarm for monitor:" + std::to_string(alarm.GetR3300ID()) + " type:" +
            std::to_string(alarm.GetEventTypeID()) + " time:" + Time(alarm.GetEventTime()));
    }
    return result;
}

void TFileImporter::RemoveEventsFromList(const TImportDuplicates &duplicates, TDeviceInputDataHeaders &headers,
                                         TDeviceInputDataDetails &details)
{
    std::set<int> headerKeys;
    for (const int position : duplicates.ImportPositions)
        if (position >= 0 && position < headers.Count())
            headerKeys.insert(headers.GetItem(position)->GetDeviceInputDataHeaderID());
    for (int i = details.Count() - 1; i >= 0; --i)
        if (headerKeys.contains(details.GetItem(i)->GetDeviceInputDataHeaderID()))
            details.Delete(i);
    DeletePositions(headers, duplicates.ImportPositions);
}

void TFileImporter::RemoveSummariesFromList(const TImportDuplicates &duplicates, TDeviceInputSummarys &summaries)
{
    DeletePositions(summaries, duplicates.ImportPositions);
}

void TFileImporter::RemoveAlarmsFromList(const TImportDuplicates &duplicates, TCvEvents &alarms)
{
    DeletePositions(alarms, duplicates.ImportPositions);
}

void TFileImporter::RemoveEventsFromDatabase(const TImportDuplicates &duplicates)
{
    if (duplicates.StoredKeys.empty())
        return;
    TDeviceInputDataHeaders headers;
    FEngine.Measurements().GetDeviceInputHeadersByID(ListOf(duplicates.StoredKeys), headers);
    // Samples saved in bulk share their lower key half: only both halves
    // name one sample.
    std::vector<std::int64_t> sampleKeys;
    for (const TDeviceInputDataHeader *header : headers.Records()) {
        TDeviceInputDataDetails samples;
        FEngine.Measurements().GetDeviceInputDetailsByHeader(header->GetDeviceInputDataHeaderID(), samples);
        for (const TDeviceInputDataDetail *sample : samples.Records())
            sampleKeys.push_back(JoinSampleKey({sample->GetDeviceInputDataDetailID(), sample->GetPKEY2()}));
    }
    Log("Deleting " + std::to_string(headers.Count()) + " stored TDeviceInputDataHeaders with " +
        std::to_string(sampleKeys.size()) + " TDeviceInputDataDetails");
    FEngine.Jobs().DeleteDeviceInputDataHeaders(headers);
    FEngine.Jobs().DeleteDeviceInputDetailsById(sampleKeys);
}

void TFileImporter::RemoveSummariesFromDatabase(const TImportDuplicates &duplicates)
{
    if (duplicates.StoredKeys.empty())
        return;
    TDeviceInputSummarys summaries;
    FEngine.Measurements().GetDeviceInputSummariesByID(ListOf(duplicates.StoredKeys), summaries);
    Log("Deleting " + std::to_string(summaries.Count()) + " stored TDeviceInputSummarys");
    FEngine.Measurements().DeleteSummaryData(summaries);
}

void TFileImporter::RemoveAlarmsFromDatabase(const TImportDuplicates &duplicates)
{
    if (duplicates.StoredKeys.empty())
        return;
    TCvEvents alarms;
    FEngine.Events().GetEventsByID(ListOf(duplicates.StoredKeys), alarms, true);
    Log("Deleting " + std::to_string(alarms.Count()) + " stored Alarms");
    FEngine.Jobs().DeleteEvents(alarms);
}

// ---- saving ----

void TFileImporter::SaveEvents(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details)
{
    Log("Saving " + std::to_string(headers.Count()) + " TDeviceInputDataHeaders");
    // Copies of the headers saved so far: taken back when the file fails,
    // or a retry would take the file's data for duplicates and drop it.
    TDeviceInputDataHeaders saved;
    try {
        std::map<int, int> newKeys;
        for (TDeviceInputDataHeader *header : headers.Records()) {
            const int oldKey = header->GetDeviceInputDataHeaderID();
            header->SetPrimaryKey(0);
            header->SetDeviceInputDataHeaderID(0);
            FEngine.Measurements().SaveDeviceInputDataHeader(*header);
            TItem *copy = saved.Add(header->ItemClass());
            copy->Assign(*header);
            copy->EndUpdate();
            newKeys[oldKey] = header->GetDeviceInputDataHeaderID();
            Log("Save header:" + header->GetDeviceDescription() + ". Original Key:" + std::to_string(oldKey) +
                ". New  key:" + std::to_string(header->GetDeviceInputDataHeaderID()) +
                " for device input:" + std::to_string(header->GetDeviceInputID()));
        }
        for (int i = details.Count() - 1; i >= 0; --i) {
            TDeviceInputDataDetail &detail = *details.GetItem(i);
            const int headerKey = detail.GetDeviceInputDataHeaderID();
            Log("Update detail:" + Time(detail.GetRecordedTime()) + " with value " + Number(detail.GetValue()) +
                " with header key:" + std::to_string(headerKey));
            const auto found = newKeys.find(headerKey);
            if (found == newKeys.end()) {
                Log("Warning: Removed detail:" + std::to_string(headerKey) + " that did not have a header");
                details.Delete(i);
                continue;
            }
            detail.SetDeviceInputDataHeaderID(found->second);
            detail.SetPrimaryKey(0);
            detail.SetPKEY2(0);
        }
        Log("Saving " + std::to_string(details.Count()) + " TDeviceInputDataDetails");
        if (!details.IsEmpty())
            FEngine.Measurements().SaveDeviceInputDataDetails(details);
        Log("Saved " + std::to_string(details.Count()) + " TDeviceInputDataDetails");
    } catch (const std::exception &e) {
        if (!saved.IsEmpty()) {
            Log("Deleting the " + std::to_string(saved.Count()) + " TDeviceInputDataHeaders saved for this file");
            try {
                FEngine.Jobs().DeleteDeviceInputDataHeaders(saved);
            } catch (const std::exception &again) {
                Log(std::string("Exception deleting the saved TDeviceInputDataHeaders:") + again.what());
            }
        }
        throw;
    }
}

void TFileImporter::SaveSummaries(TDeviceInputSummarys &summaries)
{
    for (TDeviceInputSummary *summary : summaries.Records())
        summary->SetPrimaryKey(0);
    Log("Saving " + std::to_string(summaries.Count()) + " TDeviceInputSummarys");
    if (!summaries.IsEmpty())
        FEngine.Measurements().SaveSummaryData(summaries);
    Log("Saved " + std::to_string(summaries.Count()) + " TDeviceInputSummarys");
}

void TFileImporter::SaveAlarms(TCvEvents &alarms)
{
    for (TCvEvent *alarm : alarms.Records())
        alarm->SetPrimaryKey(0);
    Log("Saving " + std::to_string(alarms.Count()) + " Alarms");
    if (!alarms.IsEmpty() && !FEngine.Events().SaveEventsWithoutProcessing(alarms))
        throw Exception("Saving " + std::to_string(alarms.Count()) + " Alarms failed");
    Log("Saved " + std::to_string(alarms.Count()) + " Alarms");
}

} // namespace importexport
