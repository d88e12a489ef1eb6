#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A control message for the export service in record form. Transferred
// only; the clients' control requests travel as TExportJob rows instead.

#define TExportControl_FIELDS(F)    \
    F(Integer, ExportControlID)     \
    F(Integer, Control)             \
    F(String<1024>, Params)

namespace model {

class TExportControl : public TItem {
    KRO_ITEM(TExportControl, TItem, TExportControl_FIELDS)
};
KRO_ITEM_RULES(TExportControl, TExportControl_FIELDS)

class TExportControls : public TItems {
    KRO_ITEMS(TExportControls, TExportControl)
};

} // namespace model
