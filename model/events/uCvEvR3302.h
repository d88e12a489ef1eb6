#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// An R3302 alarm (event type 1013): the controller's alarm definition and
// the scope-hierarchy item (string, monoblock or device) it concerns. The
// TRP fields carry the thermal-runaway status of the alarm's string when the
// controller reported one; each time counts only when its Has flag is on.

#define TCvEvR3302_FIELDS(F)           \
    F(Integer, AlarmDefinitionId)      \
    F(Integer, ScopeHierarchyId)       \
    F(Boolean, TRPAvailable)           \
    F(Boolean, TRPHasSignalStartAt)    \
    F(DateTime, TRPSignalStartAt)      \
    F(Boolean, TRPHasWarningStartedAt) \
    F(DateTime, TRPWarningStartedAt)

namespace model {

class TCvEvR3302 : public TCvEvent {
    KRO_ITEM(TCvEvR3302, TCvEvent, TCvEvR3302_FIELDS)
};
KRO_ITEM_RULES(TCvEvR3302, TCvEvR3302_FIELDS)

class TCvEvR3302s : public TItems {
    KRO_ITEMS(TCvEvR3302s, TCvEvR3302)
};

} // namespace model
