/*
 * Computes extremes, averages, totals and energy over ranges of list records, copies, moves or
 * removes records by rule, and turns report kinds, states and events into text. Fields are named
 * by text at run time. The extremes, averages, totals and variation all go through GatherFigures,
 * which settles the range, reads the field through TFieldReader and leaves out invalid readings,
 * so they agree on what counts. The filters that fill a target add copies, whereas MoveItems hands
 * over the records themselves and RemoveDuplicateItems deletes in place. The report lookups search
 * one constant table in which the position of a row matters.
 */
#include "model/rules/uItemUtils.h"

#include "KroShare/uItemFieldValues.h"
#include "model/events/uCapacityAlarm.h"
#include "model/events/uCvEvChain.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvImpedanceBase.h"
#include "model/events/uCvEvImpedanceMedian.h"
#include "model/events/uCvEvMBIdleVoltage.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVariation.h"
#include "model/events/uCvEvMBVariationPostTemp.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvR3300Memory.h"
#include "model/events/uCvEvTemperature.h"
#include "model/events/uInputAlarm.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uFailureType.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace model {

namespace {

// ---- Ranges and fields ----

// A range of list positions, both ends inclusive; empty when First > Last.
struct TRange {
    int First;
    int Last;

    bool Empty() const { return First > Last; }
};

// The end index 0, or one at or beyond the count, is the last item.
TRange NormaliseRange(const TItems &items, int startIndex, int endIndex)
{
    // A negative start is the only bound that raises; a start beyond the end just yields an empty
    // range.
    if (startIndex < 0)
        throw EListError("List index out of bounds (" + std::to_string(startIndex) + ")");
    const int last = items.Count() - 1;
    // With 10 items, (0, 0) gives 0 to 9, (3, 25) gives 3 to 9, and (12, 0) gives 12 to 9, which
    // is empty. An end of 0 therefore cannot select the first item alone. An empty list gives 0 to
    // -1, also empty.
    return {startIndex, endIndex == 0 || endIndex > last ? last : endIndex};
}

// A field of a list's records, found by name once and then read from each
// record as a number. It is looked up in the list's record class, or, for a
// list of records of a more general class, in the class of its first
// record; a record that lacks it raises EPropertyError, never reads another
// field.
class TFieldReader {
public:
    TFieldReader(const TItems &items, std::string_view name) : FName(name)
    {
        FField = items.GetItemClass()->FindField(name);
        // An empty list has no record to ask, so there a name unknown to the record class raises
        // at once.
        if (!FField && !items.IsEmpty())
            FField = items.GetItem(0)->ItemClass()->FindField(name);
        if (!FField)
            throw Missing();
    }

    double operator()(const TItem &item) const
    {
        // The field was resolved once, but the list may mix classes. A record is readable through
        // it only if it descends from the class that declares the field; a field of the same name
        // declared by an unrelated class also raises.
        if (!item.ItemClass()->InheritsFrom(FField->DeclaringClass))
            throw Missing();
        return FField->Get(item).AsDouble();
    }

private:
    // Builds the exception without throwing it, so both callers write the throw themselves.
    EPropertyError Missing() const { return EPropertyError(FName + " is not a published property"); }

    std::string FName;
    // Borrowed from the class description and not freed here; never null once the constructor has
    // finished.
    const TItemField *FField = nullptr;
};

// The readings of a range with the first item of each extreme.
struct TRangeFigures {
    // Both pointers stay null until the first valid reading, and the two values below mean nothing
    // before then. They point at the list's own records, not at copies.
    TItem *Lowest = nullptr;
    TItem *Highest = nullptr;
    double LowestValue = 0;
    double HighestValue = 0;
    // Summed in long double, so the result is narrowed to double only once, by the caller.
    long double Sum = 0;
    int Count = 0;
};

TRangeFigures GatherFigures(const TItems &items, std::string_view propName, int startIndex, int endIndex)
{
    TRangeFigures figures;
    const TRange range = NormaliseRange(items, startIndex, endIndex);
    // Returns before the field is looked up, so an unknown name on an empty range does not raise.
    if (range.Empty())
        return figures;
    const TFieldReader read(items, propName);
    for (int i = range.First; i <= range.Last; ++i) {
        TItem *item = items.GetItem(i);
        const double value = read(*item);
        // An invalid reading touches neither the extremes nor the count: 10, invalid, 20 averages
        // 15, not 10.
        if (!IsMeasValid(value))
            continue;
        // The null test lets the first valid reading become both extremes, so the initial 0 never
        // competes. The strict comparison keeps the earlier record when two readings are equal.
        if (!figures.Lowest || value < figures.LowestValue) {
            figures.Lowest = item;
            figures.LowestValue = value;
        }
        if (!figures.Highest || value > figures.HighestValue) {
            figures.Highest = item;
            figures.HighestValue = value;
        }
        figures.Sum += value;
        ++figures.Count;
    }
    return figures;
}

// A new record of the item's own class in target, assigned from it.
void AddCopy(TItems &target, const TItem &item)
{
    // Created in the item's own class, not the list's, so fields of a derived class have a place
    // in the copy.
    TItem *copy = target.Add(item.ItemClass());
    TItemUpdate bracket(*copy, false);
    copy->Assign(item);
}

// ---- Display texts ----

// What the caption registry shows for the value of the event's field.
std::string Shown(const TCvEvent &event, const char *fieldName)
{
    // The field name is used twice: to fetch the value and to tell GetDisplayData which field that
    // value belongs to.
    return GetDisplayData(event, fieldName, event.GetFieldByName(fieldName)).AsString();
}

template <typename TKind>
const TKind *As(const TCvEvent &event)
{
    // Null when the event is of another kind. Classes derived from TKind match too, which makes
    // the order of tests in EventDescription significant.
    return dynamic_cast<const TKind *>(&event);
}

// "<caption> String <chain>: <reading>".
template <typename TKind>
std::string StringReading(const std::string &caption, const TKind &event)
{
    return caption + " String " + std::to_string(event.GetChainIndex()) + ": " + Shown(event, "Reading");
}

// "<caption> String <chain> MB <monoblock>: <reading>".
template <typename TKind>
std::string MonoblockReading(const std::string &caption, const TKind &event)
{
    return caption + " String " + std::to_string(event.GetChainIndex()) + " MB " + std::to_string(event.GetMBIndex()) +
           ": " + Shown(event, "Reading");
}

// "<caption> (<mode>) String <chain>".
template <typename TKind>
std::string ModeAndString(const std::string &caption, const TKind &event)
{
    // Stops before the reading, because callers put different text there: ": " for a string event,
    // " MB <n>: " for a monoblock event.
    return caption + " (" + Shown(event, "Mode") + ") String " + std::to_string(event.GetChainIndex());
}

// ---- Report types ----

const std::array<TReportDetail, 11> &ReportDetails()
{
    // ReportEnumToDetails picks a row by its position: 0 is "SiteTest" and 10 is "SiteLog". Moving
    // a row or inserting one before others changes what those numbers return.
    static const std::array<TReportDetail, 11> details{{
        {"SiteTest", rtKittrel, "Kittrel.exe", "Deprecated"},
        {"Discharge", rtFalwick, "Falwick.exe",
         "This report analyses a battery discharge and provides information about the string and monoblock "
         "performance."},
        {"StringHistory", rtTembrook, "Tembrook.exe",
         "This report is for analysing the monoblock voltages under float charge for the selected period, and also "
         "shows a summary of discharge activity across the period."},
        {"Impedance", rtOrrindale, "Orrindale.exe",
         "This report is for analysing the monoblock ohmic value (impedance) readings for the selected period and "
         "comparison against ohmic value baseline readings."},
        {"SingleMonoblock", rtGradwyn, "Gradwyn.exe",
         "This report provides the voltage, temperature and ohmic value readings for an individual monoblock for the "
         "selected period."},
        {"DashBoardLog", rtYarrowin, "Yarrowin.exe",
         "This report provides the history of all out of tolerance readings detected by Velto for the selected "
         "period."},
        {"DischargeSummary", rtVarnholt, "Varnholt.exe",
         "This report is for analysing the discharge activity of the battery for all sites."},
        {"DischargeActivity", rtQuessary, "Quessary.exe",
         "This report summarises the discharge activity for a site over the selected period."},
        {"Overview", rtBrenlow, "Brenlow.exe",
         "This report provides a summary of the battery performance for a site (or all sites) over a 90 day period"},
        {"SiteAlarm", rtPellinor, "Pellinor.exe",
         "This report provides a summary of all alarms for a site over a period"},
        {"SiteLog", rtSiteLog, "Sellomar.exe",
         "This report provides the site entries and battery failure details for a selected period. By post "
         "processing this report comparative analysis can be done to determine battery failure rate per site, "
         "battery brand etc."},
    }};
    return details;
}

// The program name without a trailing ".exe": the programs on this system
// have none.
std::string_view ProgramName(std::string_view exeName)
{
    constexpr std::string_view extension = ".exe";
    // Only the exact lower-case ending is removed. The view is passed by value, so shortening it
    // leaves the caller's text alone.
    if (exeName.ends_with(extension))
        exeName.remove_suffix(extension.size());
    return exeName;
}

} // namespace

// ---- Statistics ----

TItem *MinItem(const TItems &items, std::string_view propName, int startIndex, int endIndex)
{
    // The list's own record, or nullptr when the range holds no valid reading.
    return GatherFigures(items, propName, startIndex, endIndex).Lowest;
}

TItem *MaxItem(const TItems &items, std::string_view propName, int startIndex, int endIndex)
{
    return GatherFigures(items, propName, startIndex, endIndex).Highest;
}

double AverageOfItems(const TItems &items, std::string_view propName, int startIndex, int endIndex)
{
    const TRangeFigures figures = GatherFigures(items, propName, startIndex, endIndex);
    // The count test also keeps the division away from 0.
    return figures.Count > 0 ? static_cast<double>(figures.Sum / figures.Count) : NoMeasurementValue;
}

double TotalOfItems(int &count, const TItems &items, std::string_view propName, int startIndex, int endIndex)
{
    const TRangeFigures figures = GatherFigures(items, propName, startIndex, endIndex);
    // Set even when nothing was valid. The result is then -1000000 rather than 0, so a real total
    // of 0 stays distinguishable.
    count = figures.Count;
    return figures.Count > 0 ? static_cast<double>(figures.Sum) : NoMeasurementValue;
}

double TotalOfItems(const TItems &items, std::string_view propName, int startIndex, int endIndex)
{
    int count = 0;
    return TotalOfItems(count, items, propName, startIndex, endIndex);
}

// The spread as a percentage of the mean: 9, 10 and 11 have mean 10 and spread 2, giving 20. No
// absolute value is taken, so -9, -10 and -11 give -20.
double VariationOfItems(const TItems &items, std::string_view propName, int startIndex, int endIndex)
{
    const TRangeFigures figures = GatherFigures(items, propName, startIndex, endIndex);
    if (figures.Count == 0)
        return NoMeasurementValue;
    const double mean = static_cast<double>(figures.Sum / figures.Count);
    // A mean of 0 has no percentage and would divide by zero; it can arise from valid readings
    // such as -5 and 5.
    if (!IsMeasValid(mean) || mean == 0)
        return NoMeasurementValue;
    const double variation = (figures.HighestValue - figures.LowestValue) / mean * 100;
    // Checked once more, since a mean close to 0 can push the quotient far outside the readings'
    // own range.
    return IsMeasValid(variation) ? variation : NoMeasurementValue;
}

void CalculateEnergy(const TDeviceInputDataDetails &voltages, const TDeviceInputDataDetails &currents, double &energy,
                     double &ampHours, int startIndex, int endIndex)
{
    TRange range = NormaliseRange(voltages, startIndex, endIndex);
    // Voltages and currents are paired by position, so the range ends with the shorter list.
    range.Last = std::min(range.Last, currents.Count() - 1);
    // Set before the early return: a start beyond either list gives 0 for both figures, not
    // -1000000. A single pair of readings also gives 0, as there is no interval to sum.
    energy = 0;
    ampHours = 0;
    if (range.First >= voltages.Count() || range.First >= currents.Count())
        return;
    long double voltAmpSeconds = 0;
    long double ampSeconds = 0;
    bool energyValid = true;
    bool chargeValid = true;
    // Starts one past the first item because each step covers the interval between item i - 1 and
    // item i, using the mean of its two ends.
    for (int i = range.First + 1; i <= range.Last; ++i) {
        // Only the voltages' recorded times measure the interval; the currents' own times are not
        // consulted. The absolute difference lets a list in descending time order give the same
        // totals.
        const TDeviceInputDataDetail &voltage0 = *voltages.GetItem(i - 1);
        const TDeviceInputDataDetail &voltage1 = *voltages.GetItem(i);
        const double current0 = currents.GetItem(i - 1)->GetValue();
        const double current1 = currents.GetItem(i)->GetValue();
        // Recorded times are kept to the millisecond; a day is not a whole
        // number of its binary fractions, so round to that.
        const long double seconds =
            std::nearbyint(std::fabs(voltage1.GetRecordedTime() - voltage0.GetRecordedTime()) * MSecsPerDay) / 1000.0L;
        const long double meanCurrent = (static_cast<long double>(current0) + current1) / 2;
        const bool currentsValid = IsMeasValid(current0) && IsMeasValid(current1);
        // One invalid reading voids the whole figure, not just its interval, since a partial sum
        // would look like a complete one. Energy needs voltages and currents, charge only
        // currents, so a bad voltage leaves ampHours intact.
        if (energyValid) {
            if (currentsValid && IsMeasValid(voltage0.GetValue()) && IsMeasValid(voltage1.GetValue()))
                voltAmpSeconds +=
                    (static_cast<long double>(voltage0.GetValue()) + voltage1.GetValue()) / 2 * meanCurrent * seconds;
            else
                energyValid = false;
        }
        if (chargeValid) {
            if (currentsValid)
                ampSeconds += meanCurrent * seconds;
            else
                chargeValid = false;
        }
    }
    // The sign is turned, so negative currents give positive results. Two readings of 12 V and -10
    // A taken 3600 seconds apart sum to -36000 ampere-seconds, giving 10 ampere-hours, and to an
    // energy of 432000. Only the charge is divided by 3600; energy stays in watt-seconds.
    ampHours = chargeValid ? static_cast<double>(-(ampSeconds / 3600)) : NoMeasurementValue;
    energy = energyValid ? static_cast<double>(-voltAmpSeconds) : NoMeasurementValue;
}

// ---- Filters ----

void ItemsOutSideLimits(TItems &target, const TItems &source, std::string_view valueField,
                        std::string_view lowField, std::string_view highField, int startIndex, int endIndex)
{
    const TRange range = NormaliseRange(source, startIndex, endIndex);
    if (range.Empty())
        return;
    // All three fields are resolved before the loop, so a name the list's class and first record
    // both lack raises before anything is copied.
    const TFieldReader value(source, valueField);
    const TFieldReader low(source, lowField);
    const TFieldReader high(source, highField);
    for (int i = range.First; i <= range.Last; ++i) {
        const TItem &item = *source.GetItem(i);
        const double v = value(item);
        const double l = low(item);
        const double h = high(item);
        // A value equal to a limit is inside: with limits 2.1 and 2.3, 2.3 is left out and 2.31 is
        // copied. All three figures must be valid, so an item with just one limit set is not
        // copied, however far off its value.
        if (IsMeasValid(v) && IsMeasValid(l) && IsMeasValid(h) && (v < l || v > h))
            AddCopy(target, item);
    }
}

bool ItemAboveAbsoluteLimit(const TItem &item, std::string_view valueField, std::string_view limitField)
{
    const double value = item.GetFieldByName(valueField).AsDouble();
    const double limit = item.GetFieldByName(limitField).AsDouble();
    // Signs are ignored on both sides: -8 exceeds a limit of 5 or of -5. A value equal to the
    // limit does not exceed it.
    return IsMeasValid(value) && IsMeasValid(limit) && std::fabs(value) > std::fabs(limit);
}

void ItemsAboveAbsoluteLimit(const TItems &source, std::string_view valueField, std::string_view limitField,
                             TItems &target)
{
    // The fields are fetched by name from each record, so, unlike with TFieldReader, classes that
    // declare them separately can share the list.
    for (const TItem *item : TTypedItemRange<TItem>(source))
        if (ItemAboveAbsoluteLimit(*item, valueField, limitField))
            AddCopy(target, *item);
}

// Keeps the last item of each key. For keys A, B, A the walk from the back notes A and B, then
// meets A again at position 0 and deletes it, leaving B, A. With no field names every key is the
// same empty one, and only the last item remains.
void RemoveDuplicateItems(TItems &items, const std::vector<std::string> &fieldNames)
{
    using TKey = std::vector<TVariant>;
    // The set treats two keys as equal when neither sorts before the other, so what counts as a
    // duplicate is decided by TVariant::Compare, field by field in the order of fieldNames.
    const auto keyLess = [](const TKey &a, const TKey &b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](const TVariant &x, const TVariant &y) { return x.Compare(y) < 0; });
    };
    // From the back: an item whose key a later item has shown already goes.
    std::set<TKey, decltype(keyLess)> later(keyLess);
    std::vector<int> duplicates;
    for (int i = items.Count() - 1; i >= 0; --i) {
        const TItem &item = *items.GetItem(i);
        TKey key;
        key.reserve(fieldNames.size());
        for (const std::string &name : fieldNames)
            key.push_back(item.GetFieldByName(name));
        if (!later.insert(std::move(key)).second)
            duplicates.push_back(i);
    }
    // The positions were collected from high to low, so a deletion does not shift those still to
    // come.
    for (const int position : duplicates)
        items.Delete(position);
}

void FilteredItems(TItemIndex &index, TItems &target)
{
    // Walks the index backwards, so the copies are added to target in the reverse of the index
    // order.
    for (int position = index.GetItemCount() - 1; position >= 0; --position)
        AddCopy(target, *index.GetItem(position));
}

void MoveItems(TItems &source, TItems &target)
{
    // Both lists stay within an update for the whole move, and each BeginUpdate needs its
    // EndUpdate on every way out.
    source.BeginUpdate();
    target.BeginUpdate();
    try {
        // Counts down because records leave source as they go; the positions still to be visited
        // stay the same.
        for (int i = source.Count() - 1; i >= 0; --i)
            source.GetItem(i)->SetItems(&target);
    } catch (...) {
        // Closes both updates before passing the exception on, so neither list is left in the
        // middle of one. Records already moved are not brought back.
        target.EndUpdate();
        source.EndUpdate();
        throw;
    }
    target.EndUpdate();
    source.EndUpdate();
}

std::string FormatDateTimeItem(std::string_view format, TDateTime dateTime)
{
    // A date that IsDateValid rejects shows as "-" instead of a formatted date.
    return IsDateValid(dateTime) ? FormatDateTime(format, dateTime) : "-";
}

// ---- Report types ----

bool ReportExeNametoDetails(std::string_view exeName, TReportDetail &detail)
{
    const auto &details = ReportDetails();
    const auto found = std::find_if(details.begin(), details.end(), [&](const TReportDetail &row) {
        // Both names lose the ending, so a name matches with or without ".exe". The comparison is
        // otherwise exact, including case.
        return ProgramName(row.ExeName) == ProgramName(exeName);
    });
    if (found == details.end())
        return false;
    // Reached only on a match; a failed lookup leaves the caller's detail as it was.
    detail = *found;
    return true;
}

bool ReportEnumToDetails(int kind, TReportDetail &detail)
{
    const auto &details = ReportDetails();
    // The sign is tested first, because a negative kind would become a huge index in the unsigned
    // cast.
    if (kind < 0 || kind >= static_cast<int>(details.size()))
        return false;
    detail = details[static_cast<std::size_t>(kind)];
    return true;
}

bool ReportNameToDetails(std::string_view name, TReportDetail &detail)
{
    const auto &details = ReportDetails();
    // Searches from the back, so the last row with a name would win. The names in the table are
    // all different at present, so the direction makes no difference to the result.
    const auto found =
        std::find_if(details.rbegin(), details.rend(), [&](const TReportDetail &row) { return row.Name == name; });
    if (found == details.rend())
        return false;
    detail = *found;
    return true;
}

// ---- Display texts ----

std::string ReportItemStateToString(int state)
{
    switch (state) {
    case risNew: return "New";
    case risRequested: return "Requested";
    case risProcessing: return "Processing";
    case risGenerated: return "Generated";
    case risViewed: return "Viewed";
    case risFailed: return "Failed";
    case risCancelled: return "Cancelled";
    // A number outside the known states gives an empty text and no exception; the two functions
    // below do the same.
    default: return {};
    }
}

std::string ImportJobStateToString(int state)
{
    switch (state) {
    case ijsNew: return "New";
    case ijsRequested: return "Requested";
    case ijsProcessing: return "Processing";
    case ijsGenerated: return "Generated";
    case ijsFailed: return "Failed";
    case ijsCancelled: return "Cancelled";
    case ijsUploading: return "Uploading";
    case ijsUploaded: return "Uploaded";
    case ijsBackup: return "Backup";
    // Two states share one text, so "Complete" cannot be traced back to a single state.
    case ijsComplete:
    case ijsCompleteWithNewSite: return "Complete";
    default: return {};
    }
}

std::string FailureTypeCategoryToString(int category)
{
    switch (category) {
    // The null category has a visible text of its own, unlike an unknown number, which gives an
    // empty one.
    case ftcNull: return "null";
    case ftcGeneral: return "General";
    case ftcMonoblock: return "Monoblock replacement";
    case ftcString: return "String replacement";
    default: return {};
    }
}

// The first kind that matches decides the text. As also accepts derived classes, so a new test for
// a derived class has to stand before the test for its base, or the base's text is used.
std::string EventDescription(const TCvEvent &event)
{
    // Looked up from the event type number, not from the class, so an event of a kind not tested
    // below still has a caption.
    const std::string caption = GetDisplayData(event, "EventTypeID", event.GetEventTypeID()).AsString();
    if (const auto *memory = As<TCvEvR3300Memory>(event))
        return caption + ": " + Shown(*memory, "Detail");
    if (const auto *chain = As<TCvEvChain>(event))
        return caption + " - " + Shown(*chain, "Mode");
    if (const auto *voltage = As<TCvEvChainVoltage>(event))
        return ModeAndString(caption, *voltage) + ": " + Shown(*voltage, "Reading");
    // Gives "<caption> (<mode>) String <chain> MB <monoblock>: <reading>".
    if (const auto *voltage = As<TCvEvMBVoltage>(event))
        return ModeAndString(caption, *voltage) + " MB " + std::to_string(voltage->GetMBIndex()) + ": " +
               Shown(*voltage, "Reading");
    if (const auto *variation = As<TCvEvMBVariation>(event))
        return StringReading(caption, *variation);
    if (const auto *current = As<TCvEvCurrent>(event))
        return ModeAndString(caption, *current) + ": " + Shown(*current, "Reading");
    if (const auto *temperature = As<TCvEvTemperature>(event))
        return StringReading(caption, *temperature);
    // The string number and capacity are taken straight from the event and do not pass through
    // Shown. Two spaces precede the bracket.
    if (const auto *capacity = As<TCapacityAlarm>(event))
        return caption + " String " + std::to_string(capacity->GetStringNumber()) + "  (" +
               std::to_string(capacity->GetCapacity()) + "%)";
    // Only the state "C" reads as closed; every other text, an empty one included, reads as open.
    if (const auto *input = As<TInputAlarm>(event))
        return caption + " - " + input->GetDescription() + " (" + (input->GetState() == "C" ? "Closed" : "Open") + ")";
    if (const auto *postTemp = As<TCvEvMBPostTemp>(event))
        return MonoblockReading(caption, *postTemp);
    if (const auto *idle = As<TCvEvMBIdleVoltage>(event))
        return MonoblockReading(caption, *idle);
    if (const auto *baseline = As<TCvEvImpedanceBase>(event))
        return MonoblockReading(caption, *baseline);
    if (const auto *variation = As<TCvEvMBVariationPostTemp>(event))
        return StringReading(caption, *variation);
    if (const auto *median = As<TCvEvImpedanceMedian>(event))
        return StringReading(caption, *median);
    // An event of no kind tested above is described by its caption alone.
    return caption;
}

} // namespace model
