#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

namespace model {

// One import request and its progress, shared by the client, the server and
// the import service. R3300ID -1 leaves it to the import service to find the
// site from the imported file. RequiresUpdate marks a file that the client
// uploaded through the server: the import service then looks for it in its
// own import folder, by the last part of FileName. ImportType is never set.

// The numbers stored in State (and in TImportHistory.State).
enum TImportJobState : int {
    ijsNew = 0,
    ijsRequested = 1,
    ijsProcessing = 2,
    ijsGenerated = 3,
    ijsFailed = 4,
    ijsCancelled = 5,
    ijsUploading = 6,
    ijsUploaded = 7,
    ijsBackup = 8,
    ijsComplete = 9,
    ijsCompleteWithNewSite = 10,
};

#define TImportJob_FIELDS(F)        \
    F(Integer, ImportJobID)         \
    F(Integer, ImportType)          \
    F(Integer, State)               \
    F(String<255>, Reason)          \
    F(Integer, ProgressTotalSteps)  \
    F(Integer, ProgressActualStep)  \
    F(String<20>, UserName)         \
    F(Integer, R3300ID)             \
    F(String<256>, Description)     \
    F(String<256>, FileName)        \
    F(String<25000>, UserNote)      \
    F(String<1024>, Parameters)     \
    F(DateTime, RequestTime)        \
    F(DateTime, StartTime)          \
    F(Integer, ProcessingTime)      \
    F(DateTime, EndTime)            \
    F(Integer, FilesCount)          \
    F(String<25000>, FileNameList)  \
    F(Single, FilesSize)            \
    F(Boolean, RequiresUpdate)      \
    F(Single, GeneratedTime)        \
    F(String<32>, Sitename)

class TImportJob : public TItem {
    KRO_ITEM(TImportJob, TItem, TImportJob_FIELDS)
};
KRO_ITEM_RULES(TImportJob, TImportJob_FIELDS)

class TImportJobs : public TItems {
    KRO_ITEMS(TImportJobs, TImportJob)
};

} // namespace model
