#include "model/settings/uEmailSettings.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"

#include <array>

namespace model {

KRO_ITEM_IMPLEMENTATION(TEmailSettings, TEmailSettings_RulesBase, "EmailSettings", "EmailSettingsID", 1,
                        TEmailSettings_FIELDS)

namespace {

constexpr const char *DispatcherSection = "SERVER";
// The dispatcher's own drop folders: the server leaves alarm and
// notification files in its one drop folder, and the dispatcher looks in both.
constexpr const char *DispatcherFolderSection = "directories";
constexpr std::array<const char *, 2> DispatcherDropKeys{"alarms_drop", "immediate_drop"};
constexpr const char *ServerSection = "EMAIL";
constexpr const char *LegacyPasswordKey = "MAIL_ACCOUNT_PASSWORD";
constexpr const char *Missing = "Failed to load";
// What the dispatcher reads: the host here, the account and password from
// the store unless "encrypted" is present, in which case the file's own
// "username" and "password" win; so those three keys must go.
constexpr const char *HostKey = "host";
constexpr std::array<const char *, 3> StoreOverridingKeys{"username", "password", "encrypted"};
// Keys the dispatcher never read.
constexpr std::array<const char *, 2> UnreadKeys{"MAIL_ACCOUNT_HOST", "MAIL_ACCOUNT_USER"};

} // namespace

void LoadEmailSettings(TEmailSettings &settings, const TIniFile &dispatcherIni, const TIniFile &serverIni,
                       const TVeltoSecurity &store)
{
    TItemUpdate bracket(settings);
    settings.SetDropFolder(dispatcherIni.ReadString(DispatcherSection, "DROPFOLDER", Missing));
    settings.SetSMTPServer(dispatcherIni.ReadString(DispatcherSection, HostKey, Missing));
    settings.SetAccount(store.ReadData(VeltoSecuritySlot::MailAuthentication) == "TRUE"
                            ? store.ReadData(VeltoSecuritySlot::MailUser)
                            : std::string());
    settings.SetPassword("");
    settings.SetHeaderFrom(serverIni.ReadString(ServerSection, "MAIL_FROM_ADDR_DES", Missing));
    settings.SetHeaderFromAddress(serverIni.ReadString(ServerSection, "MAIL_FROM_ADDR", Missing));
    settings.SetHeaderSubject(serverIni.ReadString(ServerSection, "MAIL_SUBJECT_HDR", Missing));
    settings.SetSMSGateway(serverIni.ReadString(ServerSection, "SMS_EMAIL_ADDR", Missing));
}

void WriteMailAccount(TVeltoSecurity &store, const std::string &user, const std::string &password)
{
    if (user.empty()) {
        store.WriteData(VeltoSecuritySlot::MailAuthentication, "FALSE");
        store.WriteData(VeltoSecuritySlot::MailUser, "");
        store.WriteData(VeltoSecuritySlot::MailPassword, "");
        return;
    }
    store.WriteData(VeltoSecuritySlot::MailAuthentication, "TRUE");
    store.WriteData(VeltoSecuritySlot::MailUser, user);
    if (!password.empty())
        store.WriteData(VeltoSecuritySlot::MailPassword, password);
}

void SaveEmailSettings(const TEmailSettings &settings, TIniFile &dispatcherIni, TIniFile &serverIni,
                       TVeltoSecurity &store)
{
    dispatcherIni.WriteString(DispatcherSection, "DROPFOLDER", settings.GetDropFolder());
    for (const char *key : DispatcherDropKeys)
        dispatcherIni.WriteString(DispatcherFolderSection, key, settings.GetDropFolder());
    dispatcherIni.WriteString(DispatcherSection, HostKey, settings.GetSMTPServer());

    // The store is saved before the old keys go, so a failure loses nothing.
    // An empty account turns authentication off and forgets the credentials.
    const std::string legacyPassword = dispatcherIni.ReadString(DispatcherSection, LegacyPasswordKey, "");
    std::string password = settings.GetPassword();
    if (password.empty() && store.ReadData(VeltoSecuritySlot::MailPassword).empty())
        password = legacyPassword;
    WriteMailAccount(store, settings.GetAccount(), password);
    store.SaveToFile();
    for (const char *key : {LegacyPasswordKey, UnreadKeys[0], UnreadKeys[1], StoreOverridingKeys[0],
                            StoreOverridingKeys[1], StoreOverridingKeys[2]})
        if (dispatcherIni.ValueExists(DispatcherSection, key))
            dispatcherIni.DeleteKey(DispatcherSection, key);

    serverIni.WriteString(ServerSection, "EMAIL_DROPFOLDER", settings.GetDropFolder());
    serverIni.WriteString(ServerSection, "SMS_EMAIL_ADDR", settings.GetSMSGateway());
    serverIni.WriteString(ServerSection, "MAIL_FROM_ADDR_DES", settings.GetHeaderFrom());
    serverIni.WriteString(ServerSection, "MAIL_FROM_ADDR", settings.GetHeaderFromAddress());
    serverIni.WriteString(ServerSection, "MAIL_SUBJECT_HDR", settings.GetHeaderSubject());
}

} // namespace model
