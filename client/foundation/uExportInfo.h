#pragma once

#include "KroShare/uItemClass.h"

// The progress of one export's download: the job's date, description,
// state and files (FileNameList as comma text), the file being fetched
// and the steps done. Only registered, so that lists of it can be made by
// class name.

#define TExportInfo_FIELDS(F)         \
    F(Integer, ExportInfoID)          \
    F(DateTime, Date)                 \
    F(String<255>, Description)       \
    F(Integer, State)                 \
    F(String<250>, FileName)          \
    F(Integer, FileCount)             \
    F(String<25000>, FileNameList)    \
    F(Single, FilesSize)              \
    F(String<250>, FileDownloadName)  \
    F(Integer, FileDownloadSize)      \
    F(Integer, FileDownloadProgress)  \
    F(Integer, TotalDownloadProgress) \
    F(Integer, ProgressTotalSteps)    \
    F(Integer, ProgressActualStep)

using namespace kroshare;

class TExportInfo : public TItem {
    KRO_ITEM(TExportInfo, TItem, TExportInfo_FIELDS)
};
KRO_ITEM_RULES(TExportInfo, TExportInfo_FIELDS)

class TExportInfoes : public TItems {
    KRO_ITEMS(TExportInfoes, TExportInfo)
};
