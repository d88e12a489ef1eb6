// The client's settings: Default.ini beside the program, the profile, the
// stored credentials' forms and the per-user secrets file.

#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uClientSecrets.h"
#include "client/shell/tests/ProfileForms.h"
#include "client/testkit/TemporaryHome.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "model/settings/uCvSetupFile.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

// A program folder (VELTO_HOME) and a profile of their own per test.
class ClientSettings : public ::testing::Test {
protected:
    // Every test starts from the same state: VELTO_HOME names the folder that WriteDefaultIni
    // fills, the setup file name points at this test's profile, and the process-wide settings are
    // reset, so values an earlier test loaded can't pass for ones read here.
    ClientSettings()
    {
        ::setenv("VELTO_HOME", FProgram.Path().c_str(), 1);
        SetSetupFileName(Profile());
        SetVeltoClientIniConsts({});
    }
    // The setup file is closed here because this body runs before the members are destroyed, so
    // both temporary folders still exist at that point.
    ~ClientSettings() override
    {
        CloseSetupFile();
        ::unsetenv("VELTO_HOME");
    }

    std::string Profile() const { return FProfiles.File("VeltoClient.ini"); }
    void WriteDefaultIni(const std::string &content) const { WriteWholeFile(FProgram / "Default.ini", content); }
    void WriteProfile(const std::string &content) const { WriteWholeFile(Profile(), content); }
    // Returns a copy, so a test can keep the result of one load and compare it after a later load
    // or save has run.
    static TVeltoClientIniConsts Load(std::string_view key = DefaultProfileKey)
    {
        LoadVeltoClientIniConsts(key);
        return VeltoClientIniConsts();
    }
    // Reads the profile through a fresh TIniFile instead of the settings in memory, so it sees
    // what was really written. The "<absent>" default tells a missing key from one present with an
    // empty value; the migration tests rely on that difference.
    std::string Saved(const std::string &key) const
    {
        return TIniFile(Profile()).ReadString("GENERAL_SETTINGS", key, "<absent>");
    }

private:
    TTempFolder FProgram;
    TTempFolder FProfiles;
};

// The mode every file opened in a folder has at the moment it is opened, a
// file created included: the kernel holds each open until the watch has
// looked at it. Files are named as opened; the watch opens nothing itself.
class TOpenedFileModes {
public:
    // Permission events need the FAN_CLASS_CONTENT class, and the kernel grants it only to a
    // sufficiently privileged process. FAN_EVENT_ON_CHILD extends the mark from the folder itself
    // to the files directly in it, but not to those in subfolders.
    explicit TOpenedFileModes(const fs::path &folder)
        : FNotify(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY))
    {
        // The mark is not tried when the first call failed, so errno belongs to the call that went
        // wrong. Throwing here happens before the thread starts, so no joinable thread is left to
        // destroy.
        if (FNotify < 0 || fanotify_mark(FNotify, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                                         folder.c_str()) != 0)
            throw std::runtime_error(std::string("cannot watch the folder: ") + std::strerror(errno));
        // Started in the body, not in the initialiser list: FLock and FOpened are declared after
        // FWatch and must be constructed before Watch uses them.
        FWatch = std::thread([this] { Watch(); });
    }
    ~TOpenedFileModes()
    {
        // The order matters: the flag ends the loop, the join waits until Watch has left it, and
        // only then is the descriptor closed that Watch polls and reads.
        FStop = true;
        FWatch.join();
        close(FNotify);
    }
    // The running thread holds this object's address and the object owns the descriptor, so a copy
    // would close it a second time.
    TOpenedFileModes(const TOpenedFileModes &) = delete;
    TOpenedFileModes &operator=(const TOpenedFileModes &) = delete;

    // Names (without folder) and modes, in the order opened.
    std::vector<std::pair<std::string, mode_t>> Opened()
    {
        // The copy is made while the lock is held, since Watch may append at the same moment.
        const std::lock_guard guard(FLock);
        return FOpened;
    }

private:
    // Runs in its own thread while the code under test opens files. Opening a file of the watched
    // folder from here would block for good, because the answer to that open would have to come
    // from this same thread.
    void Watch()
    {
        // The buffer is read as event structures through a cast, so it needs their alignment.
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!FStop) {
            pollfd poll{FNotify, POLLIN, 0};
            // The 20 ms timeout bounds how long a stop goes unnoticed on a quiet folder. A timeout
            // (0) and an error (negative) both go back to the check of FStop.
            if (::poll(&poll, 1, 20) <= 0)
                continue;
            // One read may deliver several events, hence the walk below. If the read fails, length
            // is -1, FAN_EVENT_OK is false at once and the loop body is skipped.
            const ssize_t length = read(FNotify, buffer, sizeof buffer);
            auto *event = reinterpret_cast<fanotify_event_metadata *>(buffer);
            for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                struct stat status {};
                // The mode is taken from the event's own descriptor while the opener is still
                // blocked in its open call, so a chmod the opener makes afterwards can't hide the
                // mode the file was created with. The mask 07777 drops the file type bits.
                fstat(event->fd, &status);
                std::error_code ec;
                // Reading the link gives the path without opening the file. The error_code
                // overload yields an empty path on failure; an exception leaving this thread would
                // end the whole program.
                const fs::path name = fs::read_symlink("/proc/self/fd/" + std::to_string(event->fd), ec);
                {
                    // The entry is stored before the open is allowed. Once the opener's call has
                    // returned, its entry is therefore already in FOpened, and a test can call
                    // Opened() straight after the operation without waiting.
                    const std::lock_guard guard(FLock);
                    FOpened.emplace_back(name.filename().string(), status.st_mode & 07777);
                }
                // Until this answer is written, the process opening the file stays blocked.
                const fanotify_response allow{event->fd, FAN_ALLOW};
                (void)!write(FNotify, &allow, sizeof allow);
                // Each event brings a descriptor that the reader owns; without this close, every
                // open in the folder would use one up.
                close(event->fd);
            }
        }
    }

    const int FNotify;
    // Atomic because the destructor sets it in one thread while Watch reads it in another.
    std::atomic<bool> FStop{false};
    std::thread FWatch;

    std::mutex FLock;  // guards FOpened
    std::vector<std::pair<std::string, mode_t>> FOpened;
};

// Returns the permission bits without the file type. If stat fails, the test is marked as failed
// and the zeroed structure gives 0, so a comparison with 0600 fails too.
mode_t ModeOf(const std::string &fileName)
{
    struct stat status {};
    EXPECT_EQ(stat(fileName.c_str(), &status), 0) << fileName;
    return status.st_mode & 07777;
}

TEST_F(ClientSettings, AnEmptyProfileAndNoDefaultIniGiveTheDefaults)
{
    // The profile exists but holds no key, and the program folder has no Default.ini, so the
    // values below can come only from the defaults in the code.
    WriteProfile("");
    const TVeltoClientIniConsts read = Load();
    EXPECT_EQ(read.ServerHost, "localhost");
    EXPECT_EQ(read.ServerPort, 14000);
    EXPECT_TRUE(read.ServerEncrypted);
    EXPECT_EQ(read.FormWidth, 1024);
    EXPECT_EQ(read.FormHeight, 768);
    EXPECT_EQ(read.FormLeft, 0);
    EXPECT_EQ(read.FormTop, 0);
    EXPECT_EQ(read.TemperatureUnit, "c");
    EXPECT_EQ(read.TemperatureGraphMin, 0);
    EXPECT_EQ(read.TemperatureGraphMax, 50);
    EXPECT_EQ(read.TemperatureGraphBelow, -10);
    EXPECT_EQ(read.ColourSubHeader, 0x005B5958);
    EXPECT_EQ(read.TempPath, ".\\temp");
    EXPECT_EQ(read.SiteUserDef[5], "Misc. 3");
    // Default.ini's defaults.
    EXPECT_TRUE(read.UnicodeDefault);
    EXPECT_EQ(read.ReportFont, "Tahoma");
    EXPECT_EQ(read.Language, "en-us");
    EXPECT_EQ(read.R3302SiteTimeout, 120000);
    EXPECT_EQ(read.R3302SiteConnect, 120000);
    EXPECT_EQ(read.AdminUtility, "");
    EXPECT_TRUE(read.CurrentUserName.empty());
}

TEST_F(ClientSettings, DefaultIniValuesAndTheirFallBacks)
{
    // "maybe" reads as false, although a missing Unicode_default gives true in the test above: an
    // unknown word does not bring back the default here.
    struct TCase {
        const char *UnicodeDefault;
        bool Unicode;
    };
    for (const TCase &c : std::vector<TCase>{{"Yes", true}, {"TRUE", true}, {"2", true}, {"no", false},
                                             {"False", false}, {"0", false}, {"maybe", false}}) {
        SCOPED_TRACE(c.UnicodeDefault);
        // Both fonts are always written, so ReportFont shows which one the flag chose: Noto for
        // "Yes", Courier for "no". The other values cover lower-casing (DE-de becomes de-de), a
        // number that does not parse (abc gives 120000) and one that does (9000 is kept). No
        // profile exists during these rounds.
        WriteDefaultIni(std::string("[MAIN]\r\nUnicode_default=") + c.UnicodeDefault +
                        "\r\nDefault_font=Courier\r\nUnicode_font=Noto\r\nLanguage=DE-de\r\nAdmin_Utility=/opt/admin\r\n"
                        "[DASHBOARD SETTINGS]\r\nDASHBOARD_SOUND_FILENAME=alarm.wav\r\n"
                        "[CONNECTION]\r\nR3302_SITE_TIMEOUT=abc\r\nR3302_SITE_CONNECT=9000\r\n");
        const TVeltoClientIniConsts read = Load();
        EXPECT_EQ(read.UnicodeDefault, c.Unicode);
        EXPECT_EQ(read.ReportFont, c.Unicode ? "Noto" : "Courier");
        EXPECT_EQ(read.Language, "de-de");
        EXPECT_EQ(read.R3302SiteTimeout, 120000);
        EXPECT_EQ(read.R3302SiteConnect, 9000);
        // The profile's keys fall back to Default.ini's, an empty sound file too.
        EXPECT_EQ(read.AdminUtility, "/opt/admin");
        EXPECT_EQ(read.DashboardSoundFileName, "alarm.wav");
    }
    // The Default.ini of the last round is still in place. A sound file name that is present but
    // empty in the profile counts as not set, so alarm.wav still wins, while the profile's own
    // ADMIN_UTILITY takes precedence over /opt/admin.
    WriteProfile("[DASHBOARD SETTINGS]\r\nDASHBOARD_SOUND_FILENAME=\r\n[EXTRA]\r\nADMIN_UTILITY=/usr/bin/own\r\n");
    EXPECT_EQ(Load().DashboardSoundFileName, "alarm.wav");
    EXPECT_EQ(Load().AdminUtility, "/usr/bin/own");
    WriteProfile("[DASHBOARD SETTINGS]\r\nDASHBOARD_SOUND_FILENAME=own.wav\r\n");
    EXPECT_EQ(Load().DashboardSoundFileName, "own.wav");
}

TEST_F(ClientSettings, TheShippedDefaultIniHoldsTheDefaultsAndNoSecret)
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    // An ASSERT, because the next line would build a path from a null pointer.
    ASSERT_NE(source, nullptr);
    const std::string shipped = ReadWholeFile(fs::path(source) / "deploy/Default.ini");
    WriteDefaultIni(shipped);
    const TVeltoClientIniConsts read = Load();
    EXPECT_TRUE(read.UnicodeDefault);
    EXPECT_EQ(read.ReportFont, "Tahoma");
    EXPECT_EQ(read.Language, "en-us");
    EXPECT_EQ(read.AdminUtility, "VeltoAdminUtility");
    EXPECT_EQ(read.R3302SiteTimeout, 120000);
    // The search is a case-sensitive substring match over the whole text, comments included. A new
    // key or remark containing PASSWORD or KEY in capitals therefore fails this test, even without
    // a value.
    for (const char *secret : {DefaultGlobalPassword, DefaultProfileKey, "PASSWORD", "KEY"})
        EXPECT_EQ(shipped.find(secret), std::string::npos) << secret;
}

TEST_F(ClientSettings, NumbersThatDoNotParseGiveTheirDefaults)
{
    // Each bad value falls back on its own and leaves its neighbours alone: 12x gives the width
    // 1024 while the height 600 is kept, and the empty RPC_TIMEOUT gives 80000. KEEP_LOGGED_IN=5
    // is true because it is not zero. Colours may be hexadecimal with a $ or plain decimal, as 255
    // shows.
    WriteProfile("[SERVER]\r\nSERVER_HOST=monitor\r\nSERVER_PORT=abc\r\nSERVER_ENCRYPTED=no\r\n"
                 "[USER_SETTING]\r\nFORM_WIDTH=12x\r\nFORM_HEIGHT=600\r\n"
                 "[GENERAL_SETTINGS]\r\nKEEP_LOGGED_IN=5\r\nRPC_TIMEOUT=\r\n"
                 "[COLOUR]\r\nCOLOUR_GRID=$00112233\r\nTEXT_CONST=255\r\n");
    const TVeltoClientIniConsts read = Load();
    EXPECT_EQ(read.ServerHost, "monitor");
    EXPECT_EQ(read.ServerPort, 14000);
    // A word is no Boolean: the default.
    EXPECT_TRUE(read.ServerEncrypted);
    EXPECT_EQ(read.FormWidth, 1024);
    EXPECT_EQ(read.FormHeight, 600);
    EXPECT_TRUE(read.KeepLoggedIn);
    EXPECT_EQ(read.RpcTimeout, 80000);
    EXPECT_EQ(read.ColourGrid, 0x00112233);
    EXPECT_EQ(read.TextConst, 255);
}

// Colours are stricter than the other numbers: a bad one raises EConvertError instead of giving a
// default, and the settings already in memory must stay whole.
TEST_F(ClientSettings, AColourThatIsNoNumberStopsTheLoad)
{
    WriteProfile("[SERVER]\r\nSERVER_HOST=first\r\n");
    EXPECT_EQ(Load().ServerHost, "first");
    // A wrong hexadecimal digit, a word, a $ without digits, a fraction, and nine hexadecimal
    // digits, which are more than 32 bits can hold.
    for (const char *colour : {"$00GG0000", "blue", "$", "1.5", "$1FFFFFFFF"}) {
        SCOPED_TRACE(colour);
        WriteProfile(std::string("[SERVER]\r\nSERVER_HOST=second\r\n[COLOUR]\r\nPAGE_HEADING2=") + colour + "\r\n");
        try {
            LoadVeltoClientIniConsts(DefaultProfileKey);
            ADD_FAILURE() << "loaded";
        } catch (const EConvertError &e) {
            // The message has to name the key, so the user can find the line to correct.
            EXPECT_NE(std::string(e.what()).find("PAGE_HEADING2"), std::string::npos) << e.what();
        }
        // SERVER_HOST=second stands before the bad colour in the file, yet "first" remains: a
        // failed load must not publish the values it has read so far.
        EXPECT_EQ(VeltoClientIniConsts().ServerHost, "first");
    }
}

TEST_F(ClientSettings, TheTemperatureUnitNamesItsGraphKeys)
{
    // The unit is lower-cased and then forms the end of the key names, so F reads the keys ending
    // in _f. The minimum is 20, not the 7 stored for c. No maximum is stored for f, so the default
    // 135 applies instead of the 70 belonging to c.
    WriteProfile("[GENERAL_SETTINGS]\r\nTEMPERATURE_UNIT=F\r\nTEMPERATURE_UNIT_GRAPH_MIN_f=20\r\n"
                 "TEMPERATURE_UNIT_GRAPH_MIN_c=7\r\nTEMPERATURE_UNIT_GRAPH_MAX_c=70\r\n");
    const TVeltoClientIniConsts read = Load();
    EXPECT_EQ(read.TemperatureUnit, "f");
    EXPECT_EQ(read.TemperatureGraphMin, 20);
    EXPECT_EQ(read.TemperatureGraphMax, 135);
    EXPECT_EQ(read.TemperatureGraphBelow, -10);
    SaveVeltoClientIniConsts(false, DefaultProfileKey);
    EXPECT_EQ(Saved("TEMPERATURE_UNIT"), "f");
    EXPECT_EQ(Saved("TEMPERATURE_UNIT_GRAPH_MAX_f"), "135");
    EXPECT_EQ(Saved("TEMPERATURE_UNIT_GRAPH_BELOW_f"), "-10");
    // Saving writes only the keys of the current unit; the limits stored for the other unit
    // survive for a later change back.
    EXPECT_EQ(Saved("TEMPERATURE_UNIT_GRAPH_MAX_c"), "70");
}

TEST_F(ClientSettings, ANewProfileIsOwnerOnlyWithTheSavedKeysInOrder)
{
    WriteDefaultIni("[MAIN]\r\nUnicode_default=0\r\nLanguage=FR\r\n");
    // There is no profile yet, so the save that follows has to create it.
    Load();
    SaveVeltoClientIniConsts(true, DefaultProfileKey);
    EXPECT_EQ(ModeOf(Profile()), 0600u);
    std::vector<std::string> keys;
    // Sections and keys are collected as they are listed and compared as one sequence, so a key
    // that is moved, added or dropped in the save fails the test.
    const TIniFile ini(Profile());
    for (const std::string &section : ini.ReadSections())
        for (const std::string &key : ini.ReadSection(section))
            keys.push_back(section + " " + key);
    const std::vector<std::string> expected{
        "SERVER SERVER_HOST", "SERVER SERVER_PORT", "SERVER SERVER_ENCRYPTED",
        "USER_SETTING FORM_STATE", "USER_SETTING FORM_HEIGHT", "USER_SETTING FORM_WIDTH", "USER_SETTING FORM_TOP",
        "USER_SETTING FORM_LEFT", "USER_SETTING NAV_BAR_VISIBLE", "USER_SETTING NAV_BAR_WIDTH",
        "USER_SETTING NAV_BAR_STYLE", "USER_SETTING TOOLBAR_VISIBLE",
        "GENERAL_SETTINGS DISABLE_SITE_CONN", "GENERAL_SETTINGS KEEP_LOGGED_IN",
        "GENERAL_SETTINGS LAUNCH_CONFIG_AS_INSTALLER", "GENERAL_SETTINGS LOGO_SPLASH",
        "GENERAL_SETTINGS MEASUREMENT_GRAPH_AUTO_CLEAR", "GENERAL_SETTINGS TREND_GRAPH_AUTO_CLEAR",
        "GENERAL_SETTINGS TEMPERATURE_UNIT", "GENERAL_SETTINGS TEMPERATURE_UNIT_GRAPH_MIN_c",
        "GENERAL_SETTINGS TEMPERATURE_UNIT_GRAPH_MAX_c", "GENERAL_SETTINGS TEMPERATURE_UNIT_GRAPH_BELOW_c",
        "DASHBOARD SETTINGS DASHBOARD_SOUND_ENABLED", "DASHBOARD SETTINGS DASHBOARD_SOUND_FILENAME",
        "DASHBOARD SETTINGS DASHBOARD_SOUND_LOOP", "DASHBOARD SETTINGS DASHBOARD_DISPLAY_HEIGHT",
        "DASHBOARD SETTINGS DASHBOARD_COLUMN_COUNT", "DASHBOARD SETTINGS DASHBOARD_SHOW_STRING_NAMES",
        "DASHBOARD SETTINGS DASHBOARD_STRING_NAME_WIDTH",
        "REPORT_SETTINGS POINTS_TO_AVERAGE", "REPORT_SETTINGS STR_DETAIL_REPORT_DTTIME_MONITOR",
        "REPORT_SETTINGS STR_HISTORY_REPORT_RAW_MIN_MAX", "REPORT_SETTINGS REALTIME_REPORT_TITLE_USER",
        "REPORT_SETTINGS STATUS_DETAILED_AUTO_OPEN_REPORT", "REPORT_SETTINGS REPORT_EVENT_GROUP_TIME_WINDOW",
        "REPORT_SETTINGS USE_UNICODE", "REPORT_SETTINGS LANGUAGE",
        "MAIN Unicode_default", "MAIN Default_font", "MAIN Unicode_font",
        "LIFE_SETTINGS SHOW_LIFE_DATA", "LIFE_SETTINGS END_OF_LIFE_PERCENT", "LIFE_SETTINGS LIFE_WARNING_PERCENT",
        "EXTRA ALARM_STATUS_NOTE_DIALOG", "EXTRA ADMIN_UTILITY", "DEBUG ENABLED", "DEBUG PERFORMANCE"};
    // No credentials (no user) and no PATH_DOCUMENTS (empty).
    EXPECT_EQ(keys, expected);
    // The values came from Default.ini (FR, lower-cased, and Unicode_default=0) and are now
    // written into the profile.
    EXPECT_EQ(ini.ReadString("REPORT_SETTINGS", "LANGUAGE", ""), "fr");
    EXPECT_EQ(ini.ReadString("REPORT_SETTINGS", "USE_UNICODE", ""), "0");

    // A rewrite keeps the profile the owner's alone, its temporary file too
    // from the moment it exists, before its mode is set.
    std::vector<std::pair<std::string, mode_t>> opened;
    {
        // The watch covers only the rewrite: it starts just before SetParameter, and its list is
        // copied out before the block ends. The reads of the profile further down are not
        // recorded.
        TOpenedFileModes watch(fs::path(Profile()).parent_path());
        SetParameter("SERVER", "SERVER_HOST", "other");
        opened = watch.Opened();
    }
    EXPECT_EQ(ModeOf(Profile()), 0600u);
    EXPECT_EQ(TIniFile(Profile()).ReadString("SERVER", "SERVER_HOST", ""), "other");
    // The count keeps the mode check from passing emptily: if no temporary file were seen, the
    // loop would compare nothing. Other files opened in the folder, such as the profile itself,
    // are skipped by the name prefix.
    std::size_t temporaries = 0;
    for (const auto &[name, mode] : opened)
        if (name.starts_with("VeltoClient.ini.tmp")) {
            ++temporaries;
            EXPECT_EQ(mode, 0600u) << name;
        }
    EXPECT_EQ(temporaries, 1u);
}

TEST_F(ClientSettings, PathDocumentsIsSavedOnlyWhenSet)
{
    WriteProfile("[GENERAL_SETTINGS]\r\nPATH_DOCUMENTS=/srv/docs\r\n");
    EXPECT_EQ(Load().PathDocuments, "/srv/docs");
    SaveVeltoClientIniConsts(false, DefaultProfileKey);
    EXPECT_EQ(Saved("PATH_DOCUMENTS"), "/srv/docs");
    // The fixture does not reset this override, so it is cleared here, before other tests run in
    // the same process.
    SetFolderDocumentOverride("");
}

// The program's run: the test program started again with the switches, its
// one test loading and saving the profile the parent names.
constexpr const char *ChildProfileVariable = "VELTO_SETTINGS_CHILD_PROFILE";

// Not a ClientSettings test, because that fixture would set a profile of its own in place of the
// one the parent passes in the environment. In an ordinary run the variable is unset and the test
// is skipped.
TEST(ClientSettingsChild, LoadsAndSavesTheNamedProfile)
{
    const char *profile = std::getenv(ChildProfileVariable);
    if (!profile)
        GTEST_SKIP() << "run by StartingOnceWithDebugKeepsDebugModeOn";
    SetSetupFileName(profile);
    LoadVeltoClientIniConsts(DefaultProfileKey);
    EXPECT_TRUE(VeltoClientIniConsts().DebugEnabled);
    EXPECT_TRUE(VeltoClientIniConsts().DebugAdmin);
    SaveVeltoClientIniConsts(false, DefaultProfileKey);
    CloseSetupFile();
}

// The switches belong to a program's command line, so they are tried in a second process. The
// profile file carries the result back to this one.
TEST_F(ClientSettings, StartingOnceWithDebugKeepsDebugModeOn)
{
    WriteProfile("[DEBUG]\r\nENABLED=0\r\n");
    // The path names this process by its number because /proc/self would mean the shell that runs
    // the command. The filter limits the child to its one test, which also keeps it from starting
    // itself again.
    const std::string command = std::string(ChildProfileVariable) + "='" + Profile() +
                                "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=ClientSettingsChild.* -DEBUG -Admin >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const TIniFile ini(Profile());
    // A skipped test also exits with 0, so the exit status alone does not prove that the child did
    // its work; the changed value does.
    EXPECT_EQ(ini.ReadString("DEBUG", "ENABLED", ""), "1");
    // ADMIN is not saved.
    EXPECT_FALSE(ini.ValueExists("DEBUG", "ADMIN"));
    // This program runs without the switches.
    const TVeltoClientIniConsts later = Load();
    // Debug mode is now on because of the stored 1, while DebugAdmin, which was not stored, is off
    // again.
    EXPECT_TRUE(later.DebugEnabled);
    EXPECT_FALSE(later.DebugAdmin);
}

TEST_F(ClientSettings, OlderFormAIsMigratedAtTheNextSaveByANamedUser)
{
    WriteProfile("[GENERAL_SETTINGS]\r\nUSER_NAME=" + ScrambleOlderFormA("operator") +
                 "\r\nPASSWORD=" + ScrambleOlderFormA("s3cret!") + "\r\n");
    const TVeltoClientIniConsts read = Load();
    EXPECT_EQ(read.CurrentUserName, "operator");
    EXPECT_EQ(read.CurrentPassword, "s3cret!");
    // With true the credentials are written in the current form; the test below passes false and
    // they stay untouched.
    SaveVeltoClientIniConsts(true, DefaultProfileKey);
    // The older keys are emptied, not removed: a missing key would read as "<absent>".
    EXPECT_EQ(Saved("USER_NAME"), "");
    EXPECT_EQ(Saved("PASSWORD"), "");
    EXPECT_EQ(Saved("ENCRYPTED"), "1");
    EXPECT_EQ(DecipherProfileText(Saved("USER_NAME_ENC"), DefaultProfileKey), "operator");
    EXPECT_EQ(DecipherProfileText(Saved("PASSWORD_ENC"), DefaultProfileKey), "s3cret!");
    // This load can only succeed through the new keys, since the older ones are now empty.
    const TVeltoClientIniConsts again = Load();
    EXPECT_EQ(again.CurrentUserName, "operator");
    EXPECT_EQ(again.CurrentPassword, "s3cret!");
}

TEST_F(ClientSettings, ASessionOfTheSharedAccountLeavesTheStoredCredentials)
{
    const std::string before = "[GENERAL_SETTINGS]\r\nUSER_NAME=" + ScrambleOlderFormA("anna") +
                               "\r\nPASSWORD=" + ScrambleOlderFormA("pw") + "\r\n";
    WriteProfile(before);
    Load();
    SaveVeltoClientIniConsts(false, DefaultProfileKey);
    // The stored text must be the same as before, not merely decode to the same name, and no key
    // of the current form may appear beside it.
    EXPECT_EQ(Saved("USER_NAME"), ScrambleOlderFormA("anna"));
    EXPECT_EQ(Saved("PASSWORD"), ScrambleOlderFormA("pw"));
    EXPECT_EQ(Saved("USER_NAME_ENC"), "<absent>");
}

TEST_F(ClientSettings, TheCurrentAndOlderFormBReadWithTheSecretsKey)
{
    const std::string ownKey = "Q7W2E9R4T1Y6U3I8O5P0A2S7D4F9G1H6J3K8";
    // ENCRYPTED is missing here, and the enciphered values under the older key names arrive in the
    // OlderFormB fields. USER_NAME_ENC is present as a distraction and must not change that.
    WriteProfile("[GENERAL_SETTINGS]\r\nUSER_NAME=" + EncipherProfileText("legacy", ownKey) +
                 "\r\nPASSWORD=" + EncipherProfileText("old pw", ownKey) +
                 "\r\nUSER_NAME_ENC=" + EncipherProfileText("ignored", ownKey) + "\r\n");
    const TVeltoClientIniConsts formB = Load(ownKey);
    EXPECT_EQ(formB.OlderFormBUserName, "legacy");
    EXPECT_EQ(formB.OlderFormBPassword, "old pw");
    // StoredUserName keeps the text as it stands in the file. Comparing it with a second call
    // works because enciphering the same text with the same key gives the same result.
    EXPECT_EQ(formB.StoredUserName, EncipherProfileText("legacy", ownKey));

    // The password has a letter outside ASCII, so the round trip also checks that its bytes come
    // back unchanged. Loading with a different key further down must return without throwing, just
    // not with this user.
    WriteProfile("[GENERAL_SETTINGS]\r\nUSER_NAME_ENC=" + EncipherProfileText("mira", ownKey) +
                 "\r\nPASSWORD_ENC=" + EncipherProfileText("pässword", ownKey) + "\r\nENCRYPTED=1\r\n");
    const TVeltoClientIniConsts current = Load(ownKey);
    EXPECT_EQ(current.CurrentUserName, "mira");
    EXPECT_EQ(current.CurrentPassword, "pässword");
    // Another installation's key reads no credentials of this one.
    EXPECT_NE(Load(DefaultProfileKey).CurrentUserName, "mira");
    // Only the key text's first 16 bytes count.
    EXPECT_EQ(Load(ownKey.substr(0, 16) + "anything else").CurrentUserName, "mira");
}

TEST(ProfileCredentials, TheFormsDecodeAndRejectClearly)
{
    // Empty text stays empty in both forms instead of being rejected, so a blank stored value is
    // no error.
    EXPECT_EQ(UnscrambleOlderFormA(""), "");
    EXPECT_EQ(DecipherProfileText("", DefaultProfileKey), "");
    EXPECT_NE(EncipherProfileText("GLOBAL", DefaultProfileKey), "GLOBAL");
    // Characters outside the alphabet, a length that is no multiple of four, and a text of the
    // right length with one bad character. Each must raise EConvertError with a message that
    // mentions Base64.
    for (const char *bad : {"not base64!", "abc", "ab$c"}) {
        SCOPED_TRACE(bad);
        try {
            DecipherProfileText(bad, DefaultProfileKey);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError &e) {
            EXPECT_NE(std::string(e.what()).find("Base64"), std::string::npos) << e.what();
        }
    }
}

// These tests share one secrets file below the temporary home, so each of them first removes or
// replaces what an earlier one left there.
TEST(ClientSecretsFile, AMissingFileIsCreatedOwnerOnlyWithTheInstallationValues)
{
    const std::string fileName = ClientSecretsFileName();
    EXPECT_EQ(fileName, (TemporaryHome->Root() / ".config/Corvane/Velto/ClientSecrets.ini").string());
    fs::remove(fileName);
    // Loading has a side effect: when the file is missing it is written, so the values returned
    // and the values in the file are both checked.
    const TClientSecrets secrets = LoadClientSecrets();
    EXPECT_EQ(secrets.GlobalPassword, "Vq3Rn8Lw+Tz5Kd2Hx7Mb4Jc9");
    EXPECT_EQ(secrets.ProfileKey, "Z3M4KZ9YU4GS0HS8BM8TJ3TC1VG4LI9FO5Y4");
    EXPECT_EQ(ModeOf(fileName), 0600u);
    const TIniFile ini(fileName);
    EXPECT_EQ(ini.ReadString("CONNECTION", "GLOBAL_PASSWORD", ""), "Vq3Rn8Lw+Tz5Kd2Hx7Mb4Jc9");
    EXPECT_EQ(ini.ReadString("CONNECTION", "PROFILE_KEY", ""), "Z3M4KZ9YU4GS0HS8BM8TJ3TC1VG4LI9FO5Y4");
}

TEST(ClientSecretsFile, TheImportZipPasswordIsTheFilesElseTheImportServicesDefault)
{
    const std::string fileName = ClientSecretsFileName();
    fs::remove(fileName);
    EXPECT_EQ(LoadClientSecrets().ImportZipPassword, "Tk4wRq7z");
    EXPECT_EQ(TIniFile(fileName).ReadString("CONNECTION", "IMPORT_ZIP_PASSWORD", ""), "Tk4wRq7z");

    // An existing file without the key is a different case from a missing file: the value comes
    // from DefaultImportZipPassword.
    WriteWholeFile(fileName, "[CONNECTION]\r\nGLOBAL_PASSWORD=site+pw\r\n");
    EXPECT_EQ(LoadClientSecrets().ImportZipPassword, DefaultImportZipPassword);
    // The value contains a space and a second equals sign; only the first one separates key from
    // value, and the rest is kept whole.
    WriteWholeFile(fileName, "[CONNECTION]\r\nIMPORT_ZIP_PASSWORD=our zip=pw\r\n");
    const TClientSecrets secrets = LoadClientSecrets();
    EXPECT_EQ(secrets.ImportZipPassword, "our zip=pw");
    EXPECT_EQ(secrets.GlobalPassword, DefaultGlobalPassword);
    fs::remove(fileName);
}

TEST(ClientSecretsFile, AFileOthersMayReadIsMadeOwnerOnlyAndKept)
{
    const std::string fileName = ClientSecretsFileName();
    // The folder may not exist yet when this test runs alone, since no earlier load has created
    // it.
    fs::create_directories(fs::path(fileName).parent_path());
    WriteWholeFile(fileName, "[CONNECTION]\r\nGLOBAL_PASSWORD=site+pw\r\n");
    // Set explicitly, because the mode of a newly written file depends on the umask.
    ASSERT_EQ(chmod(fileName.c_str(), 0644), 0);
    const TClientSecrets secrets = LoadClientSecrets();
    EXPECT_EQ(secrets.GlobalPassword, "site+pw");
    EXPECT_EQ(secrets.ProfileKey, DefaultProfileKey);
    EXPECT_EQ(ModeOf(fileName), 0600u);
    // The missing profile key is filled in only in memory. Loading changes the file's mode but not
    // one byte of its content.
    EXPECT_EQ(ReadWholeFile(fileName), "[CONNECTION]\r\nGLOBAL_PASSWORD=site+pw\r\n");
}

TEST(ClientSecretsFile, AnUnreadableFileStopsTheStartNamingItAndIsLeftAlone)
{
    const std::string fileName = ClientSecretsFileName();
    // The test before this one leaves a regular file at this path, and a folder can't be created
    // over it.
    fs::remove_all(fileName);
    // Root reads every file: a folder in its place cannot be read.
    fs::create_directories(fs::path(fileName) / "inside");
    try {
        LoadClientSecrets();
        ADD_FAILURE() << "loaded";
    } catch (const EClientSecrets &e) {
        EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << e.what();
    }
    // The inner folder shows that nothing was deleted or replaced: a failed load must not fall
    // back on creating a new file with default values.
    EXPECT_TRUE(fs::is_directory(fs::path(fileName) / "inside"));
    // Cleared so that later tests do not find a folder where they expect a file.
    fs::remove_all(fileName);
}

} // namespace
