#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One continuous log of one string of an R3302: one record per string and
// log time of the controller's list. Timestamp identifies the log (see
// uLogIdentifier.h); its summaries are stored with MonitorId in ID1, the
// string number in ID2 and Timestamp in ID3, which is how a log already
// downloaded is recognised. MonitorId is 0 in the controller's own list and
// the controller's R3300ID in the list of logs still to download.

#define TR3302DownloadSummaryInfo_FIELDS(F)  \
    F(Integer, R3302DownloadSummaryInfoID)   \
    F(Integer, StringNumber)                 \
    F(Integer, MonitorId)                    \
    F(Integer, Timestamp)

namespace model {

class TR3302DownloadSummaryInfo : public TItem {
    KRO_ITEM(TR3302DownloadSummaryInfo, TItem, TR3302DownloadSummaryInfo_FIELDS)
};
KRO_ITEM_RULES(TR3302DownloadSummaryInfo, TR3302DownloadSummaryInfo_FIELDS)

class TR3302DownloadSummaryInfoes : public TItems {
    KRO_ITEMS(TR3302DownloadSummaryInfoes, TR3302DownloadSummaryInfo)
};

} // namespace model
