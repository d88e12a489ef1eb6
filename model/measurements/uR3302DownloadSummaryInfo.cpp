/*
 * Implements the record of a continuous log from its field list, at object version 1.
 */
#include "model/measurements/uR3302DownloadSummaryInfo.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3302DownloadSummaryInfo, TR3302DownloadSummaryInfo_RulesBase, "R3302DownloadSummaryInfo",
                        "R3302DownloadSummaryInfoID", 1, TR3302DownloadSummaryInfo_FIELDS)

} // namespace model
