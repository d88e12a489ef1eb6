#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The stored form of a user's password: GetPasswordHash (uKroChallenge.h)
// of the upper-cased user name and the password, never the password itself.
//
// The hash is an unsalted MD5 because the login challenge is computed from
// it, so it is as good as the password to anyone who reads it: records of
// this class are never put into a list sent to a client, and the hash never
// goes into a log line.

#define TUserPassword_FIELDS(F)     \
    F(Integer, UserPasswordID)      \
    F(String<60>, Password)

namespace model {

class TUserPassword : public TItem {
    KRO_ITEM(TUserPassword, TItem, TUserPassword_FIELDS)
};
KRO_ITEM_RULES(TUserPassword, TUserPassword_FIELDS)

class TUserPasswords : public TItems {
    KRO_ITEMS(TUserPasswords, TUserPassword)
};

} // namespace model
