#include "model/events/uCvEvImpedanceMedian.h"

KRO_ITEM_IMPLEMENTATION(TCvEvImpedanceMedian, TCvEvImpedanceMedian_RulesBase, "CvEvImpedanceMedian", "EventID", 21,
                        TCvEvImpedanceMedian_FIELDS)
