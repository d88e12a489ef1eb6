#include "model/events/uCvEvMBAmbientT.h"

KRO_ITEM_IMPLEMENTATION(TCvEvMBAmbientT, TCvEvMBAmbientT_RulesBase, "CvEvMBAmbientT", "EventID", 21,
                        TCvEvMBAmbientT_FIELDS)
