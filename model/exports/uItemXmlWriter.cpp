/*
 * Copies records into the lists of one export record and saves that record as an indented XML text
 * file. The Add methods pick the target list by class name or by a fixed getter, and the copies
 * gather there until a save or ClearData empties the lists. SaveToFile first lets TDocumentText
 * walk the field descriptions of each record and build the whole text in memory, and opens the
 * file only afterwards. A field that cannot be written therefore raises while an existing file is
 * still untouched.
 */
#include "model/exports/uItemXmlWriter.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroUtils.h"
#include "platform/uProgramFolder.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace model {

namespace {

// Joins the text outside the escaping. Escaped turns a CR inside a string value into a character
// reference, so the literal CRs from this constant stay distinct from those of the data.
constexpr std::string_view LineEnd = "\r\n";
// Starts with a space because Build appends it directly to the root element's name.
constexpr std::string_view RootAttributes = R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
                                            R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema")";

// The input and event kinds the writer exports, by exact class name, each
// with the list of the export record it goes to.
struct TExportedKind {
    // Compared for equality with the record's ClassName(), so a descendant of a listed class does
    // not match and needs a row of its own.
    std::string_view ClassName;
    // Must be the name of a list field of TExportItem. A wrong name shows only at run time, when
    // the first record of that kind is added and ListNamed raises.
    std::string_view ListName;
};

constexpr TExportedKind InputKinds[] = {
    {"TDeviceInputMonoblockVoltage", "DeviceInputMonoblockVoltages"},
    {"TDeviceInputAmbientTemperature", "DeviceInputAmbientTemperatures"},
    {"TDeviceInputStringVoltage", "DeviceInputStringVoltages"},
    {"TDeviceInputCurrent", "DeviceInputCurrents"},
    {"TDeviceInputMBPostTemp", "DeviceInputMBPostTemps"},
    {"TDeviceInputImpedance", "DeviceInputImpedances"},
};

// TCvEvent has a row like the others: because the match is exact, its list takes only events whose
// class name is just that, not those of kinds absent from the table.
constexpr TExportedKind EventKinds[] = {
    {"TCvEvImpedanceMedian", "CvEvImpedanceMedians"},
    {"TCvEvMBAmbientT", "CvEvMBAmbientTs"},
    {"TCvEvR3300Memory", "CvEvR3300Memories"},
    {"TCvEvMBVoltage", "CvEvMBVoltages"},
    {"TCvEvMBIdleVoltage", "CvEvMBIdleVoltages"},
    {"TCvEvImpedanceBase", "CvEvImpedanceBases"},
    {"TCvEvMBVariationPostTemp", "CvEvMBVariationPostTemps"},
    {"TCvEvTestNotStart", "CvEvTestNotStarts"},
    {"TCvEvChain", "CvEvChains"},
    {"TCvEvTemperature", "CvEvTemperatures"},
    {"TCvEvMBVariation", "CvEvMBVariations"},
    {"TCvEvTestOverrun", "CvEvTestOverruns"},
    {"TCvEvChainVoltage", "CvEvChainVoltages"},
    {"TCvEvR3300Offline", "CvEvR3300Offlines"},
    {"TCvEvCurrent", "CvEvCurrents"},
    {"TCvEvSiteName", "CvEvSiteNames"},
    {"TCvEvDownloadError", "CvEvDownloadErrors"},
    {"TCvEvModuleFailure", "CvEvModuleFailures"},
    {"TCvEvMBPostTemp", "CvEvMBPostTemps"},
    {"TCvEvMissingR3k", "CvEvMissingR3ks"},
    {"TCvEvent", "CvEvents"},
    {"TCvEvR3302", "CvEvR3302s"},
};

// An empty result means the kind is not exported, and callers skip the record. This works as long
// as no row has an empty ListName.
template <std::size_t N>
std::string_view ListOfKind(const TExportedKind (&kinds)[N], std::string_view className)
{
    const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                   [&](const TExportedKind &k) { return k.ClassName == className; });
    return kind == std::end(kinds) ? std::string_view() : kind->ListName;
}

// Finds the list through the record's field descriptions, so a new kind needs a table row and a
// field but no code here. The reference points into the export record and is usable only while
// that record lives.
TItems &ListNamed(TExportItem &exportItem, std::string_view name)
{
    const TItemField *field = exportItem.ItemClass()->FindField(name);
    if (!field || !field->IsList())
        throw EAssertionFailed("TExportItem has no list " + std::string(name));
    return *field->List(exportItem);
}

// Appends a copy of the record unless the list holds a record with the same
// value in the key field.
void AddUnlessPresent(TItems &list, const TItem &record, std::string_view keyField)
{
    // The first record with a key wins; a later one with the same key is dropped even if its other
    // fields differ. The scan covers what earlier calls added as well, and is linear, so adding n
    // distinct records costs about n*n/2 comparisons.
    const TVariant key = record.GetFieldByName(keyField);
    for (const auto &held : list)
        if (held->GetFieldByName(keyField) == key)
            return;
    TItem *copy = list.Add(record.ItemClass());
    // A named local, so that it spans the Assign below and ends only after it.
    TItemUpdate bracket(*copy, false);
    copy->Assign(record);
}

// Appends copies of all records, in their order.
void AppendCopies(TItems &list, const TItems &records)
{
    for (const auto &record : records) {
        TItem *copy = list.Add(record->ItemClass());
        TItemUpdate bracket(*copy, false);
        copy->Assign(*record);
    }
}

// The machine's present offset from UTC as the time-zone form ends a
// date-time: "+hh:mm" ahead of UTC, "-hh:mm" behind, "Z" at UTC.
std::string ZoneSuffix()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(KroClockNow());
    std::tm local{};
    localtime_r(&now, &local);
    // One offset, taken at the moment of saving, serves every date-time of the file, whatever the
    // date of the record.
    const long offsetMinutes = local.tm_gmtoff / 60;
    if (offsetMinutes == 0)
        return "Z";
    // The sign is printed on its own, so hours and minutes must both come from the absolute value.
    // For -12600 seconds the offset is -210 minutes, the magnitude 210, and the text "-03:30";
    // with the signed value the remainder would be -30 and bring a second minus sign.
    const long magnitude = std::labs(offsetMinutes);
    char text[48];
    std::snprintf(text, sizeof text, "%c%.2ld:%.2ld", offsetMinutes > 0 ? '+' : '-', magnitude / 60,
                  magnitude % 60);
    return text;
}

// Builds the whole file in memory.
class TDocumentText {
public:
    // zoneSuffix ends every date-time with a time of day.
    explicit TDocumentText(std::string zoneSuffix) : FZoneSuffix(std::move(zoneSuffix)) {}

    // Moves the finished text out, so one object builds one document.
    std::string Build(const TExportItems &items)
    {
        const std::string root = TExportItems::ListClassName;
        Line(R"(<?xml version="1.0" encoding="UTF-8"?>)");
        Line("<" + root + std::string(RootAttributes) + ">");
        FIndent += 2;
        WriteList(items);
        FIndent -= 2;
        Line("</" + root + ">");
        return std::move(FText);
    }

private:
    // Writes the text as given, without escaping. Indentation is whatever FIndent holds, so each
    // increase by 2 needs its matching decrease before the closing element.
    void Line(std::string_view text)
    {
        FText.append(static_cast<std::size_t>(FIndent), ' ');
        FText += text;
        FText += LineEnd;
    }

    // The value must already be escaped. String fields pass through Escaped first; numbers,
    // booleans and date-times contain no character that needs it.
    void Value(std::string_view name, std::string_view value)
    {
        if (value.empty())
            Line("<" + std::string(name) + "/>");
        else
            Line("<" + std::string(name) + ">" + std::string(value) + "</" + std::string(name) + ">");
    }

    // The list's Items element with one record element per record.
    void WriteList(const TItems &list)
    {
        if (list.IsEmpty()) {
            Line("<Items/>");
            return;
        }
        Line("<Items>");
        FIndent += 2;
        for (const auto &record : list)
            WriteRecord(*record);
        FIndent -= 2;
        Line("</Items>");
    }

    // Recursive by way of WriteField, which comes back here for the records of nested lists and
    // for sub-records. ObjectVersion is written ahead of the fields.
    void WriteRecord(const TItem &record)
    {
        Line("<" + record.ClassName() + ">");
        FIndent += 2;
        Value("ObjectVersion", IntToStr(record.ObjectVersion()));
        // HideField is asked with the class name too, so a field name can be left out for one
        // class and written for another.
        for (const TItemField &field : record.ItemClass()->Fields())
            if (!TItemXmlBase::HideField(field.Name, record.ClassName()))
                WriteField(record, field);
        FIndent -= 2;
        Line("</" + record.ClassName() + ">");
    }

    // Every case returns or raises, so the final throw is reached only by a kind the switch does
    // not list. The type names are checked as well, since an enumeration other than Boolean has no
    // text form here.
    void WriteField(const TItem &record, const TItemField &field)
    {
        switch (field.Kind) {
        case TFieldKind::Integer: Value(field.Name, std::to_string(field.Get(record).AsInteger())); return;
        case TFieldKind::String: Value(field.Name, Escaped(field.Get(record).AsString())); return;
        case TFieldKind::Enumeration:
            if (field.TypeName != "Boolean")
                throw Exception(record.ClassName() + "." + field.Name + " is of unknown type");
            Value(field.Name, field.Get(record).AsBoolean() ? "True" : "False");
            return;
        case TFieldKind::Float:
            if (field.TypeName == "TDateTime")
                Value(field.Name, DateTimeText(field.Get(record).AsDateTime(), record.ClassName() + "." + field.Name));
            else if (field.TypeName == "Single")
                // 15 digits of the widened value read back as the same single.
                Value(field.Name, KroFloatToStr(field.Get(record).AsSingle()));
            else
                Value(field.Name, KroFloatToExactStr(field.Get(record).AsDouble()));
            return;
        case TFieldKind::Class:
            if (field.IsList()) {
                // List only hands out the owned list; nothing is changed.
                const TItems &list = *field.List(const_cast<TItem &>(record));
                // The field's element is written for an empty list too and then holds just an
                // empty Items element.
                Line("<" + field.Name + ">");
                FIndent += 2;
                WriteList(list);
                FIndent -= 2;
                Line("</" + field.Name + ">");
            } else if (field.IsSubItem()) {
                const TItem *sub = field.SubItem(record);
                if (!sub) {
                    Value(field.Name, {});
                    return;
                }
                // The field element holds an element of the sub-record's
                // class, which holds the record element of that class.
                Line("<" + field.Name + ">");
                FIndent += 2;
                Line("<" + sub->ClassName() + ">");
                FIndent += 2;
                WriteRecord(*sub);
                FIndent -= 2;
                Line("</" + sub->ClassName() + ">");
                FIndent -= 2;
                Line("</" + field.Name + ">");
            } else {
                throw Exception(record.ClassName() + "." + field.Name + " is of unknown class type");
            }
            return;
        }
        throw Exception(record.ClassName() + "." + field.Name + " is of unknown type");
    }

    // The reader takes four digits of year; `what` names the field.
    std::string DateTimeText(TDateTime value, const std::string &what) const
    {
        // No value means the date-time cannot be expressed in the parts below. Raising here stops
        // the whole save, and the message names the class and field.
        const std::optional<TDateTimeParts> parts = TryDecodeEncodableDateTime(value);
        if (!parts)
            throw EConvertError(what + ": date-time out of range to write");
        const TDateTimeParts &p = *parts;
        char text[48];
        // A value without a fraction is written as a date alone: 2.0 gives only year, month and
        // day, while 2.5 also gets the time with milliseconds.
        if (std::floor(value.Value) == value.Value)
            std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", p.Year, p.Month, p.Day);
        else
            std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d", p.Year, p.Month, p.Day, p.Hour,
                          p.Minute, p.Second, p.Millisecond);
        // The date part takes ten characters, so index 10 holds the "T" when a time follows and
        // the terminating null when none does. A date alone gets no zone suffix.
        return text + (text[10] == 'T' ? FZoneSuffix : std::string());
    }

    // The five predefined entities; a CR as a character reference, since a
    // reader turns a literal CR LF into LF.
    static std::string Escaped(std::string_view text)
    {
        std::string escaped;
        escaped.reserve(text.size());
        // Each character is replaced once in a single pass, so the ampersands of the inserted
        // entities are not escaped again. A LF stays literal.
        for (const char c : text) {
            switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '\'': escaped += "&apos;"; break;
            case '"': escaped += "&quot;"; break;
            case '\r': escaped += "&#13;"; break;
            default: escaped += c;
            }
        }
        return escaped;
    }

    const std::string FZoneSuffix;
    std::string FText;
    int FIndent = 0;
};

// Adds the file name to whatever goes wrong while the sequencer is made. It runs from the
// constructor's initializer list, so a failure means no writer comes into being.
TFileIDSequencer NumberFile(const std::string &filename)
{
    try {
        return TFileIDSequencer(filename);
    } catch (const std::exception &e) {
        throw Exception("Unable to create file export sequence id file " + filename + ". Exception " + e.what() +
                        ".");
    }
}

// Clears the writer when a save leaves, also by an exception.
class TClearOnExit {
public:
    explicit TClearOnExit(TItemXmlWriter &writer) : FWriter(writer) {}
    // ClearData runs inside a destructor here, so it must not let an exception out: the program
    // would terminate.
    ~TClearOnExit() { FWriter.ClearData(); }
    TClearOnExit(const TClearOnExit &) = delete;
    TClearOnExit &operator=(const TClearOnExit &) = delete;

private:
    TItemXmlWriter &FWriter;
};

} // namespace

TItemXmlWriter::TItemXmlWriter(bool checkIfHasData) : TItemXmlWriter(checkIfHasData, ExportIDFilename()) {}

// The sequencer is made from the member, because the parameter has been moved from by then.
// Members are initialized in the order of their declaration, so FExportIDFilename must stay
// declared before FIDSequencer.
TItemXmlWriter::TItemXmlWriter(bool checkIfHasData, std::string exportIDFilename)
    : FCheckIFHasData(checkIfHasData), FExportIDFilename(std::move(exportIDFilename)),
      FIDSequencer(NumberFile(FExportIDFilename))
{
}

std::string TItemXmlWriter::ExportIDFilename()
{
    return ExportIDFilename(GetFolder(TFolderType::ProgramFiles), platform::ProgramFolder());
}

std::string TItemXmlWriter::ExportIDFilename(const std::string &programFilesFolder, const std::string &programFolder)
{
    const std::string serverFolder = programFilesFolder + "/Corvane/Velto Server";
    // With an error code, is_directory returns false for a folder that cannot be queried instead
    // of throwing, and the program folder is used.
    std::error_code error;
    // An empty program files folder is ruled out first, since the joined path would then begin at
    // the root of the file system.
    const bool exists = !programFilesFolder.empty() && std::filesystem::is_directory(serverFolder, error);
    return (exists ? serverFolder : programFolder) + "/ExportID.txt";
}

// Kinds absent from InputKinds are skipped without an error. Adding the same inputs again before a
// save changes nothing, because records are matched by DeviceInputID.
void TItemXmlWriter::AddDeviceInputs(const TDeviceInputs &deviceInputs)
{
    for (const auto &input : deviceInputs)
        if (const std::string_view list = ListOfKind(InputKinds, input->ClassName()); !list.empty())
            AddUnlessPresent(ListNamed(*FExportItem, list), *input, "DeviceInputID");
}

void TItemXmlWriter::AddAlarms(const TCvEvents &events)
{
    for (const auto &event : events)
        if (const std::string_view list = ListOfKind(EventKinds, event->ClassName()); !list.empty())
            AddUnlessPresent(ListNamed(*FExportItem, list), *event, "EventID");
}

// No key is compared here, unlike for inputs and alarms: passing the same logs twice puts them
// into the file twice.
void TItemXmlWriter::AddSiteLogs(const TSiteLogs &siteLogs)
{
    AppendCopies(FExportItem->GetSiteLogs(), siteLogs);
}

void TItemXmlWriter::AddSiteCommStatses(const TSiteCommStatses &siteCommStatses)
{
    AppendCopies(FExportItem->GetSiteCommStatses(), siteCommStatses);
}

// With the check turned on, only these three lists count; inputs, alarms or site logs alone do not
// lead to a file. With it turned off the answer is true even when nothing was added.
bool TItemXmlWriter::HasData() const
{
    return !FCheckIFHasData || !FExportItem->GetDeviceInputDataHeaders().IsEmpty() ||
           !FExportItem->GetDeviceInputDataDetails().IsEmpty() || !FExportItem->GetDeviceInputSummarys().IsEmpty();
}

void TItemXmlWriter::SaveToFile(const std::string &fileName, bool timeZone)
{
    if (!HasData())
        return;
    // Placed after the HasData return, so a skipped save keeps the records for a later one. From
    // here on they are dropped on every way out, so after a failed save the caller has to add them
    // again.
    const TClearOnExit clear(*this);
    const std::string text = TDocumentText(timeZone ? ZoneSuffix() : "Z").Build(FExportItems);
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file)
        throw EInOutError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffered bytes, so the check must come after it: an error such as a full
    // disk may show only now.
    file.close();
    if (!file)
        throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

void TItemXmlWriter::ClearData()
{
    FXmlDoc.reset();
    FXmlDoc.append_child("Root");
    // Empties the lists but keeps the export record itself, so FExportItem stays valid for the
    // next Add call. Fields that are not lists keep their values.
    for (const TItemField &field : FExportItem->ItemClass()->Fields())
        if (field.IsList())
            field.List(*FExportItem)->Clear();
}

} // namespace model
