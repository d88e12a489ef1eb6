/*
 * Moves server settings between a TServerSettings record and the settings file. LoadServerSettings
 * fills the record and SaveServerSettings writes it back, using the same section constants and key
 * names. Neither function keeps state, so the record and the file object passed in hold
 * everything.
 */
#include "model/settings/uServerSettings.h"

#include "KroShare/uIniFile.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TServerSettings, TServerSettings_RulesBase, "ServerSettings", "ServerSettingsID", 1,
                        TServerSettings_FIELDS)

namespace {

// Both directions use these section names. Changing one makes existing files fall back to defaults
// for that section's keys.
constexpr const char *ServerSection = "SERVER";
constexpr const char *LogSection = "LOG";
constexpr const char *CommunicationsSection = "COMMUNICATIONS";
constexpr const char *StatusScheduleSection = "STATUS SCHEDULE";

} // namespace

// Every read supplies its own default, so a missing key still overwrites whatever the record held
// before. The key names are repeated as literals in SaveServerSettings and must change in both
// places: a port saved as 5000 under a renamed key would load here as 0.
void LoadServerSettings(TServerSettings &settings, const TIniFile &serverIni)
{
    // Lives until the function returns, so every setter below runs inside this one update.
    TItemUpdate bracket(settings);
    settings.SetDatabasePath(serverIni.ReadString(ServerSection, "DATABASE", "Failed to load!"));
    settings.SetLogVerbose(serverIni.ReadBool(LogSection, "LogVerbose", false));
    settings.SetLogNormal(serverIni.ReadBool(LogSection, "LogNormal", false));
    settings.SetLogDebug(serverIni.ReadBool(LogSection, "LogDebug", false));
    settings.SetLogError(serverIni.ReadBool(LogSection, "LogError", false));
    settings.SetLogException(serverIni.ReadBool(LogSection, "LogException", false));
    // The field and its key have different names; the file's spelling must stay for existing files
    // to be read.
    settings.SetCheckBMSInterval(serverIni.ReadInteger(CommunicationsSection, "CHECKR3KLINK_INTERVAL", 0));
    settings.SetNotifyPort(serverIni.ReadInteger(ServerSection, "SERVER_NOTIFY_PORT", 0));
    settings.SetLocation(serverIni.ReadString(ServerSection, "SERVER_LOCATION", ""));
    settings.SetCountry(serverIni.ReadString(ServerSection, "SERVER_COUNTRY", ""));
    settings.SetReadingStatusEnabled(serverIni.ReadBool(StatusScheduleSection, "READING_STATUS_ENABLED", false));
    // The only numeric setting here whose default is not 0; a load followed by a save writes 60
    // into a file that lacked the key.
    settings.SetReadingStatusTimeInterval(
        serverIni.ReadInteger(StatusScheduleSection, "READING_STATUS_TIME_INTERVAL", 60));
    settings.SetForceReadingStatusSchedule(
        serverIni.ReadBool(StatusScheduleSection, "FORCE_READING_STATUS_SCHEDULE", false));
}

void SaveServerSettings(const TServerSettings &settings, TIniFile &serverIni)
{
    // Skipping an empty path keeps a record without one from erasing the configured database.
    if (!settings.GetDatabasePath().empty())
        serverIni.WriteString(ServerSection, "DATABASE", settings.GetDatabasePath());
    serverIni.WriteBool(LogSection, "LogVerbose", settings.GetLogVerbose());
    serverIni.WriteBool(LogSection, "LogNormal", settings.GetLogNormal());
    serverIni.WriteBool(LogSection, "LogDebug", settings.GetLogDebug());
    serverIni.WriteBool(LogSection, "LogError", settings.GetLogError());
    serverIni.WriteBool(LogSection, "LogException", settings.GetLogException());
    serverIni.WriteInteger(CommunicationsSection, "CHECKR3KLINK_INTERVAL", settings.GetCheckBMSInterval());
    serverIni.WriteInteger(ServerSection, "SERVER_NOTIFY_PORT", settings.GetNotifyPort());
    // Unlike the database path, an empty location or country is written and replaces the earlier
    // text.
    serverIni.WriteString(ServerSection, "SERVER_LOCATION", settings.GetLocation());
    serverIni.WriteString(ServerSection, "SERVER_COUNTRY", settings.GetCountry());
    serverIni.WriteBool(StatusScheduleSection, "READING_STATUS_ENABLED", settings.GetReadingStatusEnabled());
    serverIni.WriteInteger(StatusScheduleSection, "READING_STATUS_TIME_INTERVAL",
                           settings.GetReadingStatusTimeInterval());
    serverIni.WriteBool(StatusScheduleSection, "FORCE_READING_STATUS_SCHEDULE",
                        settings.GetForceReadingStatusSchedule());
}

} // namespace model
