#pragma once

#include "KroShare/uItemClass.h"

// One entry of the controller error-code catalogue (ErrorCodes.ini): the
// controller model as the file writes it ("R3300", "R3302"), the group the
// code belongs to, the code a controller reports in place of a reading, and
// its explanation. The key is the entry's number in loading order.

#define TErrorCode_FIELDS(F)       \
    F(Integer, ErrorCodeID)        \
    F(String<64>, MonitorType)     \
    F(String<128>, GroupName)      \
    F(String<8>, ErrorCode)        \
    F(String<256>, Description)

using namespace kroshare;

class TErrorCode : public TItem {
    KRO_ITEM(TErrorCode, TItem, TErrorCode_FIELDS)
};
KRO_ITEM_RULES(TErrorCode, TErrorCode_FIELDS)

class TErrorCodes : public TItems {
    KRO_ITEMS(TErrorCodes, TErrorCode)
};
