#pragma once

#include <span>
#include <string>

#include "model/uModelNamespace.h"

namespace model {

// The captions, editor kinds, form visibility and value texts of the domain
// records' fields, entered into the caption registry (uItemFieldValues.h)
// for the record views, grids and editors. An entry made for TCvEvent serves
// every event kind.

// An alarm type id with its description.
struct TAlarmTypeCaption {
    int Id;
    std::string Description;
};

// Fills the registry, once per program; later calls do nothing. The value
// texts of TCvEvent.VeltoAlarmTypeId are the system alarm types and those of
// TCvEvR3302.AlarmDefinitionId the R3302 alarm definitions, each in the
// index order of its definitions.
void RegisterCaptionTable(std::span<const TAlarmTypeCaption> veltoAlarmTypes,
                          std::span<const TAlarmTypeCaption> r3302AlarmDefinitions);

// The same with the system's own alarm tables, as programs register it at
// start.
void RegisterCaptionTable();

} // namespace model
