/*
 * Relays the import manager's update notice to the imports view and carries the user's requested
 * import keys from one session to the next through a file read in the constructor and written in
 * the destructor.
 */
#include "client/foundation/uClientImportInfo.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroSystem.h"

#include <exception>
#include <string>

using namespace kroshare;

TClientImportInfo::TClientImportInfo(TClientImportManager &importMgr)
    : FImportMgr(importMgr), FImportJobFile(ImportJobFile())
{
    FItems.SetSortFields("Date,Description");
    FItems.SetSortAscending(false);
    FImportJobIDList.Load(FImportJobFile);
    FLocalMessage.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &) { Load(); });
    FLocalMessage.Messages().Add("CLEVENT_IMPORTMGR_UPDATE");
}

TClientImportInfo::~TClientImportInfo()
{
    // An exception that left a destructor would end the program, so a failed save stops here as a
    // log entry.
    try {
        FImportJobIDList.Save(FImportJobFile);
    } catch (const std::exception &e) {
        KroLog(std::string("TClientImportInfo: ") + e.what(), kltError);
    }
}

std::filesystem::path TClientImportInfo::ImportJobFile()
{
    return std::filesystem::path(GetFolder(TFolderType::PrivateUserDocuments)) / "Corvane" / "Velto" /
           "RequestedImports.list";
}

void TClientImportInfo::Load()
{
    FItems.Clear();
    TCVLocalMessage::SendMessage("CLEVENT_IMPORTMGR_PROGRESS", "");
}
