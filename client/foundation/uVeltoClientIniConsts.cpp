#include "client/foundation/uVeltoClientIniConsts.h"

#include "KroShare/uBase64.h"
#include "KroShare/uBlowfish.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "model/settings/uCvSetupFile.h"
#include "platform/uAtomicFile.h"
#include "platform/uProgramFolder.h"
#include "platform/uVeltoDomain.h"

#include <charconv>
#include <optional>
#include <chrono>
#include <mutex>
#include <utility>

using namespace kroshare;
using namespace model;

namespace {

constexpr const char *ServerSection = "SERVER";
constexpr const char *GeneralSection = "GENERAL_SETTINGS";
constexpr const char *DebugSection = "DEBUG";

struct THolder {
    std::mutex Lock;  // guards Settings
    TVeltoClientIniConsts Settings;
};

THolder &Holder()
{
    static THolder holder;
    return holder;
}

constexpr std::size_t CipherKeyBytes = 16;

// A colour as stored: "$" and hexadecimal digits, or a decimal number.
std::int32_t ReadColour(std::string_view key, std::int32_t defaultValue)
{
    const std::string text = GetParameter("COLOUR", key, std::string());
    if (text.empty())
        return defaultValue;
    std::string_view digits = text;
    int base = 10;
    if (digits.starts_with('$')) {
        digits.remove_prefix(1);
        base = 16;
    }
    const bool negative = base == 10 && digits.starts_with('-');
    if (negative)
        digits.remove_prefix(1);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw EConvertError("COLOUR " + std::string(key) + ": '" + text + "' is not a valid colour");
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// Default.ini's Booleans are words or numbers; anything else is false.
bool WordBoolean(const std::string &text)
{
    if (SameText(text, "yes") || SameText(text, "true"))
        return true;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value != 0;
}

void ReadDefaultIni(TVeltoClientIniConsts &settings)
{
    const TIniFile ini(platform::ProgramFolder() + "/Default.ini");
    settings.UnicodeDefault = WordBoolean(ini.ReadString("MAIN", "Unicode_default", "1"));
    settings.DefaultFont = ini.ReadString("MAIN", "Default_font", "Arial");
    settings.UnicodeFont = ini.ReadString("MAIN", "Unicode_font", "Tahoma");
    settings.ReportFont = settings.UnicodeDefault ? settings.UnicodeFont : settings.DefaultFont;
    settings.Language = LowerCase(ini.ReadString("MAIN", "Language", "en-us"));
    settings.DefaultAdminUtility = ini.ReadString("MAIN", "Admin_Utility", "");
    settings.DefaultDashboardSoundFileName = ini.ReadString("DASHBOARD SETTINGS", "DASHBOARD_SOUND_FILENAME", "");
    settings.R3302SiteTimeout = ini.ReadInteger("CONNECTION", "R3302_SITE_TIMEOUT", 120000);
    settings.R3302SiteConnect = ini.ReadInteger("CONNECTION", "R3302_SITE_CONNECT", 120000);
}

// The deciphered text, or empty when the stored one is not in that form.
std::string DecipherOrEmpty(std::string_view stored, std::string_view keyText)
{
    try {
        return DecipherProfileText(stored, keyText);
    } catch (const EConvertError &) {
        return {};
    }
}

std::string GraphKey(std::string_view name, const std::string &unit)
{
    return "TEMPERATURE_UNIT_GRAPH_" + std::string(name) + "_" + unit;
}

} // namespace

std::string EncipherProfileText(std::string_view plain, std::string_view keyText)
{
    TBlowfishCfb8 cipher(keyText.substr(0, CipherKeyBytes));
    return Base64Encode(cipher.Encrypt(Utf8ToAnsi(plain)));
}

std::string DecipherProfileText(std::string_view stored, std::string_view keyText)
{
    const std::optional<std::string> bytes = Base64Decode(stored);
    if (!bytes)
        throw EConvertError("The stored credential is not in the enciphered form (no Base64 text)");
    TBlowfishCfb8 cipher(keyText.substr(0, CipherKeyBytes));
    return AnsiToUtf8(cipher.Decrypt(*bytes));
}

std::string UnscrambleOlderFormA(std::string_view stored)
{
    const std::string bytes = Utf8ToAnsi(stored);
    std::string plain;
    plain.reserve(bytes.size());
    std::uint16_t key = OlderScramblerStartKey;
    for (const char c : bytes) {
        const auto code = static_cast<std::uint8_t>(c);
        plain += static_cast<char>(code ^ (key >> 8));
        key = static_cast<std::uint16_t>((code + key) * OlderScramblerMultiplier + OlderScramblerAddend);
    }
    return AnsiToUtf8(plain);
}

void LoadVeltoClientIniConsts(std::string_view keyText)
{
    TVeltoClientIniConsts s;
    ReadDefaultIni(s);
    constexpr std::string_view server = "SERVER", general = GeneralSection, dashboard = "DASHBOARD SETTINGS",
                               report = "REPORT_SETTINGS", life = "LIFE_SETTINGS", extra = "EXTRA", user = "USER_SETTING";
    s.ServerHost = GetParameter(server, "SERVER_HOST", s.ServerHost);
    s.ServerPort = GetParameter(server, "SERVER_PORT", s.ServerPort);
    s.ServerEncrypted = GetBoolean(server, "SERVER_ENCRYPTED", s.ServerEncrypted);
    s.ServerSupportSecure = GetBoolean(server, "SERVER_SUPPORT_SECURE", s.ServerSupportSecure);
    for (auto [key, colour] : {std::pair{"COLOUR_SUBHEADER", &s.ColourSubHeader},
                               {"COLOUR_SUBHEADERTEXT", &s.ColourSubHeaderText},
                               {"COLOUR_GRID", &s.ColourGrid},
                               {"COLOUR_HEADER", &s.ColourHeader},
                               {"COLOUR_HEADERTEXT", &s.ColourHeaderText},
                               {"FORM_TITLE", &s.FormTitle},
                               {"FORM_TITLEBAR", &s.FormTitleBar},
                               {"PAGE_TITLE", &s.PageTitle},
                               {"PAGE_TITLE_UNDERLINE", &s.PageTitleUnderline},
                               {"PAGE_HEADING", &s.PageHeading},
                               {"PAGE_HEADING2", &s.PageHeading2},
                               {"TEXT_VAR", &s.TextVar},
                               {"TEXT_CONST", &s.TextConst}})
        *colour = ReadColour(key, *colour);
    s.SiteTimeout = GetParameter("CONNECTION", "SITE_TIMEOUT", s.SiteTimeout);
    s.SiteConnect = GetParameter("CONNECTION", "SITE_CONNECT", s.SiteConnect);
    for (std::size_t i = 0; i < s.SiteUserDef.size(); ++i)
        s.SiteUserDef[i] = GetParameter("SITEUSERDEF", "SITE_USERDEF" + std::to_string(i + 1), s.SiteUserDef[i]);
    s.BatteryDetails = GetBoolean("MISC", "BATTERY_DETAILS", s.BatteryDetails);
    s.CapacityAlarmCfg = GetBoolean("MISC", "CAPACITY_ALARM_CFG", s.CapacityAlarmCfg);
    s.Mode = GetParameter("MODE", "MODE", s.Mode);
    s.FormState = GetParameter(user, "FORM_STATE", s.FormState);
    s.FormHeight = GetParameter(user, "FORM_HEIGHT", s.FormHeight);
    s.FormWidth = GetParameter(user, "FORM_WIDTH", s.FormWidth);
    s.FormTop = GetParameter(user, "FORM_TOP", s.FormTop);
    s.FormLeft = GetParameter(user, "FORM_LEFT", s.FormLeft);
    s.NavBarVisible = GetBoolean(user, "NAV_BAR_VISIBLE", s.NavBarVisible);
    s.NavBarWidth = GetParameter(user, "NAV_BAR_WIDTH", s.NavBarWidth);
    s.NavBarStyle = GetParameter(user, "NAV_BAR_STYLE", s.NavBarStyle);
    s.ToolbarVisible = GetBoolean(user, "TOOLBAR_VISIBLE", s.ToolbarVisible);
    s.DisableSiteConn = GetBoolean(general, "DISABLE_SITE_CONN", s.DisableSiteConn);
    s.ShowVersionNumber = GetBoolean(general, "SHOW_VERSION_NUMBER", s.ShowVersionNumber);
    s.KeepLoggedIn = GetBoolean(general, "KEEP_LOGGED_IN", s.KeepLoggedIn);
    s.LaunchConfigAsInstaller = GetBoolean(general, "LAUNCH_CONFIG_AS_INSTALLER", s.LaunchConfigAsInstaller);
    s.LogoSplash = GetParameter(general, "LOGO_SPLASH", s.LogoSplash);
    s.TempPath = ".\\" + GetParameter(general, "TEMP_PATH", std::string("temp"));
    s.MeasurementGraphAutoClear = GetBoolean(general, "MEASUREMENT_GRAPH_AUTO_CLEAR", s.MeasurementGraphAutoClear);
    s.TrendGraphAutoClear = GetBoolean(general, "TREND_GRAPH_AUTO_CLEAR", s.TrendGraphAutoClear);
    s.HideGraphWhenEmpty = GetBoolean(general, "HIDE_GRAPH_WHEN_EMPTY", s.HideGraphWhenEmpty);
    s.LimitsUpdateWarningDuration =
        GetParameter(general, "LIMITS_UPDATE_WARNING_DURATION", s.LimitsUpdateWarningDuration);
    s.ShowMaintenanceWarning = GetBoolean(general, "SHOW_MAINTENANCE_WARNING", s.ShowMaintenanceWarning);
    s.PathDocuments = GetParameter(general, "PATH_DOCUMENTS", s.PathDocuments);
    s.TemperatureUnit = LowerCase(GetParameter(general, "TEMPERATURE_UNIT", std::string("C")));
    s.TemperatureGraphMin = GetParameter(general, GraphKey("MIN", s.TemperatureUnit), 0);
    s.TemperatureGraphMax = GetParameter(general, GraphKey("MAX", s.TemperatureUnit), s.TemperatureUnit == "f" ? 135 : 50);
    s.TemperatureGraphBelow = GetParameter(general, GraphKey("BELOW", s.TemperatureUnit), -10);
    s.RpcTimeout = GetParameter(general, "RPC_TIMEOUT", s.RpcTimeout);
    s.RpcAddSiteTimeout = GetParameter(general, "RPC_ADD_SITE_TIMEOUT", s.RpcAddSiteTimeout);
    s.RpcConnectTimeout = GetParameter(general, "RPC_CONNECT_TIMEOUT", s.RpcConnectTimeout);
    s.RpcSlowDataTime = GetParameter(general, "RPC_SLOW_DATA_TIME", s.RpcSlowDataTime);
    s.LaptopSearchTime = GetParameter(general, "LAPTOP_SEARCH_TIME", s.LaptopSearchTime);
    s.StoredUserName = GetParameter(general, "USER_NAME", std::string());
    s.StoredPassword = GetParameter(general, "PASSWORD", std::string());
    const std::string userNameEnc = GetParameter(general, "USER_NAME_ENC", std::string());
    const std::string passwordEnc = GetParameter(general, "PASSWORD_ENC", std::string());
    s.Encrypted = GetBoolean(general, "ENCRYPTED", s.Encrypted);
    s.DashboardSoundEnabled = GetBoolean(dashboard, "DASHBOARD_SOUND_ENABLED", s.DashboardSoundEnabled);
    s.DashboardSoundFileName = GetParameter(dashboard, "DASHBOARD_SOUND_FILENAME", s.DefaultDashboardSoundFileName);
    s.DashboardSoundLoop = GetBoolean(dashboard, "DASHBOARD_SOUND_LOOP", s.DashboardSoundLoop);
    s.DashboardDisplayHeight = GetParameter(dashboard, "DASHBOARD_DISPLAY_HEIGHT", s.DashboardDisplayHeight);
    s.DashboardColumnCount = GetParameter(dashboard, "DASHBOARD_COLUMN_COUNT", s.DashboardColumnCount);
    s.DashboardShowStringNames = GetBoolean(dashboard, "DASHBOARD_SHOW_STRING_NAMES", s.DashboardShowStringNames);
    s.DashboardStringNameWidth = GetParameter(dashboard, "DASHBOARD_STRING_NAME_WIDTH", s.DashboardStringNameWidth);
    s.PointsToAverage = GetParameter(report, "POINTS_TO_AVERAGE", s.PointsToAverage);
    s.StrDetailReportDtTimeMonitor =
        GetBoolean(report, "STR_DETAIL_REPORT_DTTIME_MONITOR", s.StrDetailReportDtTimeMonitor);
    s.StrHistoryReportRawMinMax = GetBoolean(report, "STR_HISTORY_REPORT_RAW_MIN_MAX", s.StrHistoryReportRawMinMax);
    s.RealtimeReportTitleUser = GetBoolean(report, "REALTIME_REPORT_TITLE_USER", s.RealtimeReportTitleUser);
    s.StatusDetailedAutoOpenReport =
        GetBoolean(report, "STATUS_DETAILED_AUTO_OPEN_REPORT", s.StatusDetailedAutoOpenReport);
    s.ReportEventGroupTimeWindow = GetParameter(report, "REPORT_EVENT_GROUP_TIME_WINDOW", s.ReportEventGroupTimeWindow);
    s.ShowLifeData = GetBoolean(life, "SHOW_LIFE_DATA", s.ShowLifeData);
    s.EndOfLifePercent = GetParameter(life, "END_OF_LIFE_PERCENT", s.EndOfLifePercent);
    s.LifeWarningPercent = GetParameter(life, "LIFE_WARNING_PERCENT", s.LifeWarningPercent);
    s.ExtraAlarmStatusShowDateSelect =
        GetBoolean(extra, "EXTRA_ALARM_STATUS_SHOW_DATE_SELECT", s.ExtraAlarmStatusShowDateSelect);
    s.AlarmStatusNoteDialog = GetBoolean(extra, "ALARM_STATUS_NOTE_DIALOG", s.AlarmStatusNoteDialog);
    s.DetailedStatusNormalPollRate =
        GetParameter(extra, "EXTRA_DETAILED_STATUS_NORMAL_POLL_RATE", s.DetailedStatusNormalPollRate);
    s.DetailedStatusUpdatingPollRate =
        GetParameter(extra, "DETAILED_STATUS_UPDATING_POLL_RATE", s.DetailedStatusUpdatingPollRate);
    s.DetailedStatusLegacyLimits = GetBoolean(extra, "EXTRA_DETAILED_STATUS_LEGACY_LIMITS", s.DetailedStatusLegacyLimits);
    s.AlarmStatusRealTimeRate = GetParameter(extra, "EXTRA_ALARM_STATUS_REAL_TIME_RATE", s.AlarmStatusRealTimeRate);
    s.CommStatsRate = GetParameter(extra, "EXTRA_COMM_STATS_RATE", s.CommStatsRate);
    s.DownloadStatusRate = GetParameter(extra, "EXTRA_DOWNLOAD_STATUS_RATE", s.DownloadStatusRate);
    s.AdminUtility = GetParameter(extra, "ADMIN_UTILITY", s.DefaultAdminUtility);
    s.DebugEnabled = GetBoolean(DebugSection, "ENABLED", s.DebugEnabled);
    s.DebugPerformance = GetBoolean(DebugSection, "PERFORMANCE", s.DebugPerformance);
    s.DebugAdmin = GetBoolean(DebugSection, "ADMIN", s.DebugAdmin);

    // Older form A first; the current form when that gives no name.
    s.CurrentUserName = UnscrambleOlderFormA(s.StoredUserName);
    s.CurrentPassword = UnscrambleOlderFormA(s.StoredPassword);
    s.OlderFormBUserName = DecipherOrEmpty(s.StoredUserName, keyText);
    s.OlderFormBPassword = DecipherOrEmpty(s.StoredPassword, keyText);
    if (s.CurrentUserName.empty()) {
        s.CurrentUserName = DecipherOrEmpty(userNameEnc, keyText);
        s.CurrentPassword = DecipherOrEmpty(passwordEnc, keyText);
    }
    if (s.DashboardSoundFileName.empty())
        s.DashboardSoundFileName = s.DefaultDashboardSoundFileName;
    if (!s.PathDocuments.empty())
        SetFolderDocumentOverride(s.PathDocuments);
    s.DebugAdmin = s.DebugAdmin || CommandLineParameterSet("-admin");
    s.DebugEnabled = s.DebugEnabled || DebugSwitchGiven();
    SetVeltoClientIniConsts(std::move(s));
}

void SaveVeltoClientIniConsts(bool storeCredentials, std::string_view keyText)
{
    const TVeltoClientIniConsts s = VeltoClientIniConsts();
    // A new profile is the user's alone: it may hold credentials.
    InitiateINIFile();
    platform::CreateFileAtomic(SetupFileName(), "");
    constexpr std::string_view server = "SERVER", general = GeneralSection, dashboard = "DASHBOARD SETTINGS",
                               report = "REPORT_SETTINGS", life = "LIFE_SETTINGS", extra = "EXTRA", user = "USER_SETTING";
    SetParameter(server, "SERVER_HOST", s.ServerHost);
    SetParameter(server, "SERVER_PORT", s.ServerPort);
    SetBoolean(server, "SERVER_ENCRYPTED", s.ServerEncrypted);
    SetParameter(user, "FORM_STATE", s.FormState);
    SetParameter(user, "FORM_HEIGHT", s.FormHeight);
    SetParameter(user, "FORM_WIDTH", s.FormWidth);
    SetParameter(user, "FORM_TOP", s.FormTop);
    SetParameter(user, "FORM_LEFT", s.FormLeft);
    SetBoolean(user, "NAV_BAR_VISIBLE", s.NavBarVisible);
    SetParameter(user, "NAV_BAR_WIDTH", s.NavBarWidth);
    SetParameter(user, "NAV_BAR_STYLE", s.NavBarStyle);
    SetBoolean(user, "TOOLBAR_VISIBLE", s.ToolbarVisible);
    SetBoolean(general, "DISABLE_SITE_CONN", s.DisableSiteConn);
    SetBoolean(general, "KEEP_LOGGED_IN", s.KeepLoggedIn);
    SetBoolean(general, "LAUNCH_CONFIG_AS_INSTALLER", s.LaunchConfigAsInstaller);
    SetParameter(general, "LOGO_SPLASH", s.LogoSplash);
    SetBoolean(general, "MEASUREMENT_GRAPH_AUTO_CLEAR", s.MeasurementGraphAutoClear);
    SetBoolean(general, "TREND_GRAPH_AUTO_CLEAR", s.TrendGraphAutoClear);
    if (!s.PathDocuments.empty())
        SetParameter(general, "PATH_DOCUMENTS", s.PathDocuments);
    SetParameter(general, "TEMPERATURE_UNIT", s.TemperatureUnit);
    SetParameter(general, GraphKey("MIN", s.TemperatureUnit), s.TemperatureGraphMin);
    SetParameter(general, GraphKey("MAX", s.TemperatureUnit), s.TemperatureGraphMax);
    SetParameter(general, GraphKey("BELOW", s.TemperatureUnit), s.TemperatureGraphBelow);
    if (storeCredentials && !s.CurrentUserName.empty()) {
        SetParameter(general, "USER_NAME_ENC", EncipherProfileText(s.CurrentUserName, keyText));
        SetParameter(general, "PASSWORD_ENC", EncipherProfileText(s.CurrentPassword, keyText));
        SetBoolean(general, "ENCRYPTED", s.Encrypted);
        SetParameter(general, "USER_NAME", std::string());
        SetParameter(general, "PASSWORD", std::string());
    }
    SetBoolean(dashboard, "DASHBOARD_SOUND_ENABLED", s.DashboardSoundEnabled);
    SetParameter(dashboard, "DASHBOARD_SOUND_FILENAME", s.DashboardSoundFileName);
    SetBoolean(dashboard, "DASHBOARD_SOUND_LOOP", s.DashboardSoundLoop);
    SetParameter(dashboard, "DASHBOARD_DISPLAY_HEIGHT", s.DashboardDisplayHeight);
    SetParameter(dashboard, "DASHBOARD_COLUMN_COUNT", s.DashboardColumnCount);
    SetBoolean(dashboard, "DASHBOARD_SHOW_STRING_NAMES", s.DashboardShowStringNames);
    SetParameter(dashboard, "DASHBOARD_STRING_NAME_WIDTH", s.DashboardStringNameWidth);
    SetParameter(report, "POINTS_TO_AVERAGE", s.PointsToAverage);
    SetBoolean(report, "STR_DETAIL_REPORT_DTTIME_MONITOR", s.StrDetailReportDtTimeMonitor);
    SetBoolean(report, "STR_HISTORY_REPORT_RAW_MIN_MAX", s.StrHistoryReportRawMinMax);
    SetBoolean(report, "REALTIME_REPORT_TITLE_USER", s.RealtimeReportTitleUser);
    SetBoolean(report, "STATUS_DETAILED_AUTO_OPEN_REPORT", s.StatusDetailedAutoOpenReport);
    SetParameter(report, "REPORT_EVENT_GROUP_TIME_WINDOW", s.ReportEventGroupTimeWindow);
    SetBoolean(report, "USE_UNICODE", s.UnicodeDefault);
    SetParameter(report, "LANGUAGE", s.Language);
    SetBoolean("MAIN", "Unicode_default", s.UnicodeDefault);
    SetParameter("MAIN", "Default_font", s.DefaultFont);
    SetParameter("MAIN", "Unicode_font", s.UnicodeFont);
    SetBoolean(life, "SHOW_LIFE_DATA", s.ShowLifeData);
    SetParameter(life, "END_OF_LIFE_PERCENT", s.EndOfLifePercent);
    SetParameter(life, "LIFE_WARNING_PERCENT", s.LifeWarningPercent);
    SetBoolean(extra, "ALARM_STATUS_NOTE_DIALOG", s.AlarmStatusNoteDialog);
    SetParameter(extra, "ADMIN_UTILITY", s.AdminUtility);
    SetBoolean(DebugSection, "ENABLED", s.DebugEnabled);
    SetBoolean(DebugSection, "PERFORMANCE", s.DebugPerformance);
}

TVeltoClientIniConsts ReadVeltoClientIniConsts(const TIniFile &ini, bool debugSwitch)
{
    const TVeltoClientIniConsts defaults;
    TVeltoClientIniConsts settings;
    settings.ServerHost = ini.ReadString(ServerSection, "SERVER_HOST", defaults.ServerHost);
    settings.ServerPort = ini.ReadInteger(ServerSection, "SERVER_PORT", defaults.ServerPort);
    settings.ServerEncrypted = ini.ReadBool(ServerSection, "SERVER_ENCRYPTED", defaults.ServerEncrypted);
    settings.RpcTimeout = ini.ReadInteger(GeneralSection, "RPC_TIMEOUT", defaults.RpcTimeout);
    settings.RpcConnectTimeout = ini.ReadInteger(GeneralSection, "RPC_CONNECT_TIMEOUT", defaults.RpcConnectTimeout);
    settings.TemperatureUnit = LowerCase(ini.ReadString(GeneralSection, "TEMPERATURE_UNIT", "C"));
    settings.DebugEnabled = ini.ReadBool(DebugSection, "ENABLED", defaults.DebugEnabled) || debugSwitch;
    return settings;
}

bool DebugSwitchGiven()
{
    return CommandLineParameterSet("-debug");
}

TVeltoClientIniConsts VeltoClientIniConsts()
{
    THolder &holder = Holder();
    const std::lock_guard guard(holder.Lock);
    return holder.Settings;
}

void SetVeltoClientIniConsts(TVeltoClientIniConsts settings)
{
    THolder &holder = Holder();
    const std::lock_guard guard(holder.Lock);
    holder.Settings = std::move(settings);
}

TCvRemoteProcOptions ClientLoginOptions(const TVeltoClientIniConsts &settings, const std::string &user,
                                        const std::string &password)
{
    TCvRemoteProcOptions options;
    options.UserName = user;
    options.Password = password;
    options.DomainName = platform::TVeltoDomain::GetDomain();
    if (!options.DomainName.empty())
        platform::TVeltoDomain::ListGroups(options.DomainName, platform::TVeltoDomain::GetDomainUsername(),
                                           options.DomainGroups);
    options.Host = settings.ServerHost;
    options.Port = settings.ServerPort;
    options.Secure = settings.ServerEncrypted;
    options.ReadTimeout = std::chrono::milliseconds(settings.RpcTimeout);
    options.ConnectTimeout = std::chrono::milliseconds(settings.RpcConnectTimeout);
    options.Notification = false;
    return options;
}
