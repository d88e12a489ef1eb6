#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// A kind of battery (monoblock) in the catalogue: its maker, ratings and the
// two tables the discharge and lifetime calculations read. Sites refer to it
// by BatteryTypeID.
//
// A table is a text of key=value pairs joined by commas ("60=12.5,120=7"):
// in CapacityTable minutes of discharge = amperes that empty the battery in
// that time, in LifetimeCyclesTable depth of discharge in percent = cycles.
// A table that does not fit its column is refused rather than cut, since a
// cut could end inside a pair.

// The width of both table columns.
inline constexpr int BatteryTableLength = 1000;

#define TBatteryType_FIELDS(F)                          \
    F(Integer, BatteryTypeID)                           \
    F(String<32>, Manufacturer)                         \
    F(String<32>, Model)                                \
    F(Double, Rio)                                      \
    F(Double, Ric)                                      \
    F(Double, CapStd)                                   \
    F(Double, Vm)                                       \
    F(Double, Istd)                                     \
    F(Double, Tcompn)                                   \
    F(Double, TempStd)                                  \
    F(Double, Kstd)                                     \
    F(Double, K1)                                       \
    F(Double, K2)                                       \
    F(Double, K3)                                       \
    F(Double, K4)                                       \
    F(Double, K5)                                       \
    F(String<BatteryTableLength>, LifetimeCyclesTable)  \
    F(String<BatteryTableLength>, CapacityTable)

class TBatteryType : public TItem {
    KRO_ITEM(TBatteryType, TItem, TBatteryType_FIELDS)
};
KRO_ITEM_RULES(TBatteryType, TBatteryType_FIELDS)

class TBatteryTypes : public TItems {
    KRO_ITEMS(TBatteryTypes, TBatteryType)
};

// Reads a table text into parallel keys and values, in the text's order; an
// empty text is an empty table. A last pair without its value (a text cut
// short by an older program) is left out; any other key that is not an
// integer or value that is not a number raises EConvertError, and the
// arrays are then left as they were.
void LoadArraysFromString(std::vector<std::int32_t> &keys, std::vector<double> &values, std::string_view text);

// The table text of parallel keys and values: "key=value" joined by ",", the
// value in general format with "." as decimal separator. Arrays of unequal
// length raise EAssertionFailed.
std::string ArraysAsString(std::span<const std::int32_t> keys, std::span<const double> values);

// Sorts a table's parallel keys and values together by decreasing value (a
// capacity table by decreasing current); entries with equal values keep
// their order, and a value that is not a number stays where it is. Arrays
// of unequal length raise EAssertionFailed.
void SortBatterySpecTable(std::vector<std::int32_t> &keys, std::vector<double> &values);

// The ampere-hours the battery type gives at a steady discharge current,
// from its capacity table (sorted by decreasing current): the discharge
// time is interpolated between the two entries around the current; above
// the table's highest current its first entry counts, at or below its
// lowest its last. -1 when there is no type, no table, an unreadable
// table or a current that is not a number; never raises.
double BatteryCapacity(const TBatteryType *batteryType, double current);

// The cycles the battery type is expected to last when discharged to a
// depth (percent), from its lifetime-cycles table (by increasing depth):
// interpolated between the entries around the depth, extended along the
// first two entries below the first key, the last entry's value at or above
// the last key, rounded to the nearest integer (halves to even). A table of
// one entry has no line to extend, so a depth below its key gives that
// entry's value, as do first two entries of the same depth. -1 when there
// is no type, no table, an unreadable table, a depth that is not a number
// or a result beyond the integer range; never raises.
std::int32_t BatteryCycles(const TBatteryType *batteryType, double depth);

} // namespace model
