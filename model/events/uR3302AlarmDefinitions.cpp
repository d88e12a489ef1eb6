#include "model/events/uR3302AlarmDefinitions.h"

#include "model/inputs/uMeasurementBasics.h"

#include <string_view>

namespace model {

namespace {

struct TR3302Definition {
    int Id;
    std::string_view Description;
    int VeltoAlarmType;
    int StringState;  // TStringState
    int ReadingState; // 0 none, 1 high, 2 low
    int Severity;     // 1 critical, 2 warning, 3 information
};

// The controller's catalogue, in table order: ids 1 to 98, then the lithium
// battery system's alarms as the controller lists them (99 to 101 do not
// exist). Two names occur twice with different severities (109 and 133, 134
// and 110). The states follow the name: its "Idle", "Float", "Charge" or
// "Discharge" gives the string state (none otherwise; the lithium alarms
// carry none but the string-state ones), a final "High" or "Low" the reading
// state; "Warn" alarms are warnings.
constexpr TR3302Definition R3302Definitions[] = {
    {1, "String Idle", 1, 1, 0, 3},
    {2, "String Float", 1, 2, 0, 3},
    {3, "String Charge", 1, 3, 0, 3},
    {4, "String Discharge", 1, 4, 0, 3},
    {5, "String State Unknown", 20, 5, 0, 1},
    {6, "Block Charge Voltage High", 6, 3, 1, 1},
    {7, "Block Charge Voltage Warn High", 6, 3, 1, 2},
    {8, "Block Float Voltage High", 6, 2, 1, 1},
    {9, "Block Float Voltage Warn High", 6, 2, 1, 2},
    {10, "Block Float Voltage Low", 6, 2, 2, 1},
    {11, "Block Float Voltage Warn Low", 6, 2, 2, 2},
    {12, "Block Discharge Voltage Low", 6, 4, 2, 1},
    {13, "Block Discharge Voltage Warn Low", 6, 4, 2, 2},
    {14, "Block Idle Voltage Low", 6, 1, 2, 1},
    {15, "Block Idle Voltage Warn Low", 6, 1, 2, 2},
    {16, "Block Float Ripple Voltage Warn High", 7, 2, 1, 2},
    {17, "Block Charge Temperature High", 9, 3, 1, 1},
    {18, "Block Charge Temperature Warn High", 9, 3, 1, 2},
    {19, "Block Charge Temperature Low", 9, 3, 2, 1},
    {20, "Block Charge Temperature Warn Low", 9, 3, 2, 2},
    {21, "Block Float Temperature High", 9, 2, 1, 1},
    {22, "Block Float Temperature Warn High", 9, 2, 1, 2},
    {23, "Block Float Temperature Low", 9, 2, 2, 1},
    {24, "Block Float Temperature Warn Low", 9, 2, 2, 2},
    {25, "Block Discharge Temperature High", 9, 4, 1, 1},
    {26, "Block Discharge Temperature Warn High", 9, 4, 1, 2},
    {27, "Block Discharge Temperature Low", 9, 4, 2, 1},
    {28, "Block Discharge Temperature Warn Low", 9, 4, 2, 2},
    {29, "Block Idle Temperature High", 9, 1, 1, 1},
    {30, "Block Idle Temperature Warn High", 9, 1, 1, 2},
    {31, "Block Idle Temperature Low", 9, 1, 2, 1},
    {32, "Block Idle Temperature Warn Low", 9, 1, 2, 2},
    {33, "Block Ohmic High", 16, 6, 1, 1},
    {34, "Block Ohmic Warn High", 16, 6, 1, 2},
    {35, "Block Ohmic Low", 16, 6, 2, 1},
    {36, "Block Ohmic Warn Low", 16, 6, 2, 2},
    {37, "Ambient Temperature High", 13, 6, 1, 1},
    {38, "Ambient Temperature Warn High", 13, 6, 1, 2},
    {39, "Ambient Temperature Low", 13, 6, 2, 1},
    {40, "Ambient Temperature Warn Low", 13, 6, 2, 2},
    {41, "Block Float Voltage Variation Warn High", 8, 2, 1, 2},
    {42, "Block Discharge Voltage Variation High", 8, 4, 1, 1},
    {43, "Block Discharge Voltage Variation Warn High", 8, 4, 1, 2},
    {44, "Block Idle Voltage Variation Warn High", 8, 1, 1, 2},
    {45, "Block Charge Temperature Variation High", 10, 3, 1, 1},
    {46, "Block Charge Temperature Variation Warn High", 10, 3, 1, 2},
    {47, "Block Float Temperature Variation High", 10, 2, 1, 1},
    {48, "Block Float Temperature Variation Warn High", 10, 2, 1, 2},
    {49, "Block Discharge Temperature Variation High", 10, 4, 1, 1},
    {50, "Block Discharge Temperature Variation Warn High", 10, 4, 1, 2},
    {51, "Block Idle Temperature Variation High", 10, 1, 1, 1},
    {52, "Block Idle Temperature Variation Warn High", 10, 1, 1, 2},
    {53, "String Float Current High", 2, 2, 1, 1},
    {54, "String Charge Current High", 2, 3, 1, 1},
    {55, "String Discharge Current Low", 2, 4, 2, 1},
    {56, "String Float Ripple Current High", 3, 2, 1, 1},
    {57, "String Float Ripple Current Warn High", 3, 2, 1, 2},
    {58, "String Charge Voltage High", 4, 3, 1, 1},
    {59, "String Charge Voltage Warn High", 4, 3, 1, 2},
    {60, "String Float Voltage High", 4, 2, 1, 1},
    {61, "String Float Voltage Warn High", 4, 2, 1, 2},
    {62, "String Float Voltage Low", 4, 2, 2, 1},
    {63, "String Float Voltage Warn Low", 4, 2, 2, 2},
    {64, "String Discharge Voltage Low", 4, 4, 2, 1},
    {65, "String Discharge Voltage Warn Low", 4, 4, 2, 2},
    {66, "String Idle Voltage Low", 4, 1, 2, 1},
    {67, "String Idle Voltage Warn Low", 4, 1, 2, 2},
    {68, "Ambient Temperature Variation Warn High", 14, 6, 1, 2},
    {69, "Ambient-Block Temp. Difference High", 14, 6, 1, 1},
    {70, "Ambient-Block Temp. Difference Warn High", 14, 6, 1, 2},
    {71, "Humidity Warn High", 12, 6, 1, 2},
    {72, "Discharge Period High", 19, 4, 1, 1},
    {73, "Discharge Period Warn High", 19, 4, 1, 2},
    {74, "Ohmic Schedule High", 16, 6, 1, 1},
    {75, "Block Ohmic Variation High", 17, 6, 1, 1},
    {76, "Block Ohmic Variation Warn High", 17, 6, 1, 2},
    {77, "Digital Input Abnormal", 18, 6, 0, 1},
    {78, "High CPU temperature", 20, 6, 0, 1},
    {79, "Low disk space", 20, 6, 0, 2},
    {80, "Out of disk space", 20, 6, 0, 1},
    {81, "Hub status error", 20, 6, 0, 1},
    {82, "mSensor status error", 20, 6, 0, 1},
    {83, "Device comms error", 20, 6, 0, 1},
    {84, "Ambient Temperature Variation High", 14, 6, 1, 1},
    {85, "Charge Period High", 19, 3, 1, 1},
    {86, "Charge Period Warn High", 19, 3, 1, 2},
    {87, "Humidity High", 12, 6, 1, 1},
    {88, "Block Voltage Error", 40, 6, 0, 2},
    {89, "Block Temperature Error", 40, 6, 0, 2},
    {90, "Block Ohmic Error", 40, 6, 0, 2},
    {91, "String Current Error", 40, 6, 0, 2},
    {92, "Ambient Temperature Error", 40, 6, 0, 2},
    {93, "String Ripple Current Error", 40, 6, 0, 2},
    {94, "TRP Over Temperature", 41, 6, 0, 1},
    {95, "Fast TRP Temperature Rise", 41, 6, 0, 1},
    {96, "Slow TRP Temperature Rise", 41, 6, 0, 1},
    {97, "Humidity Error", 40, 6, 0, 1},
    {98, "TRP Thermal Runaway Signalled", 41, 6, 0, 1},
    {102, "Disk Health", 20, 6, 0, 1},
    {103, "CPU health - Intel Atom E38XX D.0 detected", 20, 6, 0, 1},
    {116, "Over Voltage Protection - Cell (Block)", 6, 6, 0, 1},
    {115, "Under Voltage Protection - Cell (Block)", 6, 6, 0, 1},
    {119, "Over Voltage Protection - Rack (String)", 4, 6, 0, 1},
    {128, "Under Voltage Protection - Rack (String)", 4, 6, 0, 1},
    {129, "Rack Cell Voltage Imbalance (String)", 6, 6, 0, 1},
    {130, "Module Voltage Sensing Error", 6, 6, 0, 2},
    {109, "Rack Voltage Sensing Error (String)", 4, 6, 0, 1},
    {133, "Rack Voltage Sensing Error (String)", 4, 6, 0, 2},
    {132, "Module Cell Voltage Imbalance (Block)", 6, 6, 0, 1},
    {114, "Over Temperature Protection - Cell (Block)", 9, 6, 0, 1},
    {106, "Under Temperature Protection - Cell (Block)", 9, 6, 0, 2},
    {107, "Temperature Imbalance (String)", 13, 6, 0, 1},
    {117, "Over Current Protection (Charge)", 2, 6, 0, 1},
    {120, "Over Current Protection (Charge) #2", 2, 6, 0, 1},
    {118, "Over Current Protection (Discharge)", 2, 6, 0, 1},
    {121, "Over Current Protection (Discharge) #2", 2, 6, 0, 1},
    {122, "Over Current Protection (Discharge) #3", 2, 6, 0, 1},
    {123, "Over Current Protection (Discharge) #4", 2, 6, 0, 1},
    {105, "Rack to Module Communication Failure", 42, 6, 0, 1},
    {108, "Rack To System Communication Failure", 42, 6, 0, 2},
    {112, "SW Failure - MCCB", 42, 6, 0, 2},
    {113, "SW Sensor Failure - MCCB", 42, 6, 0, 2},
    {134, "Current Sensing Error", 42, 6, 0, 1},
    {110, "Current Sensing Error", 42, 6, 0, 2},
    {131, "Current IC Error", 42, 6, 0, 1},
    {111, "Fuse Failure", 42, 6, 0, 2},
    {104, "MCCB Open", 42, 6, 0, 1},
    {124, "String State: Offline", 1, 8, 0, 3},
    {125, "String State: Ready", 1, 9, 0, 3},
    {126, "String State: Discharge", 1, 4, 0, 3},
    {127, "String State: Charge", 1, 3, 0, 3},
};

} // namespace

TR3302AlarmDefinitions::TR3302AlarmDefinitions()
{
    PopulateDefinitions();
}

void TR3302AlarmDefinitions::PopulateDefinitions()
{
    for (const TR3302Definition &definition : R3302Definitions)
        AddDefinition(definition.Id, std::string(definition.Description), definition.VeltoAlarmType,
                      definition.StringState, definition.ReadingState, definition.Severity);
}

void TR3302AlarmDefinitions::AddDefinition(int id, const std::string &description, int veltoAlarmType,
                                           int stringState, int readingState, int severity)
{
    TR3302AlarmType &definition = *FDefinitions.Add();
    TItemUpdate bracket(definition, false);
    definition.SetR3302AlarmTypeID(id);
    definition.SetVeltoAlarmTypeId(veltoAlarmType);
    definition.SetDescription(description);
    definition.SetSeverity(severity);
    definition.SetReadingState(readingState);
    definition.SetStringState(stringState);
}

const TR3302AlarmType *TR3302AlarmDefinitions::Find(int id) const
{
    return FDefinitions.GetItemByPrimaryKey(id);
}

int TR3302AlarmDefinitions::CountDefinitions() const
{
    return FDefinitions.Count();
}

int TR3302AlarmDefinitions::GetDefinitionId(int index) const
{
    if (index < 0 || index >= CountDefinitions())
        return -1;
    return FDefinitions.GetItem(index)->GetR3302AlarmTypeID();
}

int TR3302AlarmDefinitions::GetSeverity(int id) const
{
    const TR3302AlarmType *definition = Find(id);
    return definition ? definition->GetSeverity() : 0;
}

int TR3302AlarmDefinitions::GetReadingState(int id) const
{
    const TR3302AlarmType *definition = Find(id);
    return definition ? definition->GetReadingState() : 0;
}

int TR3302AlarmDefinitions::GetStringState(int id) const
{
    const TR3302AlarmType *definition = Find(id);
    return definition ? definition->GetStringState() : ssUnknown;
}

int TR3302AlarmDefinitions::GetVeltoAlarmType(int id) const
{
    const TR3302AlarmType *definition = Find(id);
    return definition ? definition->GetVeltoAlarmTypeId() : -1;
}

int TR3302AlarmDefinitions::GetGroup(int id) const
{
    const TR3302AlarmType *definition = Find(id);
    return definition ? TVeltoAlarmDefinitions::GetGroup(definition->GetVeltoAlarmTypeId()) : -1;
}

std::string TR3302AlarmDefinitions::GetDescription(int id) const
{
    const TR3302AlarmType *definition = Find(id);
    return definition ? definition->GetDescription() : "Unknown Alarm Type";
}

std::string TR3302AlarmDefinitions::GetAlarmDetail(int id) const
{
    return GetDescription(id);
}

void TR3302AlarmDefinitions::ListAlarmTypes(int veltoAlarmType, TIntegerList &ids) const
{
    for (const TR3302AlarmType *definition : FDefinitions.Records())
        if (definition->GetVeltoAlarmTypeId() == veltoAlarmType)
            ids.Add(definition->GetR3302AlarmTypeID());
}

} // namespace model
