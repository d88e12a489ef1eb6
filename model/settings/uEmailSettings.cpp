#include "model/settings/uEmailSettings.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"

KRO_ITEM_IMPLEMENTATION(TEmailSettings, TEmailSettings_RulesBase, "EmailSettings", "EmailSettingsID", 1,
                        TEmailSettings_FIELDS)

namespace {

constexpr const char *DispatcherSection = "SERVER";
constexpr const char *ServerSection = "EMAIL";
constexpr const char *LegacyPasswordKey = "MAIL_ACCOUNT_PASSWORD";
constexpr const char *Missing = "Failed to load";

} // namespace

void LoadEmailSettings(TEmailSettings &settings, const TIniFile &dispatcherIni, const TIniFile &serverIni)
{
    TItemUpdate bracket(settings);
    settings.SetDropFolder(dispatcherIni.ReadString(DispatcherSection, "DROPFOLDER", Missing));
    settings.SetSMTPServer(dispatcherIni.ReadString(DispatcherSection, "MAIL_ACCOUNT_HOST", Missing));
    settings.SetAccount(dispatcherIni.ReadString(DispatcherSection, "MAIL_ACCOUNT_USER", Missing));
    settings.SetPassword("");
    settings.SetHeaderFrom(serverIni.ReadString(ServerSection, "MAIL_FROM_ADDR_DES", Missing));
    settings.SetHeaderFromAddress(serverIni.ReadString(ServerSection, "MAIL_FROM_ADDR", Missing));
    settings.SetHeaderSubject(serverIni.ReadString(ServerSection, "MAIL_SUBJECT_HDR", Missing));
    settings.SetSMSGateway(serverIni.ReadString(ServerSection, "SMS_EMAIL_ADDR", Missing));
}

void SaveEmailSettings(const TEmailSettings &settings, TIniFile &dispatcherIni, TIniFile &serverIni,
                       TVeltoSecurity &store)
{
    dispatcherIni.WriteString(DispatcherSection, "DROPFOLDER", settings.GetDropFolder());
    dispatcherIni.WriteString(DispatcherSection, "MAIL_ACCOUNT_HOST", settings.GetSMTPServer());
    dispatcherIni.WriteString(DispatcherSection, "MAIL_ACCOUNT_USER", settings.GetAccount());

    // The store is saved before the old key goes, so a failure loses nothing.
    const std::string legacyPassword = dispatcherIni.ReadString(DispatcherSection, LegacyPasswordKey, "");
    std::string password = settings.GetPassword();
    if (password.empty() && store.ReadData(VeltoSecuritySlot::MailPassword).empty())
        password = legacyPassword;
    if (!password.empty()) {
        store.WriteData(VeltoSecuritySlot::MailPassword, password);
        store.SaveToFile();
    }
    if (dispatcherIni.ValueExists(DispatcherSection, LegacyPasswordKey))
        dispatcherIni.DeleteKey(DispatcherSection, LegacyPasswordKey);

    serverIni.WriteString(ServerSection, "EMAIL_DROPFOLDER", settings.GetDropFolder());
    serverIni.WriteString(ServerSection, "SMS_EMAIL_ADDR", settings.GetSMSGateway());
    serverIni.WriteString(ServerSection, "MAIL_FROM_ADDR_DES", settings.GetHeaderFrom());
    serverIni.WriteString(ServerSection, "MAIL_FROM_ADDR", settings.GetHeaderFromAddress());
    serverIni.WriteString(ServerSection, "MAIL_SUBJECT_HDR", settings.GetHeaderSubject());
}
