/*
 * Turns one raw measurement CSV file into stored records of a single site. ImportFile picks the
 * path by the file's name, matches the import inputs with the site's stored ones and keeps the
 * matches, under their stored keys, in FMatchedDeviceInputs, which both paths work from.
 * ImportEvents then builds headers and samples, ImportSummaries builds summaries. Both look for
 * duplicates before they save, drop the file's copies when not overwriting, and remove the stored
 * copies after the save when overwriting. Step times go to a log named after the file.
 */
#include "importexport/uCSVFileImporter.h"

#include "KroShare/uNamedLog.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "platform/uProgramFolder.h"
#include "server/alarms/uDischargeStringData.h"
#include "server/alarms/uDischargeSummary.h"
#include "model/rules/uRawMeasurementData.h"
#include "model/rules/uRawMeasurementDataReader.h"
#include "model/rules/uRawMeasurementDataToEvents.h"
#include "model/rules/uRawMeasurementDataToSummaries.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>

namespace importexport {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t ProfileLogSizeLimit = 10'000'000;
// Measurement types of every device level.
constexpr int AnyDeviceLevel = -2;

std::string BaseName(const std::string &fileName)
{
    return std::filesystem::path(fileName).filename().string();
}

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

long long Since(Clock::time_point start)
{
    // A steady clock keeps the durations right when the system time is changed. Fractions are cut
    // off: 1.9 ms gives 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::unique_ptr<TRawMeasurementData> ReadTable(const std::string &fileName)
{
    std::ifstream stream(fileName, std::ios::binary);
    if (!stream)
        throw Exception("Cannot open file " + fileName);
    return TRawMeasurementDataReader().ReadDataFromStream(stream);
}

} // namespace

TCSVFileImporter::TCSVFileImporter(TVeltoServerEngine &engine, std::string logName, std::string profileFolder)
    : TFileImporter(engine, std::move(logName)),
      FProfileFolder(profileFolder.empty() ? platform::ProgramFolder() : std::move(profileFolder))
{
}

TCSVFileImporter::~TCSVFileImporter()
{
    // The name stays empty until ImportFile has run, so an importer that never imported has no log
    // to unregister.
    if (!FProfileName.empty())
        UnregisterNamedLog(FProfileName);
}

// Only the last part of the path counts, in any letter case: "charge/Yearly_2024.csv" is Yearly.
// Where several words occur the first test that hits wins, so "Discharge_yearly.csv" is Discharge.
TCSVFileImporter::TKind TCSVFileImporter::KindOfFile(const std::string &fileName)
{
    // Every discharge name also holds "charge": discharge is asked first.
    const std::string name = Lower(BaseName(fileName));
    if (name.find("discharge") != std::string::npos)
        return TKind::Discharge;
    if (name.find("charge") != std::string::npos)
        return TKind::Charge;
    if (name.find("yearly") != std::string::npos)
        return TKind::Yearly;
    return TKind::Unsupported;
}

void TCSVFileImporter::Time(const std::string &label, long long milliseconds) const
{
    WriteNamedLog(FProfileName, label + std::to_string(milliseconds));
}

void TCSVFileImporter::ImportFile(int siteId, const TDeviceInputs &importDeviceInputs, bool overwrite,
                                  const std::string &fileName, const std::string & /*siteName*/,
                                  TImportProgress progress)
{
    FProgress = std::move(progress);
    const std::string name = BaseName(fileName);
    // On a second call the earlier file's log is still registered. The destructor knows only the
    // latest name, so the earlier one has to go here.
    if (!FProfileName.empty())
        UnregisterNamedLog(FProfileName);
    FProfileName = "Profile" + name;
    RegisterNamedLog(FProfileName, (std::filesystem::path(FProfileFolder) / ("Profile_" + name + ".txt")).string(),
                     ProfileLogSizeLimit);

    const TKind kind = KindOfFile(fileName);
    // Leaves before the database is read and without reporting progress, though the profile log is
    // already registered.
    if (kind == TKind::Unsupported) {
        Log("Unsupported CSV file:" + name);
        return;
    }

    FMonitorID = siteId;
    auto start = Clock::now();
    LoadDatabaseDeviceInputs(siteId);
    Time("LoadDatabaseDeviceInputs:", Since(start));
    Progress(0.02F);
    AddImportDeviceInputs(importDeviceInputs);
    Progress(0.1F);
    // Only inputs the site has take data: the others would store records
    // under keys of no input of this site.
    FMatchedDeviceInputs.Clear();
    for (TDeviceInput *input : FImportDeviceInputs.Records())
        if (const TDeviceInput *stored = FindMatchingDatabaseDeviceInput(*input)) {
            // The input takes the site's keys before it is copied. An import input 501 that
            // matches the stored input 12 is 12 in FMatchedDeviceInputs, and the records generated
            // from that list belong to 12.
            input->SetDeviceInputID(stored->GetDeviceInputID());
            input->SetR3300ID(stored->GetR3300ID());
            TItem *copy = FMatchedDeviceInputs.Add(input->ItemClass());
            copy->Assign(*input);
            copy->EndUpdate();
        } else {
            Log("Import DI:" + DescribeDeviceInput(*input) + " does not have a matching database DI");
        }
    Progress(0.2F);

    switch (kind) {
    case TKind::Discharge:
        ImportEvents(fileName, HeaderModeDischarge, overwrite);
        break;
    case TKind::Charge:
        ImportEvents(fileName, HeaderModeCharge, overwrite);
        break;
    case TKind::Yearly:
        ImportSummaries(fileName, overwrite);
        break;
    case TKind::Unsupported:
        break;
    }
}

// Works in a fixed order: headers, the recalculated string voltage, samples, duplicates, the
// discharge summary, then the save. Each step uses what the steps before it left in the table or
// the lists.
void TCSVFileImporter::ImportEvents(const std::string &fileName, const char *mode, bool overwrite)
{
    auto start = Clock::now();
    const std::unique_ptr<TRawMeasurementData> table = ReadTable(fileName);
    Time("ReadDataFromStream:", Since(start));
    Progress(0.3F);

    const std::int32_t firstTimestamp = table->GetFirstTimestamp();
    const int stringNumber = TRawMeasurementDataToEvents::GetStringNumber(*table, FMatchedDeviceInputs);
    TSupportedMeasurementTypes types;
    FEngine.RealTime().GetSupportedMeasurementTypesForString(FMonitorID, stringNumber, AnyDeviceLevel, types);
    Log("String Number:" + std::to_string(stringNumber));
    Log(std::to_string(types.Count()) + " Supported Devices");
    Log("First Timestamp:" + std::to_string(firstTimestamp));

    start = Clock::now();
    TDeviceInputDataHeaders headers;
    for (const TSupportedMeasurementType *type : types.Records()) {
        TRawMeasurementDataToEvents::GenerateHeadersFromRawData(FMatchedDeviceInputs, type->GetDeviceType(), mode, 0,
                                                                *table, headers);
        // The types share one list, so the count logged is the size of the list so far, not the
        // yield of this type alone.
        Log("-Device:" + type->GetDescription() + " Header Count:" + std::to_string(headers.Count()));
    }
    Time("-GenerateHeadersFromRawData:", Since(start));
    Progress(0.4F);
    // Unsaved headers are numbered 1, 2, 3 and so on, which gives each a distinct key before the
    // samples are generated against them.
    int key = 0;
    for (TDeviceInputDataHeader *header : headers.Records())
        header->SetDeviceInputDataHeaderID(++key);

    try {
        start = Clock::now();
        // Runs before the samples are generated, because they are read from the same table. If it
        // throws, the import goes on with the table as it then is.
        TRawMeasurementDataToEvents::RecalculateStringVoltage(*table, FMatchedDeviceInputs);
        Time("-RecalculateStringVoltage:", Since(start));
        Progress(0.5F);
    } catch (const std::exception &e) {
        Log(std::string("Exception Recalculation String Voltage:") + e.what());
    }

    start = Clock::now();
    TDeviceInputDataDetails details;
    TRawMeasurementDataToEvents::GenerateDetailsFromRawData(FMatchedDeviceInputs, headers, *table, details);
    Time("-GenerateDetailsFromRawData:", Since(start));
    Progress(0.6F);

    start = Clock::now();
    // Looked up before the save, so the file's own new records cannot turn up among the duplicates
    // that RemoveEventsFromDatabase deletes later.
    const TImportDuplicates duplicates = DetectDuplicateEvents(headers);
    if (!overwrite)
        RemoveEventsFromList(duplicates, headers, details);
    Time("-DetectDuplicateEvents:", Since(start));
    Progress(0.7F);

    // The string_view compares the text; two plain const char pointers would compare addresses.
    if (std::string_view(mode) == HeaderModeDischarge) {
        try {
            start = Clock::now();
            TDischargeStringData data(stringNumber, &FEngine, details, headers, FMatchedDeviceInputs);
            for (TDeviceInputDataHeader *header : headers.Records())
                if (header->ItemClass() == &TDischargeSummaryHeader::StaticClass()) {
                    // Only the first summary header in the list is calculated. This comes before
                    // SaveEvents because it works on the very header that is saved; if it throws,
                    // the events are saved all the same.
                    CalculateDischargeSummary(static_cast<TDischargeSummaryHeader &>(*header), data);
                    break;
                }
            Time("-CalculateDischargeSummary:", Since(start));
            Progress(0.8F);
        } catch (const std::exception &e) {
            Log(std::string("Exception Calculating Discharge Duration:") + e.what());
        }
    }

    // The stored duplicates go only once the file's records are saved: a
    // failure in between leaves two copies, never none.
    start = Clock::now();
    SaveEvents(headers, details);
    Time("-SaveEvents:", Since(start));
    if (overwrite) {
        start = Clock::now();
        RemoveEventsFromDatabase(duplicates);
        Time("-RemoveEventsFromDatabase:", Since(start));
    }
    Progress(1.0F);
}

void TCSVFileImporter::ImportSummaries(const std::string &fileName, bool overwrite)
{
    auto start = Clock::now();
    const std::unique_ptr<TRawMeasurementData> table = ReadTable(fileName);
    Time("ReadDataFromStream:", Since(start));
    Progress(0.3F);

    const int stringNumber = TRawMeasurementDataToSummaries::GetStringNumber(*table, FMatchedDeviceInputs);
    TSupportedMeasurementTypes types;
    FEngine.RealTime().GetSupportedMeasurementTypesForString(FMonitorID, stringNumber, AnyDeviceLevel, types);
    Log("String Number:" + std::to_string(stringNumber));
    Log(std::to_string(types.Count()) + " Supported Devices");

    start = Clock::now();
    TDeviceInputSummarys summaries;
    TRawMeasurementDataToSummaries::GenerateSummariesFromRawData(FMatchedDeviceInputs, summaries, *table);
    std::set<int> supported;
    for (const TSupportedMeasurementType *type : types.Records())
        supported.insert(type->GetDeviceType());
    std::set<int> supportedInputs;
    for (const TDeviceInput *input : FMatchedDeviceInputs.Records()) {
        int deviceType = 0;
        const std::string &text = input->GetDeviceType();
        // The whole text must be a number: "3" counts, while "3x" stops before the end and an
        // empty text gives an error, so inputs with such types are not supported.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), deviceType);
        if (error == std::errc{} && end == text.data() + text.size() && supported.contains(deviceType))
            supportedInputs.insert(input->GetDeviceInputID());
    }
    // Going from the end keeps the indexes still to be visited valid, since Delete moves up only
    // the items behind the deleted one.
    for (int i = summaries.Count() - 1; i >= 0; --i)
        if (!supportedInputs.contains(summaries.GetItem(i)->GetDeviceInputID()))
            summaries.Delete(i);
    Time("-GenerateSummariesFromRawData:", Since(start));
    Progress(0.5F);

    start = Clock::now();
    const TImportDuplicates duplicates = DetectDuplicateSummaries(summaries);
    if (!overwrite)
        RemoveSummariesFromList(duplicates, summaries);
    Time("-DetectDuplicateSummaries:", Since(start));
    Progress(0.7F);

    start = Clock::now();
    Log("Saving " + std::to_string(summaries.Count()) + " TDeviceInputSummarys");
    if (!summaries.IsEmpty())
        FEngine.Measurements().SaveSummaryData(summaries);
    Log("Saved " + std::to_string(summaries.Count()) + " TDeviceInputSummarys");
    Time("-SaveSummaries:", Since(start));
    // Comes after the save, as for events: when SaveSummaryData throws, the stored summaries have
    // not been touched.
    if (overwrite)
        RemoveSummariesFromDatabase(duplicates);
    Progress(1.0F);
}

} // namespace importexport
