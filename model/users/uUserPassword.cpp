/*
 * Implements TUserPassword from its field list, with the plain rules base.
 */
#include "model/users/uUserPassword.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TUserPassword, TUserPassword_RulesBase, "UserPassword", "UserPasswordID", 21,
                        TUserPassword_FIELDS)

} // namespace model
