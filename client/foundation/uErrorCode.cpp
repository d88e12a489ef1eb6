/*
 * Implements the error-code record from the field list in its header.
 */
#include "client/foundation/uErrorCode.h"

KRO_ITEM_IMPLEMENTATION(TErrorCode, TErrorCode_RulesBase, "ErrorCode", "ErrorCodeID", 1, TErrorCode_FIELDS)
