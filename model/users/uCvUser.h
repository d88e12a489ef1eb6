#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// An operator who logs in. AccessLevel holds the AccessLevelID of the
// user's TAccessLevel, UserPasswordID the key of the TUserPassword. The
// rules (uCvUser_Rules.h) check the contact fields and keep UserName in
// upper case, so user names are held and compared in upper case.

#define TCvUser_FIELDS(F)           \
    F(Integer, UserID)              \
    F(Boolean, AutoEmail)           \
    F(Boolean, AutoSMS)             \
    F(String<100>, EMail)           \
    F(String<30>, Other)            \
    F(String<30>, PhoneNumber)      \
    F(String<30>, SMSNumber)        \
    F(String<20>, UserName)         \
    F(Integer, AccessLevel)         \
    F(Integer, UserPasswordID)

namespace model {

class TCvUser : public TItem {
    KRO_ITEM(TCvUser, TItem, TCvUser_FIELDS)
};
KRO_ITEM_RULES(TCvUser, TCvUser_FIELDS)

class TCvUsers : public TItems {
    KRO_ITEMS(TCvUsers, TCvUser)
};

} // namespace model
