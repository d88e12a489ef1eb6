#include "model/events/uCvEvDownloadError.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvDownloadError, TCvEvDownloadError_RulesBase, "CvEvDownloadError", "EventID", 21,
                        TCvEvDownloadError_FIELDS)

} // namespace model
