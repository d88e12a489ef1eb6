#pragma once

#include "model/events/uVeltoAlarmDescription.h"
#include "model/uModelNamespace.h"

#include <initializer_list>
#include <string>

namespace model {

// The details an alarm of a system alarm type carries.
enum class TVeltoAlarmFilters { STRING_STATE, READING_STATE, STRING_NUMBER, MONOBLOCK_NUMBER, CHANNEL_NUMBER };

class TVeltoAlarmFiltersSet {
public:
    constexpr TVeltoAlarmFiltersSet() = default;
    constexpr TVeltoAlarmFiltersSet(std::initializer_list<TVeltoAlarmFilters> filters)
    {
        for (const TVeltoAlarmFilters filter : filters)
            FBits |= Bit(filter);
    }
    constexpr bool Contains(TVeltoAlarmFilters filter) const { return (FBits & Bit(filter)) != 0; }

private:
    static constexpr unsigned Bit(TVeltoAlarmFilters filter) { return 1u << static_cast<unsigned>(filter); }

    unsigned FBits = 0;
};

// The system alarm types into which every alarm is sorted, whatever
// controller raised it (TCvEvent::VeltoAlarmTypeId). The table is fixed and
// filled by the constructor. Lookups go through the list's key index, which
// remembers its last find: each thread that needs a table builds its own.
// Controller tables derive from it and map their own alarm ids onto these
// types.
class TVeltoAlarmDefinitions {
public:
    TVeltoAlarmDefinitions();
    virtual ~TVeltoAlarmDefinitions() = default;
    TVeltoAlarmDefinitions(const TVeltoAlarmDefinitions &) = delete;
    TVeltoAlarmDefinitions &operator=(const TVeltoAlarmDefinitions &) = delete;

    // The number of system alarm types, and their ids by position in table
    // order (-1 outside 0 to CountDefinitions() - 1).
    int CountDefinitions() const;
    int GetAlarmTypeAtIndex(int index) const;

    // The group of the type; -1 for an unknown id.
    virtual int GetGroup(int id) const;
    // The type's name; "Unknown" for an unknown id.
    std::string DescribeAlarm(int id) const;
    // "Unknown" here; a controller table names its own alarms.
    virtual std::string GetAlarmDetail(int id) const;

    // The details alarms of the type carry; false for an unknown id.
    bool HasStringState(int id) const;
    bool HasReadingState(int id) const;
    bool HasStringNumber(int id) const;
    bool HasMonoblockNumber(int id) const;
    bool HasChannelNumber(int id) const;

protected:
    void RegisterAlarmTypes();
    void RegisterAlarmType(int id, const std::string &description, int group, int deviceType,
                           TVeltoAlarmFiltersSet flags);

private:
    // The type with the id, or nullptr.
    const TVeltoAlarmDescription *Find(int id) const;

    TVeltoAlarmDescriptions FDescriptions;
};

} // namespace model
