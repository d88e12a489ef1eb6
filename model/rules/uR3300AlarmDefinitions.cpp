/*
 * Links each R3300 alarm id to a description, a Velto alarm type and a severity. The constructor
 * copies the fixed rows into FDefinitions, and the getters look a record up there by its id. The
 * group takes a second step, through the Velto type of the record found. An unknown id gives a
 * neutral result instead of an error.
 */
#include "model/rules/uR3300AlarmDefinitions.h"

#include <string_view>

namespace model {

namespace {

struct TR3300Row {
    int Id;
    std::string_view Description;
    // Several ids may share one type, so the way back from type to id gives a list.
    int VeltoAlarmType;
    int Severity;
};

// In table order: the controller's alarms, then the server's own events.
constexpr TR3300Row R3300Rows[] = {
    {1, "Monoblock Voltage", 6, 1},
    {2, "Temperature", 13, 1},
    {3, "Current", 2, 1},
    {6, "String Voltage", 4, 1},
    {7, "String State", 1, 3},
    {8, "Monoblock Variation", 8, 1},
    {14, "Digital Input", 18, 1},
    {15, "Impedance Baseline", 16, 1},
    {16, "Impedance Variation", 17, 1},
    {17, "Post Temperature", 9, 1},
    {18, "Post Temperature Variation", 10, 1},
    {19, "Monoblock Idle Voltage", 6, 1},
    {9, "Memory Error", 20, 1},
    {10, "Mains Failure", 20, 1},
    {5, "Slave Offline", 20, 1},
    {1002, "Email Failure", 20, 1},
    {1003, "Email-SMS Failure", 20, 1},
    {1008, "Download Error", 20, 1},
    {1009, "System Name Error", 20, 1},
    {1010, "Mail Error", 20, 1},
    {1011, "Time Synchronization Error", 20, 1},
    {1012, "Disk Space", 20, 1},
    {4, "Sensor Failure", 20, 1},
};

} // namespace

TR3300AlarmDefinitions::TR3300AlarmDefinitions()
{
    for (const TR3300Row &row : R3300Rows)
        AddAlarmType(row.Id, std::string(row.Description), row.VeltoAlarmType, row.Severity);
}

void TR3300AlarmDefinitions::AddAlarmType(int id, const std::string &description, int veltoAlarmType, int severity)
{
    TR3300AlarmType &type = *FDefinitions.Add();
    // Stays in scope until the function returns, so it spans all four setters.
    TItemUpdate bracket(type, false);
    type.SetR3300AlarmTypeID(id);
    type.SetVeltoAlarmTypeId(veltoAlarmType);
    type.SetDescription(description);
    type.SetSeverity(severity);
}

const TR3300AlarmType *TR3300AlarmDefinitions::Find(int id) const
{
    return FDefinitions.GetItemByPrimaryKey(id);
}

int TR3300AlarmDefinitions::GetVeltoAlarmType(int id) const
{
    const TR3300AlarmType *type = Find(id);
    return type ? type->GetVeltoAlarmTypeId() : -1;
}

std::string TR3300AlarmDefinitions::GetDescription(int id) const
{
    const TR3300AlarmType *type = Find(id);
    return type ? type->GetDescription() : std::string();
}

int TR3300AlarmDefinitions::GetSeverity(int id) const
{
    const TR3300AlarmType *type = Find(id);
    // The table's severities are 1 and 3, so 0 can only mean an unknown id.
    return type ? type->GetSeverity() : 0;
}

int TR3300AlarmDefinitions::GetGroup(int id) const
{
    const TR3300AlarmType *type = Find(id);
    return type ? TVeltoAlarmDefinitions::GetGroup(type->GetVeltoAlarmTypeId()) : -1;
}

std::string TR3300AlarmDefinitions::GetAlarmDetail(int) const
{
    return {};
}

void TR3300AlarmDefinitions::ListAlarmTypes(int veltoAlarmType, TIntegerList &ids) const
{
    // Adds to `ids` without clearing it first; type 6 contributes 1 and 19.
    for (const TR3300AlarmType *type : FDefinitions.Records())
        if (type->GetVeltoAlarmTypeId() == veltoAlarmType)
            ids.Add(type->GetR3300AlarmTypeID());
}

const TR3300AlarmDefinitions &R3300AlarmDefinitions()
{
    // Built on a thread's first call and destroyed when that thread ends, so the returned
    // reference must not outlive the thread.
    thread_local const TR3300AlarmDefinitions definitions;
    return definitions;
}

} // namespace model
