#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// Kept only so that its table exists in every database; nothing reads or
// writes its rows.

#define TLastMemoryUpload_FIELDS(F)     \
    F(Integer, LastMemoryUploadID)      \
    F(Integer, ChainID)                 \
    F(Integer, LastUploadedPosition)    \
    F(DateTime, LastUploadedTimestamp)  \
    F(Integer, LastUploadedTriggerId)   \
    F(Integer, MemoryTypeID)

namespace model {

class TLastMemoryUpload : public TItem {
    KRO_ITEM(TLastMemoryUpload, TItem, TLastMemoryUpload_FIELDS)
};
KRO_ITEM_RULES(TLastMemoryUpload, TLastMemoryUpload_FIELDS)

class TLastMemoryUploads : public TItems {
    KRO_ITEMS(TLastMemoryUploads, TLastMemoryUpload)
};

} // namespace model
