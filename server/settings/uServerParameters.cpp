/*
 * Turns CvMonitorServer.ini and the credentials store into a TServerParameters object, writes the
 * values to a check file and starts the log writer. InitialiseSettings drives this in a fixed
 * order: settings, secrets, check file, laptop mode, log writer, collected notices, folders.
 * Values pass through TSettingsReader, which replaces a bad number by its default and adds a
 * notice, while a bad Boolean or a damaged file throws and makes InitialiseSettings answer false.
 * Besides filling the parameters, reading also sets the log filter and the serial port map, which
 * lie outside them.
 */
#include "server/settings/uServerParameters.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uAtomicFile.h"
#include "platform/uProgramFolder.h"
#include "platform/uSerialPort.h"

#include <charconv>
#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

namespace {

// Names the settings file, the daily log and the entries in the system log at once, so changing it
// also changes which ini file is read.
constexpr const char *ApplicationName = "CvMonitorServer";
// Written anew by OutputIniParameters on each initialisation; nothing here reads it back.
constexpr const char *CheckFileName = "inicheckfile.txt";
constexpr const char *SecurityFileName = "security.dat";

// The server's log writer: started and stopped by the program's start-up
// thread (InitialiseSettings, StopLogWriter).
std::unique_ptr<TKrLoggingThread> &LogWriter()
{
    // Built on first use and handed out by reference, so that StartLogWriter can fill the pointer
    // and StopLogWriter can empty it.
    static std::unique_ptr<TKrLoggingThread> writer;
    return writer;
}

// The values a number key accepts.
struct TRange {
    // Both ends belong to the range: Integer accepts a number equal to Min or Max.
    int Min;
    int Max;
};

// Time spans stay within 24 days, so that one in milliseconds still fits
// 32 bits wherever it becomes a timer.
constexpr int MaxSpanSeconds = 24 * 24 * 60 * 60;
// For values with no upper limit but that of int. Zero is accepted, so code that uses such a value
// as an interval has to cope with 0.
constexpr TRange NonNegative{0, INT_MAX};
constexpr TRange Port{1, 65535};
// 24 days are 2073600 seconds or 2073600000 milliseconds, below the int limit of 2147483647; 25
// days would give 2160000000 and overflow.
constexpr TRange Milliseconds{0, MaxSpanSeconds * 1000};
constexpr TRange Seconds{0, MaxSpanSeconds};
// At most 34560 minutes, so InSeconds can multiply by 60 and still end at 2073600, the limit of
// Seconds.
constexpr TRange Minutes{0, MaxSpanSeconds / 60};
// The period of a schedule or check: zero would run it without a pause.
constexpr TRange PeriodMilliseconds{1, MaxSpanSeconds * 1000};
// Differs from Seconds in its lower end alone: 0 is refused and the key's default is used in its
// place.
constexpr TRange PeriodSeconds{1, MaxSpanSeconds};
constexpr TRange PeriodMinutes{1, MaxSpanSeconds / 60};
// The item-access pool holds this many threads' accesses and 15 more, at
// most 100.
constexpr TRange JobThreads{1, 85};
constexpr TRange AlarmWorkerThreads{1, 64};
// Each attempt waits for a reply; more would hold a link for minutes.
constexpr int MaxModbusRetries = 10;
constexpr TRange StatusPasses{1, 100};
// Added to a small download count.
constexpr TRange DownloadsPerDay{0, 1000};
// An unpacked measurement log up to 64 GiB.
constexpr TRange R3302LogSizeMB{1, 65536};
constexpr TRange RewindLength{0, MaxRewindLength};
// 0, or 1 Monday to 7 Sunday.
constexpr TRange DayOfWeek{0, 7};
constexpr TRange DayOfMonth{1, 31};
// Up to 4 GiB less one MiB, so that the size in bytes fits 32 bits.
constexpr TRange ResponseMegabytes{1, 4095};
// The same ceiling as for responses: 4095 MiB are 4293918720 bytes, just under the 4294967296 at
// which 32 bits wrap to zero.
constexpr TRange PacketMegabytes{1, 4095};
// Each call-server connection holds an item access for its life. The pool
// has 100, of which the job threads and the server's other threads hold
// JOB_MANAGER_MAXTHREADS + 15: the default 32 fits beside the default 50
// job threads with 3 to spare.
constexpr TRange CallConnections{1, 85};

// A value as a log line may quote it: short, without control characters.
std::string Shown(std::string_view text)
{
    // Counted in bytes. With the three dots a shortened value takes 43 bytes at most.
    constexpr std::size_t MaxShown = 40;
    std::string shown(text.substr(0, MaxShown));
    // The cast matters because plain char may be signed: bytes from 0x80 up, as in UTF-8 letters,
    // would be negative, count as less than a blank and turn into question marks.
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F')
            c = '?';
    // Compares the original length, as shown has already been cut; a text of exactly 40 bytes gets
    // no dots.
    return text.size() > MaxShown ? shown + "..." : shown;
}

namespace Defaults = ServerIniDefaults;

// A Boolean default as the reader takes it: the word a missing key stands for.
std::string_view Word(bool value)
{
    // Lets the Boolean defaults of ServerIniDefaults go through the same text conversion as a
    // value from the file, so there is one path for both.
    return value ? "TRUE" : "FALSE";
}

// Double quotes group an entry (without the quotes); commas and blanks
// outside quotes separate.
std::vector<std::string> SplitCommaText(std::string_view text)
{
    std::vector<std::string> entries;
    std::string entry;
    // Stays set across characters until the next quote. An entry whose closing quote is missing
    // therefore takes the rest of the text, commas included.
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            // A quote switches the state and is dropped wherever it stands, also inside a word:
            // a"b c"d becomes the single entry ab cd. There is no way to write a quote as part of
            // an entry.
            quoted = !quoted;
        } else if (!quoted && (c == ',' || static_cast<unsigned char>(c) <= ' ')) {
            // Separators in a row make no empty entries: "a, b" has a comma and a blank between
            // its names and still gives two. An empty pair of quotes gives no entry either.
            if (!entry.empty())
                entries.push_back(std::move(entry));
            // A moved-from string holds an unspecified value, so it is cleared before the next
            // entry is collected in it.
            entry.clear();
        } else {
            entry += c;
        }
    }
    // The last entry has no separator behind it to push it, so it is added here.
    if (!entry.empty())
        entries.push_back(std::move(entry));
    return entries;
}

// The typed reads of CvMonitorServer.ini.
class TSettingsReader {
public:
    // `notices` receives the lines to log and must outlive the reader.
    TSettingsReader(const std::string &fileName, const std::string &programFolder, std::vector<std::string> &notices)
        : FIni(fileName), FProgramFolder(programFolder), FNotices(notices)
    {
    }

    // A missing key or an empty value gives the default.
    std::string Text(std::string_view section, std::string_view key, std::string_view defaultValue) const
    {
        // Asks with an empty default so that a missing key and an empty value look alike; the
        // caller's default then stands for both.
        std::string text = FIni.ReadString(section, key, "");
        return text.empty() ? std::string(defaultValue) : text;
    }

    // The value as written, also when empty: for the keys where an empty
    // value has a meaning of its own. A missing key gives the default.
    std::string TextAsWritten(std::string_view section, std::string_view key, std::string_view defaultValue) const
    {
        // The default goes to the ini reader itself and is used for a missing key alone. Boolean,
        // MinAvgMax and Folder build on this read for that reason.
        return FIni.ReadString(section, key, defaultValue);
    }

    // A missing key or an empty value gives the default; so does text that
    // is no number or a number out of the range, with a notice that names
    // key, value and the value used.
    int Integer(std::string_view section, std::string_view key, int defaultValue, TRange range) const
    {
        // An empty default tells "nothing given" apart from a number, so that case returns quietly
        // and without a notice.
        const std::string text = Text(section, key, "");
        if (text.empty())
            return defaultValue;
        // A number too large for long long comes back as the nearest limit, not as empty. It then
        // fails the range test below and is reported as too large or too small, not as "not a
        // number".
        const std::optional<long long> number = ParseServerNumber(text);
        // The comparison is made in long long before the cast. Since both limits are ints, the
        // cast cannot lose anything.
        if (number && *number >= range.Min && *number <= range.Max)
            return static_cast<int>(*number);
        // Three wordings for three causes. CALL_MAX_CONNECTIONS=90 ends as "[SERVER]
        // CALL_MAX_CONNECTIONS 90 is more than 85; 32 is used". The value passes through Shown, so
        // a long or binary one cannot spoil the log line.
        std::string problem;
        if (!number)
            problem = "'" + Shown(text) + "' is not a number";
        else if (*number < range.Min)
            problem = Shown(text) + " is less than " + std::to_string(range.Min);
        else
            problem = Shown(text) + " is more than " + std::to_string(range.Max);
        // Collected, not logged, because the log writer starts only after the whole file has been
        // read; InitialiseSettings logs the lines then.
        FNotices.push_back("[" + std::string(section) + "] " + std::string(key) + " " + problem + "; " +
                           std::to_string(defaultValue) + " is used");
        // The default is returned without a range check, so a caller must pass one that its own
        // range allows.
        return defaultValue;
    }

    // Given in minutes, answered in seconds.
    int InSeconds(std::string_view section, std::string_view key, int defaultMinutes, TRange minutes) const
    {
        // Default and range are both in minutes and the product comes last: a default of 1 gives
        // 60. A notice from Integer therefore also speaks of minutes, the unit in the file.
        return Integer(section, key, defaultMinutes, minutes) * 60;
    }

    // A present key must hold a boolean word or number, also when empty.
    bool Boolean(std::string_view section, std::string_view key, std::string_view defaultText) const
    {
        const std::string text = TextAsWritten(section, key, defaultText);
        // The conversion error knows the text but not where it came from, so section and key are
        // put in front and it is thrown again. Unlike a bad number, a bad Boolean stops the
        // reading: the error passes through ReadSettingsFile and InitialiseSettings answers false.
        try {
            return StrToBool(text);
        } catch (const EConvertError &e) {
            throw EConvertError("[" + std::string(section) + "] " + std::string(key) + ": " + e.Message());
        }
    }

    // A missing key or an empty value gives the default text; unreadable
    // text the fallback.
    TDateTime Time(std::string_view section, std::string_view key, std::string_view defaultText,
                   TDateTime fallback) const
    {
        TDateTime value;
        // Two separate defaults are at work: defaultText is parsed like a value from the file,
        // fallback is used when the parse fails. No notice is made for unreadable text.
        return TryParseTimeOfDay(Text(section, key, defaultText), value) ? value : fallback;
    }

    // Builds the fallback from the hour and minute kept beside the default text, so a
    // ServerIniDefaults entry carries both forms of its time.
    TDateTime Time(std::string_view section, std::string_view key, const TServerTimeDefault &defaults) const
    {
        return Time(section, key, defaults.Text, EncodeTime(defaults.FallbackHour, defaults.FallbackMinute, 0, 0));
    }

    // Empty keeps none of the three.
    TMinAvgMax MinAvgMax(std::string_view section, std::string_view key) const
    {
        TMinAvgMax flags;
        // A missing key reads as all three words and so sets all three flags; ReadMinAvgMax clears
        // the flags first and ignores words it doesn't know.
        ReadMinAvgMax(TextAsWritten(section, key, "MIN,AVG,MAX"), flags.Min, flags.Avg, flags.Max);
        return flags;
    }

    // Absolute as written, relative to the program folder otherwise, so an
    // empty value is the program folder itself; empty stays empty where that
    // is the default.
    std::string Folder(std::string_view section, std::string_view key, std::string_view defaultValue) const
    {
        // Read as written because an empty value that is present differs from a missing key: the
        // first means the program folder, the second the default.
        const std::string text = TextAsWritten(section, key, defaultValue);
        if ((text.empty() && defaultValue.empty()) || text.starts_with('/'))
            return text;
        // Plain joining works because InitialiseSettings makes sure that the program folder ends
        // in a slash: with /opt/velto/ the value LOG becomes /opt/velto/LOG. The result gets no
        // slash of its own.
        return FProgramFolder + text;
    }

    // A file that exists must be read whole: an empty, damaged or cut one
    // would otherwise start the server on the defaults, the default
    // database included, without a word. A missing file gives the defaults.
    void CheckWhole() const
    {
        // With an error code exists doesn't throw; a path that cannot be examined counts as
        // missing here, and the defaults apply.
        std::error_code error;
        if (!fs::exists(FIni.FileName(), error))
            return;
        const std::string name = fs::path(FIni.FileName()).filename().string();
        const auto more = [](const TIniFile::TLineCount &lines) {
            return lines.Count > 1 ? " (and " + std::to_string(lines.Count - 1) + " more)" : std::string();
        };
        // Asked first, so that a file with stray binary bytes is reported as damaged even when the
        // same bytes also make lines that cannot be understood.
        if (const auto control = FIni.ControlCharacterLines(); control.Count > 0)
            throw EIniFileException(name + " line " + std::to_string(control.First) + more(control) +
                                    ": control characters such as NUL bytes; the file is damaged");
        // Comes before the test for ignored lines, since a last line cut in the middle may also
        // fail to be a key; the message then names the cut as the cause.
        if (FIni.LastLineCut())
            throw EIniFileException(name + " ends within its last line; the file is cut short");
        if (const auto ignored = FIni.IgnoredLines(); ignored.Count > 0)
            throw EIniFileException(name + " line " + std::to_string(ignored.First) + more(ignored) +
                                    ": neither a section, a key in a section nor a comment");
        // Keys count only inside a section, so without one every read would quietly give its
        // default.
        if (FIni.ReadSections().empty())
            throw EIniFileException(name + " is empty: it holds no section");
    }

    // False for a missing key and also for one with an empty value; KeyPresent answers true for
    // the second.
    bool KeyHasValue(std::string_view section, std::string_view key) const { return !Text(section, key, "").empty(); }
    bool KeyPresent(std::string_view section, std::string_view key) const { return FIni.ValueExists(section, key); }
    std::vector<std::string> Keys(std::string_view section) const { return FIni.ReadSection(section); }

private:
    // Declared first, so it is constructed first. The members are initialised in this order,
    // whatever the order in the constructor's list.
    TMemIniFile FIni;
    std::string FProgramFolder;
    // A reference, which is why the const read methods can still add lines to the list.
    std::vector<std::string> &FNotices;
};

// Used for the fallback times written out in ReadSettingsFile instead of being taken from
// ServerIniDefaults.
TDateTime TimeOfDay(int hour, int minute)
{
    return EncodeTime(hour, minute, 0, 0);
}

// One bit for each level: debug 1, exception 2, verbose 4, normal 8, error 16. With exception and
// error alone switched on the mask is 2 + 16 = 18.
int BuildLogLevelMask(const TServerParameters::TLog &log)
{
    return (log.LogDebug ? 1 : 0) | (log.LogException ? 2 : 0) | (log.LogVerbose ? 4 : 0) |
           (log.LogNormal ? 8 : 0) | (log.LogError ? 16 : 0);
}

// The reverse of BuildLogLevelMask, but by the enumerators' own values: bit 1 << level stands for
// a level. The two agree only while kltDebug, kltException, kltVerbose, kltNormal and kltError
// count from 0 to 4 in this order.
TKroLogTypes LogTypesOf(int mask)
{
    TKroLogTypes types;
    // The shift binds tighter than the &, so the test below is mask & (1 << level). For mask 18 it
    // includes kltException and kltError.
    for (TKroLogType level : {kltDebug, kltException, kltVerbose, kltNormal, kltError})
        if ((mask & 1 << level) != 0)
            types.Include(level);
    return types;
}

// The R3302 token and the watchdog account's password are secrets: they
// come from the credentials store beside the program, which this never
// creates.
void ReadStoredSecrets(TServerParameters::TServer &server, const std::string &programFolder)
{
    // Joined directly, so the folder must end in a slash, as it does when InitialiseSettings has
    // set it.
    const std::string fileName = programFolder + SecurityFileName;
    // Without a store both secrets keep the values they had in the parameters, and start-up goes
    // on. This form of exists can throw; the caller catches that together with the store's own
    // errors.
    if (!fs::exists(fileName))
        return;
    const TVeltoSecurity store(fileName);
    // Written straight into the parameters. If the second read throws, the token is already set,
    // but InitialiseSettings answers false.
    server.HttpAuthorizationToken = store.ReadData(VeltoSecuritySlot::R3302AuthorizationToken);
    server.WatchdogPassword = store.ReadData(VeltoSecuritySlot::WatchdogPassword);
}

// Serves both directions: ReadTLSVersion looks up the text and TLSVersionText the version. An
// entry added here becomes valid in the file and in the check file at once, but the notice in
// ReadTLSVersion lists the versions by hand.
constexpr struct {
    const char *Text;
    TTlsVersion Version;
} TLSVersions[] = {{"1.0", TTlsVersion::Tls10}, {"1.1", TTlsVersion::Tls11}, {"1.2", TTlsVersion::Tls12}};

std::string TLSVersionText(TTlsVersion version)
{
    for (const auto &known : TLSVersions)
        if (known.Version == version)
            return known.Text;
    // Reached for a version that the table doesn't hold; the check file then shows a question mark
    // instead of failing.
    return "?";
}

// Any other text keeps the strictest, with a notice.
TTlsVersion ReadTLSVersion(const TSettingsReader &r, std::vector<std::string> &notices)
{
    // The text must match a table entry exactly. An empty value counts as 1.2 without a notice,
    // while 1.3 or "1.20" goes to the notice below.
    const std::string text = r.Text("SERVER", "CALL_TLS_MIN_VERSION", "1.2");
    for (const auto &known : TLSVersions)
        if (text == known.Text)
            return known.Version;
    notices.push_back("[SERVER] CALL_TLS_MIN_VERSION '" + Shown(text) + "' is not 1.0, 1.1 or 1.2; 1.2 is used");
    return TTlsVersion::Tls12;
}

void ReadAlarmTypes(const TSettingsReader &r, TServerParameters &p)
{
    // Pairs of the word in the file and its method. The order is free, since the table is
    // searched, unlike the one in OutputAlarmTypes.
    static constexpr struct {
        const char *Text;
        TAutoClearMethod Method;
    } Methods[] = {
        {"NORMAL", acmNormal}, {"SYSTEM", acmSystem}, {"STRING", acmString},
        {"INPUT", acmInput},   {"IGNORE", acmIgnore}, {"IMPEDANCE", acmImpedance},
    };
    // Event types count from 0 and alarm registers below from 1; each number is used directly as
    // the array index.
    for (int n = 0; n < TServerParameters::EventTypeCount; ++n)
        p.EventTypeIgnore[static_cast<std::size_t>(n)] =
            r.Text("AUTO CLEAR", "EVENT_TYPE_" + std::to_string(n) + "_IGNORE", "");
    // The loop runs up to and including AlarmRegisterCount, so AutoClearMethods needs one element
    // more than there are registers; element 0 is not set here.
    for (int n = 1; n <= TServerParameters::AlarmRegisterCount; ++n) {
        // Case matters; an unknown text keeps the register's method.
        const std::string text = r.Text("AUTO CLEAR", "ALARM_" + std::to_string(n) + "_TYPE", "IGNORE");
        // A missing key has become IGNORE above and so sets acmIgnore. Text outside the table
        // matches nothing and leaves the method alone, without a notice.
        for (const auto &method : Methods)
            if (text == method.Text)
                p.AutoClearMethods[static_cast<std::size_t>(n)] = method.Method;
    }
}

// "COM<n>=<device>" of section SERIAL PORTS: where a port number of the
// connection settings leads on this machine.
void ReadSerialPorts(const TSettingsReader &r, std::vector<std::string> &notices)
{
    // The keys are not known in advance, so the section is listed and each key is judged by its
    // form.
    for (const std::string &key : r.Keys("SERIAL PORTS")) {
        int number = 0;
        // The length test comes first, so that "COM" alone is refused and substr(3) has something
        // to give. COM3=/dev/ttyUSB0 hands port 3 with that device to the platform layer; COM0 and
        // COMX end in a notice. The mapping is not kept in the parameters.
        if (key.size() > 3 && SameText(key.substr(0, 3), "COM") && TryStrToInt(key.substr(3), number) && number > 0)
            platform::MapSerialPort(number, r.Text("SERIAL PORTS", key, ""));
        else
            notices.push_back("[SERIAL PORTS] " + key + " is not a port name of the form COM<n>; it is not used");
    }
}

// Reads every key in file order, so a bad value leaves the keys before it
// loaded; a file that cannot be read whole loads nothing. Answers the lines
// to log once the log writer runs.
std::vector<std::string> ReadSettingsFile(TServerParameters &p)
{
    // Declared before the reader, which holds a reference to it and so must be destroyed first.
    std::vector<std::string> notices;
    const TSettingsReader r(p.ProgramFolder + ApplicationName + ".ini", p.ProgramFolder, notices);
    // Runs before the first assignment to a setting. When it throws, the parameters still hold
    // what they held before, apart from the program folder that the caller has set.
    r.CheckWhole();
    // Has no key in the file; it is fixed here and merely shown in the check file.
    p.ModbusQueueRequests = true;

    auto &s = p.Server;
    // The last argument is the range constant of this namespace, Defaults::Port the number used
    // when the key is missing or bad. The same pairing recurs in the calls below.
    s.Port = r.Integer("SERVER", "PORT", Defaults::Port, Port);
    s.LocalHostOnly = r.Boolean("SERVER", "LOCAL_HOST_ONLY", Word(Defaults::LocalHostOnly));
    s.GlobalUser = r.Boolean("SERVER", "GLOBAL_USER", Word(Defaults::GlobalUser));
    // The host part is put before the default as well as before a value from the file, so the key
    // holds only what follows it.
    s.Database = "localhost:" + r.Text("SERVER", "DATABASE", Defaults::Database);
    s.JobManagerMaxThreads = r.Integer("SERVER", "JOB_MANAGER_MAXTHREADS", Defaults::JobManagerMaxThreads, JobThreads);
    // This key and GLOBAL CS below are written with a blank, not an underscore, and must stand so
    // in the file.
    s.ThreadedConnect = r.Boolean("SERVER", "THREADED CONNECT", Word(Defaults::ThreadedConnect));
    s.ActionQueueTimeLimit = r.Integer("SERVER", "ACTION_QUEUE_TIMELIMIT", 2000, Milliseconds);
    s.GlobalCS = r.Boolean("SERVER", "GLOBAL CS", "FALSE");
    s.DeviceInputCacheEnabled = r.Boolean("SERVER", "DEVICE_INPUT_CACHE_ENABLED", "TRUE");
    s.AltOODBEnabled = r.Boolean("SERVER", "ALTOODB_ENABLED", "TRUE");
    // The open lower end lets small numbers through to the test below, which corrects them to 1
    // instead of the default: 0 or -5 becomes 1. A number above 10 fails the range and becomes 2.
    s.ModbusRetries = r.Integer("SERVER", "MODBUS_RETRIES", 2, {INT_MIN, MaxModbusRetries});
    // Fewer than one attempt would retry a frame without end.
    if (s.ModbusRetries < 1) {
        notices.push_back("[SERVER] MODBUS_RETRIES " + std::to_string(s.ModbusRetries) + " is taken as 1");
        // ModBLinkSettingsFromServerParameters passes this number on to the links as it stands, so
        // it has to be corrected here.
        s.ModbusRetries = 1;
    }
    s.RealtimeCacheAge = r.Integer("SERVER", "REALTIME_CACHE_AGE", 4, Seconds);
    s.LaptopMode = r.Boolean("SERVER", "LAPTOP_MODE", Word(Defaults::LaptopMode));
    s.ClearUpdating = r.Boolean("SERVER", "CLEAR_UPDATING", "FALSE");
    s.ScheduleMBLimitsSync = r.Boolean("SERVER", "SCHEDULE_MB_LIMITS_SYNC", Word(Defaults::ScheduleMBLimitsSync));
    s.ModbusNagle = r.Boolean("SERVER", "MODBUS_NAGLE", "false");
    s.R3300EncryptionEnabled = r.Boolean("SERVER", "R3300_ENCRYPTION_ENABLED", "false");
    s.R3300EncryptionStartPort = r.Integer("SERVER", "R3300_ENCRYPTION_START_PORT", 10443, Port);
    s.AddSiteMaxDownloadsPerDay = r.Integer("SERVER", "ADD_SITE_MAX_DOWNLOADS_PER_DAY", 1, DownloadsPerDay);
    s.TransactionCountThreshold = r.Integer("SERVER", "TRANSACTION_COUNT_THRESHOLD", 2040109465, NonNegative);
    s.IPv6Support = r.Boolean("SERVER", "IPV6_SUPPORT", "TRUE");
    // A token in this file is reported but not used, and the notice leaves its value out. The
    // token in use is set later by ReadStoredSecrets.
    if (r.KeyHasValue("SERVER", "HTTP_AUTHORIZATION_TOKEN"))
        notices.push_back("HTTP_AUTHORIZATION_TOKEN of CvMonitorServer.ini is not used: the token belongs in the "
                          "credentials store (security.dat)");
    s.TLSValidateControllerCertificate =
        r.Boolean("SERVER", "TLS_VALIDATE_CONTROLLER_CERTIFICATE", Word(Defaults::TLSValidateControllerCertificate));
    // Names a file, but the rule for folders fits: a relative name is taken from the program
    // folder, and with no key the setting stays empty.
    s.TLSControllerCAFile = r.Folder("SERVER", "TLS_CONTROLLER_CA_FILE", "");
    s.R3302MaxResponseMB = r.Integer("SERVER", "R3302_MAX_RESPONSE_MB", 256, ResponseMegabytes);
    s.DomainEnabled = r.Boolean("SERVER", "DOMAIN_ENABLED", Word(Defaults::DomainEnabled));
    s.DomainName = r.Text("SERVER", "DOMAIN_NAME", "");
    s.DomainSecurityGroup = r.Text("SERVER", "DOMAIN_SECURITY_GROUP", "");
    s.ServerLocation = r.Text("SERVER", "SERVER_LOCATION", "");
    s.ServerCountry = r.Text("SERVER", "SERVER_COUNTRY", "");
    // Has its own reader because the version is a choice among fixed words; the notices are passed
    // along so that a wrong word is logged with the other lines.
    s.CallTLSMinVersion = ReadTLSVersion(r, notices);
    // Kept in capitals however the file spells it, so the check file shows capitals too.
    s.WatchdogAccountName = UpperCase(r.Text("SERVER", "WATCHDOG_ACCOUNT_NAME", "GUARDIAN"));
    // The range covers this key alone. Whether connections and job threads together fit the
    // item-access pool isn't tested: each of the two keys may be set up to 85 by itself.
    s.CallMaxConnections = r.Integer("SERVER", "CALL_MAX_CONNECTIONS", 32, CallConnections);
    s.CallMaxPacketMB = r.Integer("SERVER", "CALL_MAX_PACKET_MB", CvDefaultMaxPacketMB, PacketMegabytes);

    auto &ss = p.StatusSchedule;
    ss.ReadingStatusEnabled =
        r.Boolean("STATUS SCHEDULE", "READING_STATUS_ENABLED", Word(Defaults::ReadingStatusEnabled));
    // Zero passes here, in contrast to the intervals that are read with one of the Period ranges.
    ss.ReadingStatusTimeInterval =
        r.Integer("STATUS SCHEDULE", "READING_STATUS_TIME_INTERVAL", Defaults::ReadingStatusTimeInterval, NonNegative);
    ss.ReadingStatusLegacyVersions = r.Text("STATUS SCHEDULE", "READING_STATUS_LEGACY_VERSIONS", "v2.3.52");
    ss.ReadingStatusPersist = r.Boolean("STATUS SCHEDULE", "READING_STATUS_PERSIST", "false");
    // Takes the reader's overload for TServerTimeDefault, so the text for a missing key and the
    // time for an unreadable one both come from Defaults.
    ss.PermanentLogStartTimeOfDay =
        r.Time("STATUS SCHEDULE", "PERMANENT_LOG_START_TIME_OF_DAY", Defaults::PermanentLogStartTimeOfDay);
    ss.ReadingStatusPasses =
        r.Integer("STATUS SCHEDULE", "READING_STATUS_PASSES", Defaults::ReadingStatusPasses, StatusPasses);

    auto &ms = p.MonitorSearch;
    ms.FindR3300s = r.Boolean("MONITOR SEARCH", "FIND_R3300S", "TRUE");
    ms.FindR3302s = r.Boolean("MONITOR SEARCH", "FIND_R3302S", "TRUE");
    ms.LaptopModeOnly = r.Boolean("MONITOR SEARCH", "LAPTOP_MODE_ONLY", "FALSE");
    ms.BroadcastGap = r.Integer("MONITOR SEARCH", "BROADCAST_GAP", 3000, Milliseconds);
    ms.Sleep = r.Integer("MONITOR SEARCH", "SLEEP", 30000, Milliseconds);
    // A missing key and an empty value both give an empty list. Names with blanks need quotes:
    // eth0, "Local Area" gives two adapters.
    ms.Adapters = SplitCommaText(r.Text("MONITOR SEARCH", "ADAPTERS", ""));
    // The presence test keeps two cases apart: without the key HostAddresses stays as it was,
    // while a key with an empty value replaces it by an empty list.
    if (r.KeyPresent("MONITOR SEARCH", "HOST_ADDRESSES"))
        ms.HostAddresses = SplitCommaText(r.TextAsWritten("MONITOR SEARCH", "HOST_ADDRESSES", ""));
    ms.R3300ProbePort = r.Integer("MONITOR SEARCH", "R3300_PROBE_PORT", 30718, Port);
    ms.R3300SiteNamePort = r.Integer("MONITOR SEARCH", "R3300_SITE_NAME_PORT", 10001, Port);
    ms.R3300LocalPort = r.Integer("MONITOR SEARCH", "R3300_LOCAL_PORT", 30728, Port);
    ms.R3300SendPortBase = r.Integer("MONITOR SEARCH", "R3300_SEND_PORT_BASE", 20048, Port);
    ms.R3300ListenPortBase = r.Integer("MONITOR SEARCH", "R3300_LISTEN_PORT_BASE", 10048, Port);
    ms.R3302QueryPort = r.Integer("MONITOR SEARCH", "R3302_QUERY_PORT", 5353, Port);
    ms.R3302ListenPortBase = r.Integer("MONITOR SEARCH", "R3302_LISTEN_PORT_BASE", 10048, Port);
    ms.R3302SiteNamePort = r.Integer("MONITOR SEARCH", "R3302_SITE_NAME_PORT", 80, Port);
    ms.R3302CollectTime = r.Integer("MONITOR SEARCH", "R3302_COLLECT_TIME", 2000, Milliseconds);

    auto &l = p.Log;
    l.LogDebug = r.Boolean("LOG", "LogDebug", Word(Defaults::LogDebug));
    l.LogException = r.Boolean("LOG", "LogException", Word(Defaults::LogException));
    l.LogVerbose = r.Boolean("LOG", "LogVerbose", Word(Defaults::LogVerbose));
    l.LogNormal = r.Boolean("LOG", "LogNormal", Word(Defaults::LogNormal));
    l.LogError = r.Boolean("LOG", "LogError", Word(Defaults::LogError));
    l.LogShutdown = r.Boolean("LOG", "LogShutdown", Word(Defaults::LogShutdown));
    l.LogDetailsResponseTime = r.Boolean("LOG", "LogDetailsResponseTime", Word(Defaults::LogDetailsResponseTime));
    l.LogMapping = r.Boolean("LOG", "LogMapping", "FALSE");
    l.LogDashboard = r.Boolean("LOG", "LogDashboard", "FALSE");
    l.LogMemories = r.Boolean("LOG", "LogMemories", "FALSE");
    l.LogCSVParser = r.Boolean("LOG", "LogCSVParser", "FALSE");
    // ModBLinkSettingsFromServerParameters hands out the address of this field, not its value, so
    // the field must stay where it is as long as links use it.
    l.LogSocket = r.Boolean("LOG", "LogSocket", "FALSE");
    l.LogDeviceInputCache = r.Boolean("LOG", "LogDeviceInputCache", "FALSE");
    l.LogConnect = r.Boolean("LOG", "LogConnect", "FALSE");
    l.LogConnectMgr = r.Boolean("LOG", "LogConnectMgr", "FALSE");
    l.LogR3302Alarms = r.Boolean("LOG", "LogR3302Alarms", "FALSE");
    l.LogR3302RealTime = r.Boolean("LOG", "LogR3302RealTime", "FALSE");
    l.LogAlarmPerformance = r.Boolean("LOG", "LogAlarmPerformance", "FALSE");
    l.LogActionQueue = r.Boolean("LOG", "LogActionQueue", "FALSE");
    l.LogConnectMgrTick = r.Boolean("LOG", "LogConnectMgrTick", "FALSE");
    l.RewindLength = r.Integer("LOG", "RewindLength", 0, RewindLength);
    // Takes effect at once, before the log writer runs. If a later key throws, the rewind length
    // and the level filter below stay set although InitialiseSettings answers false.
    KroLogSetRewindLength(l.RewindLength);
    // Needs the five level switches read above. The mask is kept in the parameters and also turned
    // into the set that the log itself uses.
    p.LogLevelMask = BuildLogLevelMask(l);
    KroLogSetMask(LogTypesOf(p.LogLevelMask));

    auto &e = p.Email;
    // Has its own key in section EMAIL, apart from the folders of section DIRECTORIES, and
    // CreateFolders doesn't make it.
    e.EmailDropFolder = r.Folder("EMAIL", "EMAIL_DROPFOLDER", Defaults::EmailDropFolder);
    e.EmailPerSite = r.Boolean("EMAIL", "EMAIL_PER_SITE", Word(Defaults::EmailPerSite));
    e.SmsEmailAddr = r.Text("EMAIL", "SMS_EMAIL_ADDR", "");
    // Empty: alarm e-mails show the sender's address alone.
    e.MailFromAddrDes = r.TextAsWritten("EMAIL", "MAIL_FROM_ADDR_DES", "Velto Server");
    e.MailFromAddr = r.Text("EMAIL", "MAIL_FROM_ADDR", "velto-server@localhost");
    e.MailSubjectHdr = r.Text("EMAIL", "MAIL_SUBJECT_HDR", "Velto Server Alarm");
    e.MailDownloadedMemory = r.Boolean("EMAIL", "MAIL_DOWNLOADED_MEMORY", "FALSE");
    e.MailCorvane = r.Text("EMAIL", "MAIL_CORVANE", "velto-support@localhost");
    e.SmsProviderMessageMedia = r.Text("EMAIL", "SMS_PROVIDER_MESSAGEMEDIA", "sms.localhost");

    auto &c = p.Communications;
    // Used as a period, so 0 falls back to 60 with a notice; the next key accepts 0.
    c.CheckR3kLinkInterval = r.Integer("COMMUNICATIONS", "CHECKR3KLINK_INTERVAL", 60, PeriodSeconds);
    c.CheckStringStateInterval = r.Integer("COMMUNICATIONS", "CHECK_STRINGSTATE_INTERVAL", 60, NonNegative);
    c.DischargeCountLimit = r.Integer("COMMUNICATIONS", "DISCHARGE_COUNT_LIMIT", 20, NonNegative);
    c.SynchTimeInterval = r.Integer("COMMUNICATIONS", "SYNCH_TIME_INTERVAL", 24, NonNegative);
    c.EnableSynchTime = r.Boolean("COMMUNICATIONS", "ENABLE_SYNCH_TIME", "TRUE");
    c.AlarmWebsocketAllowed = r.Boolean("COMMUNICATIONS", "ALARM_WEBSOCKET_ALLOWED", "TRUE");

    auto &a = p.AutoClear;
    a.Logging = r.Boolean("AUTO CLEAR", "LOGGING", Word(Defaults::AutoClearLogging));
    a.ThreadLogging = r.Boolean("AUTO CLEAR", "THREAD_LOGGING", "FALSE");
    a.Enabled = r.Boolean("AUTO CLEAR", "ENABLED", Word(Defaults::AutoClearEnabled));
    a.AutoClearPendingInterval = r.Integer("AUTO CLEAR", "AUTO_CLEAR_PENDING_INTERVAL", 60, PeriodSeconds);
    a.AutoClearPendingProcessCount = r.Integer("AUTO CLEAR", "AUTO_CLEAR_PENDING_PROCESS_COUNT", 100, NonNegative);
    a.AutoClearPendingDuration = r.Integer("AUTO CLEAR", "AUTO_CLEAR_PENDING_DURATION", 120, Seconds);
    a.AutoClearCheckDeletedSitesInterval =
        r.Integer("AUTO CLEAR", "AUTO_CLEAR_CHECK_DELETED_SITES_INTERVAL", 60, PeriodSeconds);
    a.AutoClearCheckRemoveAlarmsInterval =
        r.Integer("AUTO CLEAR", "AUTO_CLEAR_CHECK_REMOVE_ALARMS_INTERVAL", 15, PeriodSeconds);
    a.AutoClearCheckRemoveProcessCount =
        r.Integer("AUTO CLEAR", "AUTO_CLEAR_CHECK_REMOVE_PROCESS_COUNT", 15, NonNegative);
    a.AutoClearDashboardPendingDuration =
        r.Integer("AUTO CLEAR", "AUTO_CLEAR_DASHBOARD_PENDING_DURATION", 300, Seconds);
    a.ScheduleEnabled = r.Boolean("AUTO CLEAR", "SCHEDULE ENABLED", "TRUE");
    a.ThreadCount = r.Integer("AUTO CLEAR", "THREAD_COUNT", Defaults::AutoClearThreadCount, AlarmWorkerThreads);
    a.AutoClearReactivateGap =
        r.Integer("AUTO CLEAR", "AUTO_CLEAR_REACTIVATE_GAP", Defaults::AutoClearReactivateGap, NonNegative);
    a.AutoClearReactivateImpedanceGap =
        r.Integer("AUTO CLEAR", "AUTO_CLEAR_REACTIVATE_IMPEDANCE_GAP", Defaults::AutoClearReactivateImpedanceGap,
                  NonNegative);
    // 0 is allowed here but not for JOB_THREAD_SLEEP below, where it would become the default of
    // 500 with a notice.
    a.MainThreadSleep = r.Integer("AUTO CLEAR", "MAIN_THREAD_SLEEP", 1000, Milliseconds);
    a.JobThreadSleep = r.Integer("AUTO CLEAR", "JOB_THREAD_SLEEP", 500, PeriodMilliseconds);
    a.AutoClearArchiveAllStepCount = r.Integer("AUTO CLEAR", "AUTO_CLEAR_ARCHIVE_ALL_STEP_COUNT", 50, NonNegative);
    // Lower case, so DAILY and Daily in the file are stored as the same word. The word itself
    // isn't checked here.
    a.AutoClearMonitorSchedule =
        LowerCase(r.Text("AUTO CLEAR", "AUTO_CLEAR_MONITOR_SCHEDULE", Defaults::AutoClearMonitorSchedule));
    a.AutoClearMonitorScheduleTimeOfDay =
        r.Time("AUTO CLEAR", "AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY", Defaults::AutoClearMonitorScheduleTimeOfDay);
    a.AutoClearMonitorScheduleDayOfWeek =
        r.Integer("AUTO CLEAR", "AUTO_CLEAR_MONITOR_SCHEDULE_DAY_OF_WEEK", Defaults::AutoClearMonitorScheduleDayOfWeek,
                  DayOfWeek);
    a.AutoClearLockEnabled = r.Boolean("AUTO CLEAR", "AUTO_CLEAR_LOCK_ENABLED", "FALSE");
    a.AutoClearLockSchedule = LowerCase(r.Text("AUTO CLEAR", "AUTO_CLEAR_LOCK_SCHEDULE", "daily"));
    // The time stands twice on purpose: as text for a missing key and as a value for an unreadable
    // one. Both must be changed together, or the two cases part.
    a.AutoClearLockScheduleTimeOfDay =
        r.Time("AUTO CLEAR", "AUTO_CLEAR_LOCK_SCHEDULE_TIME_OF_DAY", "1:00", TimeOfDay(1, 0));
    a.AutoClearLockScheduleDayOfWeek = r.Integer("AUTO CLEAR", "AUTO_CLEAR_LOCK_SCHEDULE_DAY_OF_WEEK", 0, DayOfWeek);
    // Starts at 1, so unlike the day of the week there is no 0 here to stand for "none".
    a.AutoClearLockScheduleDayOfMonth = r.Integer("AUTO CLEAR", "AUTO_CLEAR_LOCK_SCHEDULE_DAY_OF_MONTH", 1, DayOfMonth);
    a.AutoClearStringAutoDeferLimit = r.Integer("AUTO CLEAR", "AUTO_CLEAR_STRING_AUTO_DEFER_LIMIT", 10, NonNegative);
    a.AutoClearStringAutoDeferPeriod =
        r.Integer("AUTO CLEAR", "AUTO_CLEAR_STRING_AUTO_DEFER_PERIOD", 86400, NonNegative);
    a.AutoClearAutoArchiveCount = r.Integer("AUTO CLEAR", "AUTO_CLEAR_AUTO_ARCHIVE_COUNT", 500, NonNegative);
    a.AutoClearAutoArchiveInterval = r.Integer("AUTO CLEAR", "AUTO_CLEAR_AUTO_ARCHIVE_INTERVAL", 3600, NonNegative);
    a.AutoClearAutoArchiveAge = r.Integer("AUTO CLEAR", "AUTO_CLEAR_AUTO_ARCHIVE_AGE", 604800, NonNegative);
    a.StatusPollGap = r.Integer("AUTO CLEAR", "STATUS_POLL_GAP", Defaults::AutoClearStatusPollGap, NonNegative);
    a.DetailPollGap = r.Integer("AUTO CLEAR", "DETAIL_POLL_GAP", Defaults::AutoClearDetailPollGap, NonNegative);

    auto &ds = p.DiskSpace;
    ds.DiskSpaceEnabled = r.Boolean("DISK SPACE", "DISK_SPACE_ENABLED", "FALSE");
    ds.DiskSpaceInterval = r.Integer("DISK SPACE", "DISK_SPACE_INTERVAL", 300, PeriodSeconds);
    ds.DiskSpaceThresholdTrigger = r.Integer("DISK SPACE", "DISK_SPACE_THRESHOLD_TRIGGER", 1000, NonNegative);
    ds.DiskSpaceThresholdClear = r.Integer("DISK SPACE", "DISK_SPACE_THRESHOLD_CLEAR", 2000, NonNegative);

    auto &lc = p.LogClean;
    lc.LogCleanEnabled = r.Boolean("LOG CLEAN", "LOG_CLEAN_ENABLED", "TRUE");
    lc.LogCleanInterval = r.Integer("LOG CLEAN", "LOG_CLEAN_INTERVAL", 14400, PeriodSeconds);
    lc.LogCleanFilter = r.Text("LOG CLEAN", "LOG_CLEAN_FILTER", "*.log");
    lc.LogCleanAge = r.Integer("LOG CLEAN", "LOG_CLEAN_AGE", 172800, NonNegative);

    auto &tc = p.TransactionCountSchedule;
    tc.TransactionCountScheduleEnabled =
        r.Boolean("TRANSACTION COUNT SCHEDULE", "TRANSACTION_COUNT_SCHEDULE_ENABLED", "TRUE");
    tc.TransactionCountInterval =
        r.Integer("TRANSACTION COUNT SCHEDULE", "TRANSACTION_COUNT_INTERVAL", 3600, NonNegative);

    auto &ra = p.R3302Alarms;
    // Written in minutes, stored in seconds: the default of 1 is kept as 60. The next key and
    // TEST_INTERVAL of TIME SYNC are read in the same way.
    ra.R3302AlarmsPollingInterval = r.InSeconds("R3302_ALARMS", "R3302_ALARMS_POLLING_INTERVAL", 1, PeriodMinutes);
    ra.R3302AlarmsCheckVersionPollingInterval =
        r.InSeconds("R3302_ALARMS", "R3302_ALARMS_CHECK_VERSION_POLLING_INTERVAL", 1, PeriodMinutes);

    auto &ts = p.TimeSync;
    ts.Enabled = r.Boolean("TIME SYNC", "ENABLED", Word(Defaults::TimeSyncEnabled));
    ts.TestInterval = r.InSeconds("TIME SYNC", "TEST_INTERVAL", Defaults::TimeSyncTestInterval, PeriodMinutes);
    // In seconds in the file already, so it's read without the conversion that TEST_INTERVAL gets.
    ts.TimeSyncConfirmationWindow = r.Integer("TIME SYNC", "TIME_SYNC_CONFIRMATION_WINDOW", 240, Seconds);
    ts.TimeSyncConfirmationWait = r.Integer("TIME SYNC", "TIME_SYNC_CONFIRMATION_WAIT", 2, Seconds);
    ts.TimeWindowMin = r.Time("TIME SYNC", "TIME_WINDOW_MIN", Defaults::TimeWindowMin);
    ts.TimeWindowMax = r.Time("TIME SYNC", "TIME_WINDOW_MAX", Defaults::TimeWindowMax);
    // Checked as minutes and stored as minutes; there is no conversion to seconds.
    ts.MaxDrift = r.Integer("TIME SYNC", "MAX_DRIFT", Defaults::MaxDrift, Minutes);

    auto &d = p.DownloadSchedule;
    d.Enabled = r.Boolean("DOWNLOAD SCHEDULE", "ENABLED", Word(Defaults::DownloadEnabled));
    d.CheckLimits = r.Boolean("DOWNLOAD SCHEDULE", "CHECK_LIMITS", "TRUE");
    d.CheckLimitsInterval = r.Integer("DOWNLOAD SCHEDULE", "CHECK_LIMITS_INTERVAL", 3600, PeriodSeconds);
    d.TimeOfDay = r.Time("DOWNLOAD SCHEDULE", "TIME_OF_DAY", Defaults::DownloadTimeOfDay);
    // Stays in minutes, while CHECK_LIMITS_INTERVAL above is in seconds, so the two fields cannot
    // be compared directly.
    d.PollInterval = r.Integer("DOWNLOAD SCHEDULE", "POLL_INTERVAL", Defaults::DownloadPollInterval, PeriodMinutes);
    d.MemoryDownloadScheduleDelay = r.Integer("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_SCHEDULE_DELAY", 2, Minutes);
    d.MemoryDownloadScheduleNotifyClient =
        r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_SCHEDULE_NOTIFY_CLIENT", "TRUE");
    d.MemoryDownloadScheduleGetDischargeLimits =
        r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_SCHEDULE_GET_DISCHARGE_LIMITS", "FALSE");
    d.MemoryDownloadScheduleDataCheck = r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_SCHEDULE_DATA_CHECK", "FALSE");
    d.MemoryDownloadDailyExport = r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_DAILY_EXPORT", "FALSE");
    d.MemoryDownloadSkipFirst = r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_SKIP_FIRST", "FALSE");
    d.MemoryDownloadPersistZip = r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_PERSIST_ZIP", "TRUE");
    d.MemoryDownloadPersistCSV = r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_PERSIST_CSV", "FALSE");
    d.MemoryDownloadSumBlockVoltage = r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_SUM_BLOCK_VOLTAGE", "TRUE");
    d.MemoryDownloadDischargeDuration = r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_DISCHARGE_DURATION", "TRUE");
    d.MemoryDownloadBaseline = r.Boolean("DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_BASELINE", "TRUE");
    d.R3302MaxLogSizeMB = r.Integer("DOWNLOAD SCHEDULE", "R3302_MAX_LOG_SIZE_MB", 512, R3302LogSizeMB);

    auto &sd = p.ServiceDownloads;
    // MB_VOLTAGE=MIN,MAX sets Min and Max and leaves Avg off; without the key all three are on.
    sd.MBVoltage = r.MinAvgMax("SERVICE DOWNLOADS", "MB_VOLTAGE");
    sd.MBImpedance = r.MinAvgMax("SERVICE DOWNLOADS", "MB_IMPEDANCE");
    sd.MBPostTemp = r.MinAvgMax("SERVICE DOWNLOADS", "MB_POST_TEMP");
    sd.StrVoltage = r.MinAvgMax("SERVICE DOWNLOADS", "STR_VOLTAGE");
    sd.StrCurrent = r.MinAvgMax("SERVICE DOWNLOADS", "STR_CURRENT");
    sd.StrTemperature = r.MinAvgMax("SERVICE DOWNLOADS", "STR_TEMPERATURE");

    auto &db = p.Debugging;
    db.MemoryCheckSchedule = r.Boolean("DEBUGING", "MEMORY_CHECK_SCHEDULE", "FALSE");
    db.ScheduleCheckConnections = r.Boolean("DEBUGGING", "SCHEDULE_CHECK_CONNECTIONS", "TRUE");
    db.DownloadMgrThreadInterval = r.Integer("DEBUGING", "DOWNLOAD_MGR_THREAD_INTERVAL", 900, PeriodSeconds);
    db.DashboardEndStage = r.Integer("DEBUGING", "DASHBOARD_END_STAGE", 0, NonNegative);
    db.DashboardStatusEndStage = r.Integer("DEBUGING", "DASHBOARD_STATUS_END_STAGE", 0, NonNegative);
    db.GetCallStackMethod = r.Integer("DEBUGING", "GET_CALL_STACK_METHOD", 0, NonNegative);
    db.FastMMLoggingEnabled = r.Boolean("DEBUGING", "FASTMM_LOGGING_ENABLED", "FALSE");
    db.ListLogging = r.Boolean("DEBUGING", "LIST_LOGGING", "FALSE");
    db.LimitsLogging = r.Boolean("DEBUGING", "LIMITS_LOGGING", "FALSE");
    // Goes on to the links through ModBLinkSettingsFromServerParameters, by value, so they see the
    // state at the time of that call.
    db.ModbusLogging = r.Boolean("DEBUGING", "MODBUS_LOGGING", "FALSE");
    db.CallstackMethod = r.Integer("DEBUGING", "CALLSTACK_METHOD", 0, NonNegative);

    auto &dir = p.Directories;
    dir.ReportServer = r.Folder("DIRECTORIES", "ReportServer", Defaults::ReportServerFolder);
    dir.ReportServerData = r.Folder("DIRECTORIES", "ReportServerData", Defaults::ReportServerDataFolder);
    dir.EmailServer = r.Folder("DIRECTORIES", "EmailServer", Defaults::EmailServerFolder);
    // The relative defaults lie under the program folder, in Exports/Complete for this one; a
    // value that starts with a slash replaces the whole path.
    dir.Export = r.Folder("DIRECTORIES", "Export", "Exports/Complete");
    dir.ExportDownloads = r.Folder("DIRECTORIES", "ExportDownloads", "Exports/Downloads");
    dir.ExportProcessing = r.Folder("DIRECTORIES", "ExportProcessing", "Exports/Processing");
    dir.ExportControl = r.Folder("DIRECTORIES", "ExportControl", "Exports/Control");
    dir.Downloads = r.Folder("DIRECTORIES", "Downloads", "Backups/Downloads");
    dir.Import = r.Folder("DIRECTORIES", "IMPORT", "Imports");
    dir.Error = r.Folder("DIRECTORIES", "ERROR", "Error");
    dir.Log = r.Folder("DIRECTORIES", "LOG", "LOG");

    auto &h = p.Heartbeat;
    h.HeartbeatEnabled = r.Boolean("HEARTBEAT", "HEARTBEAT_ENABLED", "TRUE");
    // A missing key means 01:00, but unreadable text gives a default-built TDateTime, so the two
    // cases differ here.
    h.HeartbeatSchedule = r.Time("HEARTBEAT", "HEARTBEAT_SCHEDULE", "01:00", TDateTime());

    auto &m = p.Monitor;
    m.DeleteMemories = r.Boolean("MONITOR", "DELETE_MEMORIES", Word(Defaults::DeleteMemories));
    m.DisableMonitorNotification =
        r.Boolean("MONITOR", "DISABLE MONITOR NOTIFICATION", Word(Defaults::DisableMonitorNotification));
    m.RealTimeOptimizedRead = r.Boolean("MONITOR", "REAL_TIME_OPTIMIZED_READ", "TRUE");
    m.MinimumR3302Version = r.Text("MONITOR", "MINIMUM_R3302_VERSION", "2.3.1");
    m.MinimumR3302MaintenanceVersion = r.Text("MONITOR", "MINIMUM_R3302_MAINTENANCE_VERSION", "2.3.1");

    p.Reports.ReportEventGroupTimeWindow = r.Integer("REPORTS", "REPORT_EVENT_GROUP_TIME_WINDOW", 15, Seconds);

    auto &fe = p.FileExport;
    fe.Enabled = r.Boolean("FILE EXPORT", "ENABLED", Word(Defaults::FileExportEnabled));
    fe.Meta = r.Boolean("FILE EXPORT", "META", "TRUE");
    fe.Manual = r.Boolean("FILE EXPORT", "MANUAL", "FALSE");
    fe.Alarms = r.Boolean("FILE EXPORT", "ALARMS", "FALSE");
    fe.ExportXMLData = r.Boolean("FILE EXPORT", "EXPORT_XML_DATA", "FALSE");
    fe.ExportCSVData = r.Boolean("FILE EXPORT", "EXPORT_CSV_DATA", "TRUE");

    // These two come last because their keys are built from numbers or listed from the file. An
    // exception from a key above means that no serial port has been mapped.
    ReadAlarmTypes(r, p);
    ReadSerialPorts(r, notices);
    // Holds the number notices and those of the TLS version, token, retry and serial port tests,
    // in the order in which they arose; an empty list means nothing had to be replaced or ignored.
    return notices;
}

// The value forms of the check file: B "-1"/"0", Y "Yes"/"No", N decimal,
// Tm the time of day, D the date-time text.
std::string B(bool value)
{
    // -1 for true is the number form that Delphi's BoolToStr gives, and readers of the check file
    // must expect it.
    return value ? "-1" : "0";
}

std::string Y(bool value)
{
    return value ? "Yes" : "No";
}

std::string N(int value)
{
    return IntToStr(value);
}

std::string Tm(TDateTime value)
{
    // In Delphi format strings nn stands for minutes, as mm is the month.
    return FormatDateTime("hh:nn:ss", value);
}

std::string D(TDateTime value)
{
    return DateTimeToStr(value);
}

void StartLogWriter(const std::string &logFolder)
{
    // The new writer is started before the assignment destroys one that is still held, so for a
    // moment two can exist if settings are initialised twice.
    LogWriter() = StartDailyLogWriter(logFolder, ApplicationName);
}

// Every folder is tried; false when one could not be made.
bool CreateFolders(const TServerParameters &p, const TOSLogWriter &osLog)
{
    // These folders are always made, as is Import below; the three export folders only when file
    // export is on. The other entries of Directories are not created here.
    std::vector<std::string> folders = {p.Directories.ReportServerData, p.Directories.Log};
    if (p.FileExport.Enabled)
        folders.insert(folders.end(),
                       {p.Directories.Export, p.Directories.ExportDownloads, p.Directories.ExportProcessing});
    folders.push_back(p.Directories.Import);

    bool created = true;
    for (const std::string &folder : folders) {
        // With an error code the library reports trouble instead of throwing, so one bad folder
        // doesn't keep the loop from trying the next.
        std::error_code error;
        // The return value is left aside on purpose: it is false also when the folder already
        // exists. The error code and the question below decide.
        fs::create_directories(folder, error);
        if (error || !fs::is_directory(folder, error)) {
            // Goes to the report function passed in, not to the server's own log, so the message
            // arrives even when the log folder is the one that failed.
            osLog("Unable to create directory " + folder);
            created = false;
        }
    }
    return created;
}

} // namespace

TServerParameters &ServerParameters()
{
    // One object for the life of the process, built on first use. Its address never changes, so
    // pointers into it, such as the one to LogSocket, hold until the program ends.
    static TServerParameters parameters;
    return parameters;
}

bool InitialiseSettings()
{
    // Fills the shared object; the overload below does the work and can be given another object
    // and folder.
    return InitialiseSettings(ServerParameters(), platform::ProgramFolder());
}

bool InitialiseSettings(TServerParameters &params, const std::string &programFolder, const TOSLogWriter &osLog)
{
    // Start-up errors happen before the log writer runs, so without a function from the caller
    // they go to the system log.
    const TOSLogWriter report =
        osLog ? osLog : [](const std::string &text) { LogToOSLog(ApplicationName, text, true); };
    // The slash is added once here because the names of the ini file, the store, the check file
    // and relative folders are all simply appended.
    params.ProgramFolder = programFolder.ends_with('/') ? programFolder : programFolder + "/";

    // Shared by the settings read and the check file. It returns false so that a handler can
    // report and leave in one statement.
    const auto readError = [&report](const std::exception &e) {
        report("Error in reading  CvMonitorServer.ini file.");
        report(e.what());
        return false;
    };
    std::vector<std::string> notices;
    try {
        // When this throws, the notices gathered so far are lost with it and only the exception is
        // reported. The parameters keep what was set before the bad key.
        notices = ReadSettingsFile(params);
    } catch (const std::exception &e) {
        return readError(e);
    }
    // The store's own message names the store and what is wrong with it;
    // the settings file is not to blame.
    try {
        // Must come before the check file, which shows whether a token and a password are set.
        ReadStoredSecrets(params.Server, params.ProgramFolder);
    } catch (const std::exception &e) {
        report(e.what());
        return false;
    }
    try {
        // Comes before the laptop mode changes, so the check file shows the values as read. With
        // LAPTOP_MODE on, a schedule can be listed there as enabled and still be off in the
        // running server.
        OutputIniParameters(params);
    } catch (const std::exception &e) {
        return readError(e);
    }
    // Comes after all reading, so the overrides win over whatever the file says about these
    // switches.
    if (params.Server.LaptopMode)
        ConfigureLaptopModeParameters(params);

    // The log folder is known only now, and the level filter was set during the read, so it
    // already applies to the notices below.
    StartLogWriter(params.Directories.Log);
    for (const std::string &notice : notices)
        KroLog(notice, kltError);
    // The writer is running by now. If a folder could not be made the answer is false, yet
    // StopLogWriter is still needed.
    return CreateFolders(params, report);
}

void StopLogWriter()
{
    // Destroys the writer; without one, because start-up failed earlier or it was stopped before,
    // nothing happens.
    LogWriter().reset();
}

void OutputIniParameters(const TServerParameters &p)
{
    // The whole text is collected first and the file is written at the end, so an exception on the
    // way leaves the earlier check file untouched.
    std::vector<std::string> lines;
    // Nothing is put between label and value; a colon or blank appears only where the label itself
    // ends in one. The labels are fixed text of this file and often differ from the ini keys.
    auto add = [&lines](std::string_view label, const std::string &value) {
        lines.push_back(std::string(label) + value);
    };
    // Adds an empty line, which divides the blocks of the check file.
    auto group = [&lines] { lines.emplace_back(); };

    const auto &s = p.Server;
    add("RPM_PORT: ", N(s.Port));
    add("RPM_LOCAL_HOST_ONLY: ", B(s.LocalHostOnly));
    add("RPM_GLOBAL_USER: ", B(s.GlobalUser));
    add("Database Path: ", s.Database);
    add("THREADED CONNECT", B(s.ThreadedConnect));
    add("Queue Modbus requests", B(p.ModbusQueueRequests));
    add("Modbus Retries:", N(s.ModbusRetries));
    add("REALTIME_CACHE_AGE:", N(s.RealtimeCacheAge));
    add("GLOBAL CS:", B(s.GlobalCS));
    add("Device input Cache:", B(s.DeviceInputCacheEnabled));
    add("ALTOODB_ENABLED:", B(s.AltOODBEnabled));
    add("Use Nagle:", B(s.ModbusNagle));
    add("R3300_ENCRYPTION_ENABLED:", B(s.R3300EncryptionEnabled));
    add("R3300_ENCRYPTION_START_PORT:", N(s.R3300EncryptionStartPort));
    add("ADD_SITE_MAX_DOWNLOADS_PER_DAY:", N(s.AddSiteMaxDownloadsPerDay));
    add("TRANSACTION_COUNT_THRESHOLD:", N(s.TransactionCountThreshold));
    add("IPV6_SUPPORT:", B(s.IPv6Support));
    // Whether a token is set, never the token.
    add("HTTP_AUTHORIZATION_TOKEN:", B(!s.HttpAuthorizationToken.empty()));
    add("TLS_VALIDATE_CONTROLLER_CERTIFICATE:", B(s.TLSValidateControllerCertificate));
    add("DOMAIN_ENABLED: ", B(s.DomainEnabled));
    add("DOMAIN_NAME: ", s.DomainName);
    add("DOMAIN_SECURITY_GROUP: ", s.DomainSecurityGroup);
    add("SERVER_LOCATION: ", s.ServerLocation);
    add("SERVER_COUNTRY: ", s.ServerCountry);
    // Turns the stored version back into the text form of the settings file, so it shows 1.2 also
    // when a wrong word was replaced.
    add("CALL_TLS_MIN_VERSION: ", TLSVersionText(s.CallTLSMinVersion));
    add("WATCHDOG_ACCOUNT_NAME: ", s.WatchdogAccountName);
    // Whether a password is set, never the password.
    add("WATCHDOG_PASSWORD:", B(!s.WatchdogPassword.empty()));
    add("CALL_MAX_CONNECTIONS: ", N(s.CallMaxConnections));
    add("CALL_MAX_PACKET_MB: ", N(s.CallMaxPacketMB));
    group();

    const auto &e = p.Email;
    add("Alarm From Address Description: ", e.MailFromAddrDes);
    add("Alarm From Address: ", e.MailFromAddr);
    add("Mail Subject Header: ", e.MailSubjectHdr);
    add("Email Dropfolder:  ", e.EmailDropFolder);
    add("Email Per Site:", B(e.EmailPerSite));
    add("SMS Email Address: ", e.SmsEmailAddr);
    add("SMS Provide Message Media domain:  ", e.SmsProviderMessageMedia);
    add("MAIL_DOWNLOADED_MEMORY ", B(e.MailDownloadedMemory));
    add("MAIL_CORVANE ", e.MailCorvane);
    // Belongs to the status schedule but is listed in the e-mail block, so look for it there in
    // the file.
    add("READING_STATUS_PASSES ", N(p.StatusSchedule.ReadingStatusPasses));
    group();

    const auto &c = p.Communications;
    add("Check monitor interval: ", N(c.CheckR3kLinkInterval));
    add("Check string status interval: ", N(c.CheckStringStateInterval));
    add("Discharge count limit: ", N(c.DischargeCountLimit));
    group();

    // The same number appears once more near the end, as DOWNLOAD_MGR_THREAD_INTERVAL.
    add("Download Manager Interval: ", N(p.Debugging.DownloadMgrThreadInterval));
    add("Synch time enabled: ", Y(c.EnableSynchTime));
    add("Synch time Interval: ", N(c.SynchTimeInterval));
    group();

    add("ALARM_WEBSOCKET_ALLOWED:", B(c.AlarmWebsocketAllowed));
    add("DASHBOARD_END_STAGE:", N(p.Debugging.DashboardEndStage));
    group();

    add("Auto Clear Enabled: ", B(p.AutoClear.Enabled));
    add("SCHEDULE_MB_LIMITS_SYNC ", B(s.ScheduleMBLimitsSync));
    add("REAL_TIME_OPTIMIZED_READ ", B(p.Monitor.RealTimeOptimizedRead));
    add("MINIMUM_R3302_VERSION ", p.Monitor.MinimumR3302Version);
    add("MINIMUM_R3302_MAINTENANCE_VERSION ", p.Monitor.MinimumR3302MaintenanceVersion);
    group();

    const auto &ss = p.StatusSchedule;
    add("Reading Status Force: ", Y(ss.ReadingStatusEnabled));
    add("Reading Status enabled: ", Y(ss.ReadingStatusEnabled));
    add("Reading Status interval: ", N(ss.ReadingStatusTimeInterval));
    add("Reading status legacy versions: ", ss.ReadingStatusLegacyVersions);
    add("Reading status persist: ", B(ss.ReadingStatusPersist));
    add("Reading Status permanent log time of day: ", Tm(ss.PermanentLogStartTimeOfDay));
    group();

    const auto &ms = p.MonitorSearch;
    const auto &ts = p.TimeSync;
    add("MONITOR_SEARCH_FIND_R3300S: ", Y(ms.FindR3300s));
    add("MONITOR_SEARCH_FIND_R3302S: ", Y(ms.FindR3302s));
    add("MONITOR_SEARCH_LAPTOP_MODE_ONLY: ", Y(ms.LaptopModeOnly));
    add("MONITOR_SEARCH_BROADCAST_GAP: ", N(ms.BroadcastGap));
    add("MONITOR_SEARCH_SLEEP: ", N(ms.Sleep));
    add("HEARTBEAT_ENABLED ", B(p.Heartbeat.HeartbeatEnabled));
    // Through D, so it is written as a date-time text, while the times that go through Tm show
    // hours, minutes and seconds only.
    add("HEARTBEAT_SCHEDULE ", D(p.Heartbeat.HeartbeatSchedule));
    add("TIME_SYNC_ENABLED ", B(ts.Enabled));
    // In seconds, as stored: TEST_INTERVAL=5 in the settings file appears here as 300.
    add("TIME_SYNC_TEST_INTERVAL ", N(ts.TestInterval));
    add("TIME_SYNC_WINDOW_START ", D(ts.TimeWindowMin));
    add("TIME_SYNC_WINDOW_END ", D(ts.TimeWindowMax));
    // Shown as a date-time, as the file always did.
    add("TIME_SYNC_MAX_DRIFT ", D(TDateTime(ts.MaxDrift)));
    add("TIME_SYNC_CONFIRMATION_WINDOW ", N(ts.TimeSyncConfirmationWindow));
    add("TIME_SYNC_CONFIRMATION_WAIT ", N(ts.TimeSyncConfirmationWait));
    group();

    const auto &a = p.AutoClear;
    add("AUTO_CLEAR_LOGGING ", B(a.Logging));
    add("AUTO_CLEAR_THREAD_LOGGING ", B(a.ThreadLogging));
    add("AUTO_CLEAR_ENABLED ", B(a.Enabled));
    add("AUTO_CLEAR_PENDING_INTERVAL ", N(a.AutoClearPendingInterval));
    add("AUTO_CLEAR_PENDING_PROCESS_COUNT ", N(a.AutoClearPendingProcessCount));
    add("AUTO_CLEAR_PENDING_DURATION ", N(a.AutoClearPendingDuration));
    add("AUTO_CLEAR_CHECK_DELETED_SITES_INTERVAL ", N(a.AutoClearCheckDeletedSitesInterval));
    add("AUTO_CLEAR_CHECK_REMOVE_ALARMS_INTERVAL ", N(a.AutoClearCheckRemoveAlarmsInterval));
    add("AUTO_CLEAR_CHECK_REMOVE_PROCESS_COUNT ", N(a.AutoClearCheckRemoveProcessCount));
    add("AUTO_CLEAR_DASHBOARD_PENDING_DURATION ", N(a.AutoClearDashboardPendingDuration));
    add("AUTO_CLEAR_SCHEDULE_ENABLED ", B(a.ScheduleEnabled));
    add("AUTO_CLEAR_THREAD_COUNT ", N(a.ThreadCount));
    add("AUTO_CLEAR_REACTIVATE_GAP ", N(a.AutoClearReactivateGap));
    add("AUTO_CLEAR_REACTIVATE_IMPEDANCE_GAP ", N(a.AutoClearReactivateImpedanceGap));
    add("AUTO_CLEAR_MAIN_THREAD_SLEEP ", N(a.MainThreadSleep));
    add("AUTO_CLEAR_JOB_THREAD_SLEEP ", N(a.JobThreadSleep));
    add("AUTO_CLEAR_ARCHIVE_ALL_STEP_COUNT ", N(a.AutoClearArchiveAllStepCount));
    add("AUTO_CLEAR_AUTO_ARCHIVE_AGE ", N(a.AutoClearAutoArchiveAge));
    add("AUTO_CLEAR_AUTO_ARCHIVE_COUNT ", N(a.AutoClearAutoArchiveCount));
    add("AUTO_CLEAR_AUTO_ARCHIVE_INTERVAL ", N(a.AutoClearAutoArchiveInterval));
    // Shows the lower-case form made while reading, not the spelling in the file.
    add("AUTO_CLEAR_MONITOR_SCHEDULE ", a.AutoClearMonitorSchedule);
    add("AUTO_CLEAR_LOCK_SCHEDULE ", a.AutoClearLockSchedule);
    add("ACTION_QUEUE_TIMELIMIT ", N(s.ActionQueueTimeLimit));
    add("AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY ", D(a.AutoClearMonitorScheduleTimeOfDay));
    add("AUTO_CLEAR_MONITOR_SCHEDULE_DAY_OF_WEEK ", N(a.AutoClearMonitorScheduleDayOfWeek));
    add("AUTO_CLEAR_LOCK_ENABLED ", B(a.AutoClearLockEnabled));
    add("AUTO_CLEAR_LOCK_SCHEDULE_DAY_OF_WEEK ", N(a.AutoClearLockScheduleDayOfWeek));
    add("AUTO_CLEAR_LOCK_SCHEDULE_DAY_OF_MONTH ", N(a.AutoClearLockScheduleDayOfMonth));
    add("AUTO_CLEAR_STATUS_POLL_GAP ", N(a.StatusPollGap));
    add("AUTO_CLEAR_DETAIL_POLL_GAP ", N(a.DetailPollGap));
    add("AUTO_CLEAR_STRING_AUTO_DEFER_LIMIT ", N(a.AutoClearStringAutoDeferLimit));
    add("AUTO_CLEAR_STRING_AUTO_DEFER_PERIOD ", N(a.AutoClearStringAutoDeferPeriod));
    group();

    // Also in seconds, 60 for an interval of one minute.
    add("R3302_ALARMS_POLLING_INTERVAL: ", N(p.R3302Alarms.R3302AlarmsPollingInterval));
    add("R3302_ALARMS_VERSION_CHECK_POLLING_INTERVAL: ", N(p.R3302Alarms.R3302AlarmsCheckVersionPollingInterval));
    // Appends to the same list, in the form KEY=value, so these lines stand between the polling
    // intervals and the next empty line.
    OutputAlarmTypes(p, lines);
    group();

    const auto &d = p.DownloadSchedule;
    add("Memory download schedule enabled: ", Y(d.Enabled));
    add("Memory download schedule poll interval: ", N(d.PollInterval));
    add("Memory download schedule time of day: ", Tm(d.TimeOfDay));
    add("Memory download start delay: ", N(d.MemoryDownloadScheduleDelay));
    add("MEMORY_DOWNLOAD_SCHEDULE_NOTIFY_CLIENT: ", B(d.MemoryDownloadScheduleNotifyClient));
    add("MEMORY_DOWNLOAD_SCHEDULE_GET_DISCHARGE_LIMITS ", B(d.MemoryDownloadScheduleGetDischargeLimits));
    add("Memory download limits check: ", Y(d.CheckLimits));
    add("Memory download limits interval: ", N(d.CheckLimitsInterval));
    add("MEMORY_DOWNLOAD_DAILY_EXPORT: ", B(d.MemoryDownloadDailyExport));
    add("MEMORY_DOWNLOAD_SKIP_FIRST: ", B(d.MemoryDownloadSkipFirst));
    add("MEMORY_DOWNLOAD_PERSIST_ZIP: ", B(d.MemoryDownloadPersistZip));
    add("MEMORY_DOWNLOAD_PERSIST_CSV: ", B(d.MemoryDownloadPersistCSV));
    add("MEMORY_DOWNLOAD_SUM_BLOCK_VOLTAGE: ", B(d.MemoryDownloadSumBlockVoltage));
    add("MEMORY_DOWNLOAD_DISCHARGE_DURATION: ", B(d.MemoryDownloadDischargeDuration));
    add("MEMORY_DOWNLOAD_BASELINE: ", B(d.MemoryDownloadBaseline));
    add("R3302_MAX_LOG_SIZE_MB: ", N(d.R3302MaxLogSizeMB));
    // Writes three lines for each quantity. For MB_VOLTAGE with MIN,MAX these are
    // SERVICE_DOWNLOAD_MB_VOLTAGE_MIN:-1, then _AVG:0 and _MAX:-1.
    const auto flags = [&add](std::string_view name, const TMinAvgMax &f) {
        const std::string label = "SERVICE_DOWNLOAD_" + std::string(name);
        add(label + "_MIN:", B(f.Min));
        add(label + "_AVG:", B(f.Avg));
        add(label + "_MAX:", B(f.Max));
    };
    const auto &sd = p.ServiceDownloads;
    flags("MB_VOLTAGE", sd.MBVoltage);
    flags("MB_IMPEDANCE", sd.MBImpedance);
    // The label has no second underscore, while the key in the settings file is MB_POST_TEMP;
    // STR_TEMP below likewise stands for STR_TEMPERATURE.
    flags("MB_POSTTEMP", sd.MBPostTemp);
    flags("STR_VOLTAGE", sd.StrVoltage);
    flags("STR_CURRENT", sd.StrCurrent);
    flags("STR_TEMP", sd.StrTemperature);
    const auto &ds = p.DiskSpace;
    add("DISK_SPACE_ENABLED:", B(ds.DiskSpaceEnabled));
    add("DISK_SPACE_INTERVAL:", N(ds.DiskSpaceInterval));
    add("DISK_SPACE_THRESHOLD_TRIGGER:", N(ds.DiskSpaceThresholdTrigger));
    add("DISK_SPACE_THRESHOLD_CLEAR:", N(ds.DiskSpaceThresholdClear));
    const auto &lc = p.LogClean;
    add("LOG_CLEAN_ENABLED:", B(lc.LogCleanEnabled));
    add("LOG_CLEAN_INTERVAL:", N(lc.LogCleanInterval));
    add("LOG_CLEAN_FILTER:", lc.LogCleanFilter);
    add("LOG_CLEAN_AGE:", N(lc.LogCleanAge));
    add("TRANSACTION_COUNT_SCHEDULE_ENABLED:", B(p.TransactionCountSchedule.TransactionCountScheduleEnabled));
    add("TRANSACTION_COUNT_INTERVAL", N(p.TransactionCountSchedule.TransactionCountInterval));
    add("REPORT_EVENT_GROUP_TIME_WINDOW: ", N(p.Reports.ReportEventGroupTimeWindow));
    group();

    const auto &fe = p.FileExport;
    const auto &db = p.Debugging;
    const auto &l = p.Log;
    add("Report server path: ", p.Directories.ReportServer);
    add("Email server path: ", p.Directories.EmailServer);
    add("Executable path: ", p.ProgramFolder);
    add("Delete memories: ", Y(p.Monitor.DeleteMemories));
    add("Disable monitor notification: ", Y(p.Monitor.DisableMonitorNotification));
    add("File Export: ", Y(fe.Enabled));
    add("File Export Meta: ", Y(fe.Meta));
    add("File Export Manual: ", Y(fe.Manual));
    add("File Export Alarms: ", Y(fe.Alarms));
    add("File Export XML ", Y(fe.ExportXMLData));
    add("File Export CSV ", B(fe.ExportCSVData));
    add("MEMORY_CHECK_SCHEDULE ", B(db.MemoryCheckSchedule));
    add("SCHEDULE_CONNECTION_CHECK ", B(db.ScheduleCheckConnections));
    add("CALLSTACK_METHOD ", N(db.CallstackMethod));
    add("DOWNLOAD_MGR_THREAD_INTERVAL ", N(db.DownloadMgrThreadInterval));
    add("DASHBOARD_END_STAGE ", N(db.DashboardEndStage));
    add("GET_CALL_STACK_METHOD ", N(db.GetCallStackMethod));
    add("FASTMM_LOGGING_ENABLED ", B(db.FastMMLoggingEnabled));
    add("LogMapping ", B(l.LogMapping));
    add("DASHBOARD_LOGGING ", B(l.LogDashboard));
    add("LogMemories ", B(l.LogMemories));
    add("LogCSVParser ", B(l.LogCSVParser));
    add("LogSocket ", B(l.LogSocket));
    add("LogConnect ", B(l.LogConnect));
    add("LogConnectMgr ", B(l.LogConnectMgr));
    add("LogDeviceInputCache ", B(l.LogDeviceInputCache));
    add("LogConnectMgrTick ", B(l.LogConnectMgrTick));

    // Each line gets its newline, the last one too, so the file ends in a line break.
    std::string content;
    for (const std::string &line : lines) {
        content += line;
        content += '\n';
    }
    // Handed over in a single call with the complete text. An exception from here reaches
    // InitialiseSettings, which then answers false before the log writer is started.
    platform::WriteFileAtomic(p.ProgramFolder + CheckFileName, content);
}

void OutputAlarmTypes(const TServerParameters &params, std::vector<std::string> &lines)
{
    // Indexed by the numeric value of TAutoClearMethod, so the order must follow the enumeration
    // exactly. A new method needs its name here at the right place, or the lookup below reads a
    // wrong name or past the end.
    static constexpr const char *MethodNames[] = {
        "AUTO_CLEAR_METHOD_NORMAL", "AUTO_CLEAR_METHOD_SYSTEM", "AUTO_CLEAR_METHOD_INPUT",
        "AUTO_CLEAR_METHOD_STRING", "AUTO_CLEAR_METHOD_IGNORE", "AUTO_CLEAR_METHOD_IMPEDANCE",
    };
    // Starts at 1, like the read in ReadAlarmTypes, so the number in the line is the register's
    // own.
    for (int n = 1; n <= TServerParameters::AlarmRegisterCount; ++n)
        lines.push_back("ALARM_" + std::to_string(n) + "_TYPE=" +
                        MethodNames[params.AutoClearMethods[static_cast<std::size_t>(n)]]);
    for (int n = 0; n < TServerParameters::EventTypeCount; ++n) {
        const std::string &text = params.EventTypeIgnore[static_cast<std::size_t>(n)];
        // Event types without a text are left out, so a missing line means that the setting is
        // empty.
        if (!text.empty())
            lines.push_back("EVENT_TYPE_" + std::to_string(n) + "_IGNORE=" + text);
    }
}

// Switches off the scheduled work for a laptop, whatever the file says. Other settings stay as
// read: AutoClear.Enabled, for one, isn't touched, only its schedule. InitialiseSettings calls it
// when LAPTOP_MODE is on.
void ConfigureLaptopModeParameters(TServerParameters &params)
{
    params.DownloadSchedule.CheckLimits = false;
    params.DownloadSchedule.Enabled = false;
    params.DownloadSchedule.MemoryDownloadDailyExport = false;
    params.Server.ScheduleMBLimitsSync = false;
    params.StatusSchedule.ReadingStatusEnabled = false;
    params.TimeSync.Enabled = false;
    params.AutoClear.ScheduleEnabled = false;
}

void ReadMinAvgMax(std::string_view text, bool &min, bool &avg, bool &max)
{
    // Cleared first, so the result depends on the text alone and not on what the caller's
    // variables held; an empty text leaves all three off.
    min = avg = max = false;
    for (const std::string &entry : SplitCommaText(text)) {
        // Case doesn't matter and neither do order or repeats: "max, MIN" sets min and max. Other
        // words are passed over without a notice.
        const std::string name = LowerCase(entry);
        if (name == "min")
            min = true;
        else if (name == "avg")
            avg = true;
        else if (name == "max")
            max = true;
    }
}

// Accepts hours and minutes with optional seconds, one or two digits each: "7:05" gives 7, 5 and
// 0. The value is set only on success, so on false the caller's variable is unchanged.
bool TryParseTimeOfDay(std::string_view text, TDateTime &value)
{
    // Starts at zero, so seconds that are not given count as 0.
    int parts[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        std::size_t digits = 0;
        // Stops after two digits. In "7:005" the second part takes 00, and the 5 left over is not
        // a colon, so the text is refused.
        while (digits < text.size() && digits < 2 && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        // Covers an empty text, a leading blank or sign and a colon with nothing before it.
        if (digits == 0)
            return false;
        // Cannot fail or overflow, as the loop above has found one or two digits; the largest
        // result is 99, which the limits below refuse.
        std::from_chars(text.data(), text.data() + digits, parts[count++]);
        text.remove_prefix(digits);
        // The regular end of the text. Whether enough parts were read is decided after the loop.
        if (text.empty())
            break;
        if (text.front() != ':')
            return false;
        text.remove_prefix(1);
    }
    // "12" stops here with a single part, "1:02:03:04" because text is left after three parts, and
    // "24:00" because hours end at 23.
    if (count < 2 || !text.empty() || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return false;
    value = EncodeTime(parts[0], parts[1], parts[2], 0);
    return true;
}

// Reads a whole text as decimal or, after 0x, as hexadecimal. Empty means "not a number", while a
// number too large for long long comes back as the nearest limit, so that Integer can tell the two
// apart.
std::optional<long long> ParseServerNumber(std::string_view text)
{
    int base = 10;
    // More than two characters are required, so "0x" alone goes on as decimal, where the x is left
    // over and the text is refused. 0x1F gives 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
        // from_chars takes a minus sign in any base, so without this test 0x-5 would be read as
        // -5.
        if (text.starts_with('-'))
            return std::nullopt;
    } else if (text.size() > 1 && text[0] == '+' && text[1] != '-') {
        // from_chars knows no plus sign, so one is removed first. In "+-5" it is kept, which makes
        // the parse fail instead of giving -5.
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must have been used, so "12 " and "12abc" are refused. On overflow from_chars
    // still moves past all the digits, which lets a number that is too long get through to the
    // next test.
    if (text.empty() || result.ptr != text.data() + text.size())
        return std::nullopt;
    // Twenty nines become LLONG_MAX, and a minus in front makes it LLONG_MIN; either lies outside
    // each TRange, whose limits are ints.
    if (result.ec == std::errc::result_out_of_range)
        return text.starts_with('-') ? LLONG_MIN : LLONG_MAX;
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace server
