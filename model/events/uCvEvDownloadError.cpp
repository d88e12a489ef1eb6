#include "model/events/uCvEvDownloadError.h"

KRO_ITEM_IMPLEMENTATION(TCvEvDownloadError, TCvEvDownloadError_RulesBase, "CvEvDownloadError", "EventID", 21,
                        TCvEvDownloadError_FIELDS)
