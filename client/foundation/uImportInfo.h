#pragma once

#include "KroShare/uItemClass.h"

// One entry of the client's import list: the job's date, description,
// state and files (FileNameList as comma text), the file being uploaded
// and the steps done.

#define TImportInfo_FIELDS(F)       \
    F(Integer, ImportInfoID)        \
    F(DateTime, Date)               \
    F(String<255>, Description)     \
    F(Integer, State)               \
    F(String<250>, FileName)        \
    F(Integer, FileCount)           \
    F(String<25000>, FileNameList)  \
    F(Single, FilesSize)            \
    F(String<250>, FileUploadName)  \
    F(Integer, FileUploadSize)      \
    F(Integer, FileUploadProgress)  \
    F(Integer, TotalUploadProgress) \
    F(Integer, ProgressTotalSteps)  \
    F(Integer, ProgressActualStep)

using namespace kroshare;

class TImportInfo : public TItem {
    KRO_ITEM(TImportInfo, TItem, TImportInfo_FIELDS)
};
KRO_ITEM_RULES(TImportInfo, TImportInfo_FIELDS)

class TImportInfoes : public TItems {
    KRO_ITEMS(TImportInfoes, TImportInfo)
};
