#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The lasting record of one finished import; State is the TImportJobState
// (uImportJob.h) in which it ended.

#define TImportHistory_FIELDS(F)    \
    F(Integer, ImportHistoryID)     \
    F(Integer, State)               \
    F(String<32>, Sitename)         \
    F(String<256>, Reason)          \
    F(DateTime, EndTime)            \
    F(DateTime, RequestTime)        \
    F(String<256>, BaseFileName)    \
    F(Integer, FilesCount)          \
    F(Integer, TotalFileSize)       \
    F(Boolean, DidDatabaseBackup)   \
    F(DateTime, LastEntry)          \
    F(DateTime, FirstEntry)

namespace model {

class TImportHistory : public TItem {
    KRO_ITEM(TImportHistory, TItem, TImportHistory_FIELDS)
};
KRO_ITEM_RULES(TImportHistory, TImportHistory_FIELDS)

class TImportHistories : public TItems {
    KRO_ITEMS(TImportHistories, TImportHistory)
};

} // namespace model
