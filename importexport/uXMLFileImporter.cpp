/*
 * Imports one record XML file into a site: it reads the records, translates their device input
 * keys into the stored ones, drops those without a counterpart, then deals with duplicates and
 * saves. Remap marks a failed translation with -1 and DropUnmatched removes what carries that
 * mark, so the two passes must run in this order. Headers, details and summaries are changed in
 * place inside the loaded export item, while alarms are copied into a list of the importer. That
 * list, the device inputs and the progress callback are members, so an importer handles one import
 * at a time.
 */
#include "importexport/uXMLFileImporter.h"

#include "importexport/uImportXmlCipher.h"
#include "model/exports/uExportItem.h"
#include "model/exports/uItemXmlReader.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"

#include <array>

namespace importexport {

namespace {

// The alarm lists of an export record, in the order they are imported.
constexpr std::array AlarmLists{
    "CvEvents",           "CvEvTestOverruns",     "CvEvMissingR3ks",     "CvEvR3300Offlines",
    "CvEvTestNotStarts",  "CvEvR3300Memories",    "CvEvChains",          "CvEvTemperatures",
    "CvEvModuleFailures", "CvEvMBVariations",     "CvEvMBVoltages",      "CvEvCurrents",
    "CvEvChainVoltages",  "CvEvImpedanceBases",   "CvEvImpedanceMedians", "CvEvMBAmbientTs",
    "CvEvMBPostTemps",    "CvEvMBVariationPostTemps", "CvEvMBIdleVoltages", "CvEvDownloadErrors",
    "CvEvSiteNames",      "CvEvR3302s"};

// Resolves a list by field name through the item's class. The name must be a list field of that
// class, since the result is used unchecked. The reference points into the item, so edits to the
// list change the item itself.
TItems &ListOf(TExportItem &item, const char *name)
{
    const TItemField *field = item.ItemClass()->FindField(name);
    return *field->List(item);
}

bool HasField(const TItem &item, const char *name)
{
    return item.ItemClass()->FieldExists(name);
}

void DropUnmatched(TItems &list)
{
    // Going from the end keeps the indexes still to be visited valid: after deleting record 2 of 0
    // to 3, records 0 and 1 have not moved. Records without a DeviceInputId field stay; that test
    // comes first because the field is read only where it exists.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (HasField(*list.GetItem(i), "DeviceInputId") &&
            list.GetItem(i)->GetFieldByName("DeviceInputId").AsInteger() == -1)
            list.Delete(i);
}

} // namespace

TXMLFileImporter::TXMLFileImporter(TVeltoServerEngine &engine, std::string logName, TSiteXmlFileCipher cipher)
    : TFileImporter(engine, std::move(logName)), FCipher(std::move(cipher))
{
}

void TXMLFileImporter::ImportFile(int siteId, const TDeviceInputs &importDeviceInputs, bool checkDuplicates,
                                  bool overwrite, const std::string &fileName, const std::string &siteName,
                                  TImportProgress progress)
{
    FProgress = std::move(progress);
    FMonitorID = siteId;
    LoadDatabaseDeviceInputs(siteId);
    Progress(0.02F);

    TExportItems items;
    // Empties the item list on every way out, exceptions included. The guard is declared after the
    // list and so is destroyed before it, while the list still exists.
    struct TRelease {
        TXMLFileImporter &Importer;
        TExportItems &Items;
        ~TRelease()
        {
            Importer.Log("Release ExportItems");
            Items.Clear();
            Importer.Log("Releases ExportItems");
        }
    } release{*this, items};

    // Works on a copy, so that a site name filled in as the pass phrase for this file does not
    // carry over to the next import.
    TSiteXmlFileCipher cipher = FCipher;
    if (cipher.PassPhrase.empty())
        cipher.PassPhrase = siteName;
    TItemXmlReader reader(cipher.Settings);
    ReadImportXml(FileHead(fileName), cipher, [&] { reader.LoadItemsFromXmlFile(items, fileName, cipher.PassPhrase); });
    if (items.IsEmpty())
        throw Exception("No export item in " + fileName);
    TExportItem &item = *items.GetItem(0);
    // The list outlives the call, so alarms of an earlier import are cleared first. Gathering all
    // alarm kinds in one list lets the steps below treat them in a single pass.
    FAlarms.Clear();
    for (const char *name : AlarmLists)
        for (const auto &alarm : ListOf(item, name)) {
            TItem *copy = FAlarms.Add(alarm->ItemClass());
            copy->Assign(*alarm);
            copy->EndUpdate();
        }
    Progress(0.06F);

    // Remap searches the import inputs by the file's keys, so they have to be in place before the
    // records are translated.
    AddImportDeviceInputs(importDeviceInputs);
    Progress(0.1F);

    auto &headers = static_cast<TDeviceInputDataHeaders &>(ListOf(item, "DeviceInputDataHeaders"));
    auto &details = static_cast<TDeviceInputDataDetails &>(ListOf(item, "DeviceInputDataDetails"));
    auto &summaries = static_cast<TDeviceInputSummarys &>(ListOf(item, "DeviceInputSummarys"));
    for (TItems *list : {static_cast<TItems *>(&headers), static_cast<TItems *>(&details),
                         static_cast<TItems *>(&summaries), static_cast<TItems *>(&FAlarms)})
        for (const auto &record : *list)
            Remap(*record, siteId);
    Progress(0.2F);

    // Dropping before the duplicate search means that records marked -1 are neither compared with
    // stored ones nor saved.
    for (TItems *list : {static_cast<TItems *>(&headers), static_cast<TItems *>(&details),
                         static_cast<TItems *>(&summaries), static_cast<TItems *>(&FAlarms)})
        DropUnmatched(*list);
    Progress(0.3F);

    // Stored duplicates are deleted only once the file's records are saved:
    // a failure in between leaves two copies, never none.
    TImportDuplicates headerDuplicates;
    TImportDuplicates summaryDuplicates;
    TImportDuplicates alarmDuplicates;
    // Without checkDuplicates, overwrite has no effect and all remaining records are saved. With
    // the check alone, the file's duplicates leave the lists here and the stored ones stay; with
    // both flags, the file's records are saved and the stored duplicates deleted afterwards.
    if (checkDuplicates) {
        headerDuplicates = DetectDuplicateEvents(headers);
        summaryDuplicates = DetectDuplicateSummaries(summaries);
        alarmDuplicates = DetectDuplicateAlarms(FAlarms);
        if (!overwrite) {
            RemoveEventsFromList(headerDuplicates, headers, details);
            RemoveSummariesFromList(summaryDuplicates, summaries);
            RemoveAlarmsFromList(alarmDuplicates, FAlarms);
        }
    }
    Progress(0.75F);
    SaveEvents(headers, details);
    SaveSummaries(summaries);
    SaveAlarms(FAlarms);
    // The duplicates were detected before the save, so the records just written cannot be mistaken
    // for older stored ones.
    if (checkDuplicates && overwrite) {
        RemoveEventsFromDatabase(headerDuplicates);
        RemoveSummariesFromDatabase(summaryDuplicates);
        RemoveAlarmsFromDatabase(alarmDuplicates);
    }
    Progress(1.0F);
}

// Translates a key in two steps: file key to import input, then import input to its stored
// counterpart. A record with key 12 finds the import input of key 12; if its counterpart is stored
// under 530, the record gets 530. When either step fails, the record is marked -1 and the reason
// is logged.
void TXMLFileImporter::Remap(TItem &record, int siteId)
{
    if (HasField(record, "DeviceInputId")) {
        const int key = static_cast<int>(record.GetFieldByName("DeviceInputId").AsInteger());
        const TDeviceInput *importInput = nullptr;
        for (const TDeviceInput *input : FImportDeviceInputs.Records())
            if (input->GetDeviceInputID() == key) {
                importInput = input;
                break;
            }
        if (!importInput) {
            Log("No matching DeviceInput for:" + std::to_string(key));
            record.SetFieldByName("DeviceInputId", -1);
        } else if (const TDeviceInput *stored = FindMatchingDatabaseDeviceInput(*importInput); !stored) {
            record.SetFieldByName("DeviceInputId", -1);
            Log("Import DI:" + DescribeDeviceInput(*importInput) + " does not have a matching database DI");
        } else {
            record.SetFieldByName("DeviceInputId", stored->GetDeviceInputID());
            Log("Matched import DI:" + DescribeDeviceInput(*importInput) +
                " with database DI:" + DescribeDeviceInput(*stored));
            if (HasField(record, "DeviceInputSummaryID") && HasField(record, "Average"))
                Log("---for key:" + record.GetFieldByName("DeviceInputSummaryID").AsString() +
                    " value:" + record.GetFieldByName("Average").AsString());
        }
    }
    // Record classes hold the site key under different field names, so each of these that exists
    // is set. This also runs for records without a DeviceInputId, which no other step here moves
    // to the target site.
    for (const char *field : {"MonitorId", "R3300ID", "R3302ID"})
        if (HasField(record, field))
            record.SetFieldByName(field, siteId);
}

} // namespace importexport
