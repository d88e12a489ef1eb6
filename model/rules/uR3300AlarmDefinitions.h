#pragma once

#include "KroShare/uIntegerList.h"
#include "model/events/uVeltoAlarmDefinitions.h"
#include "model/rules/uR3300AlarmType.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// The R3300 event types beside the system alarm types it inherits: for each
// event type its description, severity and system alarm type. Filled by the
// constructor; like its base, one instance per thread (lookups remember the
// last find), see R3300AlarmDefinitions().
class TR3300AlarmDefinitions : public TVeltoAlarmDefinitions {
public:
    TR3300AlarmDefinitions();

    // By event type; a type without a row (11, 12 and 13 among the
    // controller's) gives system alarm type -1, an empty description,
    // severity 0 and group -1.
    int GetVeltoAlarmType(int id) const;
    std::string GetDescription(int id) const;
    int GetSeverity(int id) const;
    // The group of the row's system alarm type.
    int GetGroup(int id) const override;
    // Always empty: an R3300 event type has no detail text of its own.
    std::string GetAlarmDetail(int id) const override;

    // Appends the event types of the system alarm type, in table order.
    void ListAlarmTypes(int veltoAlarmType, TIntegerList &ids) const;

protected:
    void AddAlarmType(int id, const std::string &description, int veltoAlarmType, int severity);

private:
    // The row of the event type, or nullptr.
    const TR3300AlarmType *Find(int id) const;

    TR3300AlarmTypes FDefinitions;
};

// The calling thread's table, made on its first use.
const TR3300AlarmDefinitions &R3300AlarmDefinitions();

} // namespace model
