/*
 * Implements TCvUser with TCvUser_Rules in place of the plain rules base.
 */
#include "model/users/uCvUser.h"

#include "model/users/uCvUser_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvUser, TCvUser_Rules, "User", "UserID", 21, TCvUser_FIELDS)

} // namespace model
