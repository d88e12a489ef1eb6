#include "model/events/uCvEvTemperature.h"

KRO_ITEM_IMPLEMENTATION(TCvEvTemperature, TCvEvTemperature_RulesBase, "CvEvTemperature", "EventID", 21,
                        TCvEvTemperature_FIELDS)
