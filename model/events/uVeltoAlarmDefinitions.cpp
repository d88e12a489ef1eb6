/*
 * Holds the fixed table of system alarm types and answers questions about a type by its id. The
 * constructor turns each row of the constant table into a record, and afterwards the shown methods
 * only read. Each question by id goes through Find, and an unknown id gets a neutral answer
 * instead of an error.
 */
#include "model/events/uVeltoAlarmDefinitions.h"

#include <string_view>

namespace model {

namespace {

using enum TVeltoAlarmFilters;

struct TSystemAlarmType {
    int Id;
    std::string_view Description;
    int Group;
    int DeviceType; // measurement type, -1 for none
    // A set of bits, one per filter. Type 2 has STRING_STATE, READING_STATE and STRING_NUMBER,
    // that is 1 + 2 + 4 = 7; a test for MONOBLOCK_NUMBER checks bit 8 and gives false.
    TVeltoAlarmFiltersSet Flags;
};

// In table order; the ids leave gaps (5, 11, 15, 21 to 29, 31 to 39).
constexpr TSystemAlarmType SystemAlarmTypes[] = {
    {1, "String State", 3, -1, {STRING_STATE, STRING_NUMBER}},
    {2, "String Current", 2, 4, {STRING_STATE, READING_STATE, STRING_NUMBER}},
    {3, "Ripple Current", 2, 11, {STRING_NUMBER}},
    {4, "String Voltage", 2, 3, {STRING_STATE, READING_STATE, STRING_NUMBER}},
    {6, "Block Voltage", 1, 1, {STRING_STATE, READING_STATE, STRING_NUMBER, MONOBLOCK_NUMBER}},
    {7, "Block Ripple Voltage", 1, 9, {STRING_NUMBER, MONOBLOCK_NUMBER}},
    {8, "Block Voltage Variation", 1, 20, {STRING_NUMBER, MONOBLOCK_NUMBER}},
    {9, "Block Temperature", 1, 7, {STRING_STATE, READING_STATE, STRING_NUMBER, MONOBLOCK_NUMBER}},
    {10, "Block Temperature Variation", 1, 22, {STRING_STATE, STRING_NUMBER, MONOBLOCK_NUMBER}},
    {12, "Humidity", 2, 10, {STRING_NUMBER}},
    {13, "Ambient Temperature", 2, 2, {READING_STATE, STRING_NUMBER}},
    {14, "Ambient Temperature Variation", 2, 23, {}},
    {16, "Ohmic", 1, 5, {STRING_NUMBER, MONOBLOCK_NUMBER}},
    {17, "Ohmic Variation", 1, 21, {STRING_NUMBER, MONOBLOCK_NUMBER}},
    {18, "Digital Input", 5, -1, {}},
    {19, "Event Period", 2, -1, {STRING_STATE, STRING_NUMBER}},
    {20, "System", 4, -1, {STRING_NUMBER}},
    {30, "Email", 4, -1, {}},
    {40, "Measurement Error", 4, -1, {STRING_NUMBER, MONOBLOCK_NUMBER}},
    {41, "Thermal Runaway", 2, -1, {STRING_NUMBER}},
    {42, "Samsung BMS System Alarm", 2, -1, {STRING_NUMBER}},
};

} // namespace

TVeltoAlarmDefinitions::TVeltoAlarmDefinitions()
{
    RegisterAlarmTypes();
}

// Appends every row without looking for earlier ones, so a second call would add each type again.
// The constructor makes the one call that is needed.
void TVeltoAlarmDefinitions::RegisterAlarmTypes()
{
    for (const TSystemAlarmType &type : SystemAlarmTypes)
        RegisterAlarmType(type.Id, std::string(type.Description), type.Group, type.DeviceType, type.Flags);
}

void TVeltoAlarmDefinitions::RegisterAlarmType(int id, const std::string &description, int group, int deviceType,
                                               TVeltoAlarmFiltersSet flags)
{
    TVeltoAlarmDescription &type = *FDescriptions.Add();
    TItemUpdate bracket(type, false);
    type.SetVeltoAlarmDescriptionID(id);
    // The field is a String<32>; the longest name in the table, "Ambient Temperature Variation",
    // has 29 characters.
    type.SetDescription(description);
    type.SetVeltoGroup(group);
    type.SetDeviceType(deviceType);
    type.SetHasStringState(flags.Contains(STRING_STATE));
    type.SetHasReadingState(flags.Contains(READING_STATE));
    type.SetHasStringNumber(flags.Contains(STRING_NUMBER));
    type.SetHasMonoblockNumber(flags.Contains(MONOBLOCK_NUMBER));
    // No row of the table names CHANNEL_NUMBER, so this flag is false for all the types registered
    // from it.
    type.SetHasChannelNumber(flags.Contains(CHANNEL_NUMBER));
}

// The pointer refers to a record owned by the list. Callers must test it for null, since the ids
// have gaps.
const TVeltoAlarmDescription *TVeltoAlarmDefinitions::Find(int id) const
{
    return FDescriptions.GetItemByPrimaryKey(id);
}

int TVeltoAlarmDefinitions::CountDefinitions() const
{
    return FDescriptions.Count();
}

// Takes a position, not an id, and the two drift apart at the first gap: index 3 gives id 4, index
// 4 gives id 6. With 21 rows the last valid index is 20, which gives 42.
int TVeltoAlarmDefinitions::GetAlarmTypeAtIndex(int index) const
{
    if (index < 0 || index >= CountDefinitions())
        return -1;
    return FDescriptions.GetItem(index)->GetVeltoAlarmDescriptionID();
}

int TVeltoAlarmDefinitions::GetGroup(int id) const
{
    const TVeltoAlarmDescription *type = Find(id);
    return type ? type->GetVeltoGroup() : -1;
}

// Not virtual, unlike GetGroup and GetAlarmDetail, so a derived table also looks the id up among
// the records registered here.
std::string TVeltoAlarmDefinitions::DescribeAlarm(int id) const
{
    const TVeltoAlarmDescription *type = Find(id);
    return type ? type->GetDescription() : "Unknown";
}

std::string TVeltoAlarmDefinitions::GetAlarmDetail(int) const
{
    return "Unknown";
}

// False has two meanings here and in the four methods below: the type does not carry the detail,
// or the id is unknown. Use GetGroup or DescribeAlarm to tell them apart.
bool TVeltoAlarmDefinitions::HasStringState(int id) const
{
    const TVeltoAlarmDescription *type = Find(id);
    return type && type->GetHasStringState();
}

bool TVeltoAlarmDefinitions::HasReadingState(int id) const
{
    const TVeltoAlarmDescription *type = Find(id);
    return type && type->GetHasReadingState();
}

bool TVeltoAlarmDefinitions::HasStringNumber(int id) const
{
    const TVeltoAlarmDescription *type = Find(id);
    return type && type->GetHasStringNumber();
}

bool TVeltoAlarmDefinitions::HasMonoblockNumber(int id) const
{
    const TVeltoAlarmDescription *type = Find(id);
    return type && type->GetHasMonoblockNumber();
}

bool TVeltoAlarmDefinitions::HasChannelNumber(int id) const
{
    const TVeltoAlarmDescription *type = Find(id);
    return type && type->GetHasChannelNumber();
}

} // namespace model
