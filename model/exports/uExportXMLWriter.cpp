/*
 * Gathers copies of records in the lists of a single export item and hands the list around that
 * item to TExportItemPersistence_XML. Controllers, sites and inputs are merged by key, so repeated
 * calls add up, while headers, details and summaries go through the item's setters. Nothing
 * reaches the disk before SaveToFile.
 */
#include "model/exports/uExportXMLWriter.h"

#include "model/exports/uExportItemPersistence.h"

#include <algorithm>
#include <unordered_set>

namespace model {

namespace {

// Appends copies of the records whose key the list does not hold yet.
void AddMissing(TItems &list, const TItems &records)
{
    // Holds the keys of the list and then of each record added, so repeats within the input are
    // skipped too: with 5 held, the keys 3, 5, 3 add one record 3.
    std::unordered_set<int> keys;
    for (const auto &record : list)
        keys.insert(record->GetPrimaryKey());
    for (const auto &record : records) {
        if (!keys.insert(record->GetPrimaryKey()).second)
            continue;
        TItem *copy = list.Add(record->ItemClass());
        TItemUpdate bracket(*copy, false);
        copy->Assign(*record);
    }
}

// The export item's list of exactly the input's kind, or nullptr: only the
// measurement kinds of the export file have one.
TItems *ListOfKind(TExportItem &exportItem, TItemClass kind)
{
    // Compares for the same class, not for a base class, so an input of a derived kind finds no
    // list here and AddDeviceInputs skips it.
    for (const TItemField &field : exportItem.ItemClass()->Fields())
        if (field.IsList() && field.FieldClass == kind)
            return field.List(exportItem);
    return nullptr;
}

} // namespace

TExportXMLWriter::TExportXMLWriter()
{
    // ExportItem() reads item 0, so this record must exist before any other call.
    FItems.Add()->EndUpdate();
}

void TExportXMLWriter::AddR3300s(const TCvR3300s &r3300s)
{
    AddMissing(ExportItem().GetCvR3300s(), r3300s);
}

void TExportXMLWriter::AddSiteInfoes(const TSiteInfoes &siteInfoes)
{
    AddMissing(ExportItem().GetSiteInfoes(), siteInfoes);
}

void TExportXMLWriter::AddDeviceInputs(const TDeviceInputs &deviceInputs)
{
    for (int i = deviceInputs.Count() - 1; i >= 0; --i) {
        const TDeviceInput &input = *deviceInputs.GetItem(i);
        TItems *list = ListOfKind(ExportItem(), input.ItemClass());
        if (!list)
            continue;
        const bool present = std::any_of(list->begin(), list->end(), [&](const auto &held) {
            return static_cast<const TDeviceInput &>(*held).GetDeviceInputID() == input.GetDeviceInputID();
        });
        if (present)
            continue;
        TItem *copy = list->Add(input.ItemClass());
        TItemUpdate bracket(*copy, false);
        copy->Assign(input);
    }
}

void TExportXMLWriter::AddDataHeaders(const TDeviceInputDataHeaders &headers)
{
    ExportItem().SetDeviceInputDataHeaders(headers);
}

void TExportXMLWriter::AddDataDetails(const TDeviceInputDataDetails &details)
{
    ExportItem().SetDeviceInputDataDetails(details);
}

void TExportXMLWriter::AddDataSummaries(const TDeviceInputSummarys &summaries)
{
    ExportItem().SetDeviceInputSummarys(summaries);
}

void TExportXMLWriter::SaveToFile(const std::string &path) const
{
    TExportItemPersistence_XML::AsFile(FItems, path);
}

} // namespace model
