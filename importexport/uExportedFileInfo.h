#pragma once

#include "importexport/uImportExportNamespace.h"
#include "KroShare/uItemClass.h"

// One file an export worker wrote in its current job. Filesize is -1 when
// no file was written; ExportType: 0 summaries, 1 charge, 2 discharge,
// 3 alarms, 4 communication statistics, 5 site structure, 6 site logs.
// Timestamp is the data time of the file, ProcessingDuration the whole
// seconds that fetching the data took. Kept in memory only.

#define TExportedFileInfo_FIELDS(F)   \
    F(Integer, ExportedFileInfoID)    \
    F(Integer, R3300ID)               \
    F(String<512>, Filename)          \
    F(Integer, Filesize)              \
    F(Integer, ExportType)            \
    F(DateTime, Timestamp)            \
    F(Integer, ProcessingDuration)

namespace importexport {

class TExportedFileInfo : public TItem {
    KRO_ITEM(TExportedFileInfo, TItem, TExportedFileInfo_FIELDS)
};
KRO_ITEM_RULES(TExportedFileInfo, TExportedFileInfo_FIELDS)

// Accepts every value as it is.
struct TExportedFileInfo_Rules : TExportedFileInfo_RulesBase {};

class TExportedFileInfoes : public TItems {
    KRO_ITEMS(TExportedFileInfoes, TExportedFileInfo)
};

// The export service's own record classes: registered at its start, before
// any thread runs, and unregistered when it ends.
void RegisterExporterClasses();
void UnRegisterExporterClasses();

} // namespace importexport
