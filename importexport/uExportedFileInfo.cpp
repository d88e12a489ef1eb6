#include "importexport/uExportedFileInfo.h"

KRO_ITEM_IMPLEMENTATION(TExportedFileInfo, TExportedFileInfo_Rules, "ExportedFileInfo", "ExportedFileInfoID", 1,
                        TExportedFileInfo_FIELDS)

void RegisterExporterClasses()
{
    TExportedFileInfoes::Register();
}

void UnRegisterExporterClasses()
{
    TExportedFileInfoes::UnRegister();
}
