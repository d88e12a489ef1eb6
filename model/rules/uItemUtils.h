#pragma once

// Statistics over record lists (smallest, largest, mean, total and
// variation of a measurement field; energy and charge of a discharge), list
// filters, the report-type table, and the display texts of a few
// enumerations and of events. The server, the report programs and the
// client share them, so nothing here reaches the engine or the database.
//
// Free functions without state of their own (the report-type table is
// constant): any thread may call them on lists that no other thread changes
// meanwhile.
//
// Index ranges: every statistic and range filter takes a start index and an
// end index, both inclusive. An end index of 0, or one at or beyond the
// list's count, stands for the last item (so a range cannot end at the first
// item). A negative start index raises EListError.
//
// Fields are named as in the record's field table (without regard to case)
// and read as numbers: floating-point, integer and date-time fields alike.
// A name that the list's records lack raises EPropertyError. Only values
// above -1000000 are readings (IsMeasValid); the others never count.

#include "KroShare/uItems.h"
#include "KroShare/uKroDateTime.h"
#include "model/events/uCvEvent.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/uModelNamespace.h"

#include <string>
#include <string_view>
#include <vector>

namespace model {

// ---- Statistics ----

// The item with the smallest (largest) reading in the range, the first of
// equal ones; nullptr when the start lies beyond the last item or after the
// end, or when no value in the range is a reading.
TItem *MinItem(const TItems &items, std::string_view propName, int startIndex, int endIndex);
TItem *MaxItem(const TItems &items, std::string_view propName, int startIndex, int endIndex);

// The mean of the readings in the range; -1000000 when the start lies beyond
// the last item or no value is a reading.
double AverageOfItems(const TItems &items, std::string_view propName, int startIndex, int endIndex);

// The sum of the readings in the range and, in count, how many there were;
// -1000000 and count 0 when the start lies beyond the last item or no value
// is a reading.
double TotalOfItems(int &count, const TItems &items, std::string_view propName, int startIndex, int endIndex);
double TotalOfItems(const TItems &items, std::string_view propName, int startIndex, int endIndex);

// (largest - smallest) / mean x 100 over the readings in the range;
// -1000000 when there is no reading, when the mean is 0, or when the result
// is itself no reading (a mean close to 0 below it).
double VariationOfItems(const TItems &items, std::string_view propName, int startIndex, int endIndex);

// Integrates a discharge over paired voltage and current samples, by
// trapezoids between neighbouring samples from startIndex to endIndex (the
// end taken against the voltages, then lowered to the currents' last
// index); the time step is taken from the voltage samples' recorded times,
// to the millisecond. energy is -(sum of mean voltage x mean current x
// seconds), in volt-ampere-seconds; ampHours is -(sum of mean current x
// seconds) / 3600. Discharge currents are negative, so a discharge gives
// positive results. Once a step meets a value that is no reading, that sum
// is -1000000 for good (a voltage spoils only the energy). Both are 0 when
// the start lies beyond either list. Sums run in extended precision.
void CalculateEnergy(const TDeviceInputDataDetails &voltages, const TDeviceInputDataDetails &currents, double &energy,
                     double &ampHours, int startIndex, int endIndex);

// ---- Filters ----

// Adds to target a copy (a new record of the same class) of each item of the
// range of source whose value, low limit and high limit are all readings and
// whose value lies strictly below the low or strictly above the high limit.
void ItemsOutSideLimits(TItems &target, const TItems &source, std::string_view valueField,
                        std::string_view lowField, std::string_view highField, int startIndex, int endIndex);

// Both values are readings and |value| > |limit|.
bool ItemAboveAbsoluteLimit(const TItem &item, std::string_view valueField, std::string_view limitField);
// Adds to target a copy of each item of source for which that holds.
void ItemsAboveAbsoluteLimit(const TItems &source, std::string_view valueField, std::string_view limitField,
                             TItems &target);

// Removes every item that equals a later item in all the named fields, so
// that of each group of equal items the last one remains, in its place.
void RemoveDuplicateItems(TItems &items, const std::vector<std::string> &fieldNames);

// Appends to target a copy of every record the index holds, walking the
// index from its last entry to its first.
void FilteredItems(TItemIndex &index, TItems &target);

// Moves every item of source into target, inside update brackets of both
// lists; from source's last item to its first, so target gets them in
// reverse order.
void MoveItems(TItems &source, TItems &target);

// The date-time in the format (FormatDateTime) when it is above 0; "-"
// otherwise.
std::string FormatDateTimeItem(std::string_view format, TDateTime dateTime);

// ---- Report types ----

// One report type with the program that makes it. Kind is a TReportType.
struct TReportDetail {
    std::string Name;
    int Kind = 0;
    std::string ExeName;
    std::string Description;
};

// The row of the first program named exeName (case-sensitive; a trailing
// ".exe" on either side is left out of the comparison, so "Falwick" finds
// "Falwick.exe"). Without one, detail is left as it was and the answer is
// false.
bool ReportExeNametoDetails(std::string_view exeName, TReportDetail &detail);
// The row of the kind (0 to 10); any other kind leaves detail as it was and
// answers false.
bool ReportEnumToDetails(int kind, TReportDetail &detail);
// The row named name (case-sensitive); false and detail as it was when none
// is.
bool ReportNameToDetails(std::string_view name, TReportDetail &detail);

// ---- Display texts; an unknown value gives an empty text ----

// A TReportItemState: "New", "Requested", ...
std::string ReportItemStateToString(int state);
// A TImportJobState; both complete states are "Complete".
std::string ImportJobStateToString(int state);
// A TFailureTypeCatagory: "null", "General", "Monoblock replacement",
// "String replacement".
std::string FailureTypeCategoryToString(int category);

// The event's one-line description, by its kind: the event type's caption
// and, for the kinds that carry them, the string, the monoblock and the
// display texts of its mode, reading or detail ("Block Voltage (Float)
// String 2 MB 5: High"). The texts come from the caption registry
// (RegisterCaptionTable); without it codes show as they are.
std::string EventDescription(const TCvEvent &event);

} // namespace model
