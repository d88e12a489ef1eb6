#pragma once

#include "KroShare/uItemClass.h"

// One file as the server describes it to a client (the list of its log
// files). Transferred only.

#define TFileInformation_FIELDS(F)  \
    F(Integer, FileInformationID)   \
    F(String<5000>, Filename)       \
    F(Integer, Filesize)            \
    F(DateTime, Filemodified)

namespace kroshare {

class TFileInformation : public TItem {
    KRO_ITEM(TFileInformation, TItem, TFileInformation_FIELDS)
};
KRO_ITEM_RULES(TFileInformation, TFileInformation_FIELDS)

class TFileInformations : public TItems {
    KRO_ITEMS(TFileInformations, TFileInformation)
};

} // namespace kroshare
