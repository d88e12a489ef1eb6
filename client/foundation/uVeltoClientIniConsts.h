#pragma once

#include "protocol/uCvRemoteProcClient.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kroshare {
class TIniFile;
} // namespace kroshare

using namespace protocol;

// The client's settings, with their defaults: those of Default.ini beside
// the program, then those of the profile. The call side reads the server's
// address, the time-outs, the temperature unit and the debug switch; the
// views read the rest.
struct TVeltoClientIniConsts {
    // Default.ini [MAIN].
    bool UnicodeDefault = true;
    std::string DefaultFont = "Arial";
    std::string UnicodeFont = "Tahoma";
    // Unicode_font when UnicodeDefault, else Default_font.
    std::string ReportFont = "Tahoma";
    // Lower case.
    std::string Language = "en-us";
    std::string DefaultAdminUtility;
    // Default.ini [DASHBOARD SETTINGS].
    std::string DefaultDashboardSoundFileName;
    // Default.ini [CONNECTION], both in ms.
    int R3302SiteTimeout = 120000;
    int R3302SiteConnect = 120000;

    // [SERVER]
    std::string ServerHost = "localhost";
    int ServerPort = 14000;
    bool ServerEncrypted = true;
    bool ServerSupportSecure = true;
    // [COLOUR], as colour numbers (0x00BBGGRR).
    std::int32_t ColourSubHeader = 0x005B5958;
    std::int32_t ColourSubHeaderText = 0x00C5CED5;
    std::int32_t ColourGrid = 0x00FCF2ED;
    std::int32_t ColourHeader = 0xE8E8E8;
    std::int32_t ColourHeaderText = 0x000000;
    std::int32_t FormTitle = 0x000000;
    std::int32_t FormTitleBar = 0x00A23000;
    std::int32_t PageTitle = 0x005B5958;
    std::int32_t PageTitleUnderline = 0x00C5CED5;
    std::int32_t PageHeading = 0x000000;
    std::int32_t PageHeading2 = 0x005C5C5C;
    std::int32_t TextVar = 0x000000;
    std::int32_t TextConst = 0x808080;
    // [CONNECTION], both in ms.
    int SiteTimeout = 3000;
    int SiteConnect = 2000;
    // [SITEUSERDEF]
    std::array<std::string, 6> SiteUserDef{"Reference", "Address 1", "Address 2", "Misc. 1", "Misc. 2", "Misc. 3"};
    // [MISC], [MODE]
    bool BatteryDetails = false;
    bool CapacityAlarmCfg = false;
    int Mode = 0;
    // [USER_SETTING]: 0 normal, 1 minimised, 2 maximised.
    int FormState = 0;
    int FormHeight = 768;
    int FormWidth = 1024;
    int FormTop = 0;
    int FormLeft = 0;
    bool NavBarVisible = true;
    int NavBarWidth = 130;
    int NavBarStyle = 13;
    bool ToolbarVisible = false;
    // [GENERAL_SETTINGS]
    bool DisableSiteConn = false;
    bool ShowVersionNumber = true;
    bool KeepLoggedIn = false;
    bool LaunchConfigAsInstaller = false;
    std::string LogoSplash;
    // ".\" followed by the value.
    std::string TempPath = ".\\temp";
    bool MeasurementGraphAutoClear = false;
    bool TrendGraphAutoClear = false;
    bool HideGraphWhenEmpty = true;
    int LimitsUpdateWarningDuration = 30;
    bool ShowMaintenanceWarning = true;
    std::string PathDocuments;
    // Lower case, as it is read ("C" in the file by default).
    std::string TemperatureUnit = "c";
    // The graph keys of TemperatureUnit.
    int TemperatureGraphMin = 0;
    int TemperatureGraphMax = 50;
    int TemperatureGraphBelow = -10;
    // All in ms.
    int RpcTimeout = 80000;
    int RpcAddSiteTimeout = 40000;
    int RpcConnectTimeout = 5000;
    int RpcSlowDataTime = 2500;
    // Seconds.
    int LaptopSearchTime = 40;
    bool Encrypted = true;
    // [DASHBOARD SETTINGS]
    bool DashboardSoundEnabled = false;
    std::string DashboardSoundFileName;
    bool DashboardSoundLoop = false;
    int DashboardDisplayHeight = 32;
    int DashboardColumnCount = 2;
    bool DashboardShowStringNames = false;
    int DashboardStringNameWidth = 100;
    // [REPORT_SETTINGS]
    int PointsToAverage = 1;
    bool StrDetailReportDtTimeMonitor = false;
    bool StrHistoryReportRawMinMax = false;
    bool RealtimeReportTitleUser = false;
    bool StatusDetailedAutoOpenReport = false;
    int ReportEventGroupTimeWindow = 15;
    // [LIFE_SETTINGS]
    bool ShowLifeData = false;
    int EndOfLifePercent = 50;
    int LifeWarningPercent = 40;
    // [EXTRA], rates in ms.
    bool ExtraAlarmStatusShowDateSelect = false;
    bool AlarmStatusNoteDialog = false;
    int DetailedStatusNormalPollRate = 400;
    int DetailedStatusUpdatingPollRate = 1000;
    bool DetailedStatusLegacyLimits = false;
    int AlarmStatusRealTimeRate = 5000;
    int CommStatsRate = 1500;
    int DownloadStatusRate = 1000;
    std::string AdminUtility;
    // [DEBUG] ENABLED, or the command-line switch "-debug".
    bool DebugEnabled = false;
    bool DebugPerformance = false;
    // The command-line switch "-admin".
    bool DebugAdmin = false;

    // The session's user and password: the stored credentials once loaded,
    // then those of every successful login.
    std::string CurrentUserName;
    std::string CurrentPassword;
    // USER_NAME and PASSWORD as stored, and as read in the older Blowfish
    // form, for the login's credential probe.
    std::string StoredUserName;
    std::string StoredPassword;
    std::string OlderFormBUserName;
    std::string OlderFormBPassword;
};

// The stored credentials' forms. The key text's first 16 bytes key the
// cipher; the older scrambler's key, multiplier and addend are fixed here,
// so profiles scrambled with other numbers do not read back in that form.
inline constexpr std::uint16_t OlderScramblerStartKey = 7;
inline constexpr std::uint16_t OlderScramblerMultiplier = 3;
inline constexpr std::uint16_t OlderScramblerAddend = 5;
// Enciphered text of the current form (also older form B): Blowfish CFB-8
// over the text's bytes, then Base64.
std::string EncipherProfileText(std::string_view plain, std::string_view keyText);
// Raises EConvertError when the text is not Base64; any deciphered bytes are
// text.
std::string DecipherProfileText(std::string_view stored, std::string_view keyText);
// Older form A: every byte XORed with the running key's high byte.
std::string UnscrambleOlderFormA(std::string_view stored);

// Reads Default.ini from platform::ProgramFolder() and the profile named by
// SetSetupFileName into the process's settings; keyText deciphers the stored
// credentials. A colour that is no number raises EConvertError naming its
// key, the settings left as they were; other bad numbers give the defaults.
void LoadVeltoClientIniConsts(std::string_view keyText);
// Writes the saved keys of the process's settings into the profile, creating
// it owner-only; the credentials too, in the current form, when
// storeCredentials and the current user name is not empty.
void SaveVeltoClientIniConsts(bool storeCredentials, std::string_view keyText);

// The settings as the file holds them, the defaults for what it lacks;
// debugSwitch (DebugSwitchGiven() in the program) forces DebugEnabled.
TVeltoClientIniConsts ReadVeltoClientIniConsts(const kroshare::TIniFile &ini, bool debugSwitch);

// Whether the program was started with "-debug" (in any case).
bool DebugSwitchGiven();

// The process's settings, which the call side reads: the defaults until
// SetVeltoClientIniConsts. Any thread.
TVeltoClientIniConsts VeltoClientIniConsts();
void SetVeltoClientIniConsts(TVeltoClientIniConsts settings);

// How the user logs in with these settings: the server's host, port and
// TLS flag, both time-outs, no notifications, the "#VERIFY:DOMAIN" exchange
// answered from the platform's domain and its groups. The read time-out
// prompt is the main connection's to add.
TCvRemoteProcOptions ClientLoginOptions(const TVeltoClientIniConsts &settings, const std::string &user,
                                        const std::string &password);
