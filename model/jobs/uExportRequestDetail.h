#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One recorded event (a memory of one string, started at Timestamp) that an
// export request covers, with its export status.

#define TExportRequestDetail_FIELDS(F)      \
    F(Integer, ExportRequestDetailID)       \
    F(Integer, StringNumber)                \
    F(Integer, MemoryType)                  \
    F(DateTime, Timestamp)                  \
    F(Integer, ExportStatus)                \
    F(String<32>, ExportStatusDescription)

namespace model {

class TExportRequestDetail : public TItem {
    KRO_ITEM(TExportRequestDetail, TItem, TExportRequestDetail_FIELDS)
};
KRO_ITEM_RULES(TExportRequestDetail, TExportRequestDetail_FIELDS)

class TExportRequestDetails : public TItems {
    KRO_ITEMS(TExportRequestDetails, TExportRequestDetail)
};

} // namespace model
