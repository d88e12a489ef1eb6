#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

namespace kroshare {
class TIniFile;
class TVeltoSecurity;
} // namespace kroshare

namespace model {

// The mail settings as they travel to a client and back: DropFolder,
// Account and SMTPServer live in the e-mail dispatcher's settings file
// (CvEmailDispatcher.ini, section SERVER), SMSGateway and the three header
// fields in the server's (section EMAIL). The password lives in the
// credentials store only: it comes in from a client to be stored and never
// goes out.

#define TEmailSettings_FIELDS(F)    \
    F(Integer, EmailSettingsID)     \
    F(String<>, DropFolder)         \
    F(String<>, Account)            \
    F(String<>, Password)           \
    F(String<>, SMTPServer)         \
    F(String<>, SMSGateway)         \
    F(String<>, HeaderFrom)         \
    F(String<>, HeaderFromAddress)  \
    F(String<>, HeaderSubject)

class TEmailSettings : public TItem {
    KRO_ITEM(TEmailSettings, TItem, TEmailSettings_FIELDS)
};
KRO_ITEM_RULES(TEmailSettings, TEmailSettings_FIELDS)

class TEmailSettingses : public TItems {
    KRO_ITEMS(TEmailSettingses, TEmailSettings)
};

// Fills the record from both files and the store (the account, when the
// store has authentication on; else empty); a missing key gives "Failed to
// load". Password is always left empty.
void LoadEmailSettings(TEmailSettings &settings, const TIniFile &dispatcherIni, const TIniFile &serverIni,
                       const TVeltoSecurity &store);
// The dispatcher's SMTP account in the store, as the dispatcher reads it:
// for a user, slot 4 "TRUE" with the user in slot 5 and the password in
// slot 6 (an empty password keeps the stored one, which a client never
// sees); for an empty user, slot 4 "FALSE" with slots 5 and 6 emptied. In
// memory only: the caller saves the store.
void WriteMailAccount(TVeltoSecurity &store, const std::string &user, const std::string &password);

// Writes the record back to both files (DropFolder also as the server's
// EMAIL_DROPFOLDER and the dispatcher's [directories] "alarms_drop" and
// "immediate_drop", SMTPServer as the dispatcher's "host") and the account
// with Password into the store (WriteMailAccount), which is saved. The
// dispatcher's "username", "password" and "encrypted", which would override
// the store, are removed. A clear-text MAIL_ACCOUNT_PASSWORD left in the dispatcher's
// file by an older installation is removed, moved into the store first when
// the store holds no password.
void SaveEmailSettings(const TEmailSettings &settings, TIniFile &dispatcherIni, TIniFile &serverIni,
                       TVeltoSecurity &store);

} // namespace model
