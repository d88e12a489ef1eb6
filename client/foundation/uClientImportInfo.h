#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uImportInfo.h"
#include "client/foundation/uRequestedIDList.h"

#include <filesystem>

using namespace kroshare;

class TClientImportManager;

// The imports view's relay of the import manager's update notice: on
// "CLEVENT_IMPORTMGR_UPDATE" it empties its entries and announces
// "CLEVENT_IMPORTMGR_PROGRESS". It keeps the keys of the imports this user
// asked for in RequestedImports.list, read at creation and written back at
// destruction. Window thread only; the manager must outlive it.
class TClientImportInfo {
public:
    explicit TClientImportInfo(TClientImportManager &importMgr);
    // Writes the key list when it holds a key; a file that cannot be written
    // is logged, never raised.
    ~TClientImportInfo();
    TClientImportInfo(const TClientImportInfo &) = delete;
    TClientImportInfo &operator=(const TClientImportInfo &) = delete;

    void Load();

    // The user's documents folder, then Corvane/Velto/RequestedImports.list.
    static std::filesystem::path ImportJobFile();

    TImportInfoes &Items() { return FItems; }
    const TRequestedIDList &ImportJobIDs() const { return FImportJobIDList; }
    TClientImportManager &ImportMgr() const { return FImportMgr; }

private:
    TImportInfoes FItems;
    TClientImportManager &FImportMgr;
    TRequestedIDList FImportJobIDList;
    const std::filesystem::path FImportJobFile;
    // Last: it stops hearing before the rest goes.
    TCVLocalMessage FLocalMessage{"TClientImportInfo"};
};
