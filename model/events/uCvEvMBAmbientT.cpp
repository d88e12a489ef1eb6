#include "model/events/uCvEvMBAmbientT.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvMBAmbientT, TCvEvMBAmbientT_RulesBase, "CvEvMBAmbientT", "EventID", 21,
                        TCvEvMBAmbientT_FIELDS)

} // namespace model
