#include "model/events/uCvEvModuleFailure.h"

KRO_ITEM_IMPLEMENTATION(TCvEvModuleFailure, TCvEvModuleFailure_RulesBase, "CvEvModuleFailure", "EventID", 21,
                        TCvEvModuleFailure_FIELDS)
