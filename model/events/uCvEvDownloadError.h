#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A memory download failed (event type 1008); Detail holds the download's
// log lines joined as one text.

#define TCvEvDownloadError_FIELDS(F) \
    F(String<25000>, Detail)

namespace model {

class TCvEvDownloadError : public TCvEvent {
    KRO_ITEM(TCvEvDownloadError, TCvEvent, TCvEvDownloadError_FIELDS)
};
KRO_ITEM_RULES(TCvEvDownloadError, TCvEvDownloadError_FIELDS)

class TCvEvDownloadErrors : public TItems {
    KRO_ITEMS(TCvEvDownloadErrors, TCvEvDownloadError)
};

} // namespace model
