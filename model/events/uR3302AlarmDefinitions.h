#pragma once

#include "KroShare/uIntegerList.h"
#include "model/events/uR3302AlarmType.h"
#include "model/events/uVeltoAlarmDefinitions.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// The catalogue of alarm definitions of an R3302 controller, beside the
// system alarm types it inherits: for each definition id its name, severity,
// the string state and reading state it stands for, and its system alarm
// type. With it an R3302 alarm becomes an event like any other controller's.
// Filled by the constructor; like its base, one instance per thread.
class TR3302AlarmDefinitions : public TVeltoAlarmDefinitions {
public:
    TR3302AlarmDefinitions();

    // The number of R3302 definitions, and their ids by position in table
    // order (-1 outside 0 to CountDefinitions() - 1). The base's
    // CountDefinitions counts the system alarm types.
    int CountDefinitions() const;
    int GetDefinitionId(int index) const;

    // By definition id; an unknown id gives severity 0, reading state 0,
    // string state 5 (unknown), system alarm type -1 and group -1.
    int GetSeverity(int id) const;
    int GetReadingState(int id) const;
    int GetStringState(int id) const;
    int GetVeltoAlarmType(int id) const;
    // The group of the definition's system alarm type.
    int GetGroup(int id) const override;
    // The definition's name; "Unknown Alarm Type" for an unknown id.
    std::string GetDescription(int id) const;
    std::string GetAlarmDetail(int id) const override;

    // Appends the ids of the definitions of the system alarm type, in table
    // order.
    void ListAlarmTypes(int veltoAlarmType, TIntegerList &ids) const;

protected:
    void PopulateDefinitions();
    void AddDefinition(int id, const std::string &description, int veltoAlarmType, int stringState,
                       int readingState, int severity);

private:
    // The definition with the id, or nullptr.
    const TR3302AlarmType *Find(int id) const;

    TR3302AlarmTypes FDefinitions;
};

} // namespace model
