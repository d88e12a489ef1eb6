#include "importexport/uExportedFileInfo.h"

namespace importexport {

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

} // namespace importexport
