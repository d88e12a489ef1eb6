/*
 * Tests the user and action records in three layers: the stored layout of the classes, the rules
 * TCvUser's setters apply, and the functions that translate actions and their settings to and from
 * codes and texts. The rule tests start from StoredUser, a record with known values in the
 * persistent state, so a refused or unchanged value can be told from an accepted one. The action
 * tests build throwaway records with Action and compare the results with tables written out here.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "testing/uClassLayout.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace kroshare;
using namespace model;

using namespace std::string_literals;

namespace {

// TCvUser must stay the first row: the width test skips it with subspan(1), because generic filler
// text would be refused by the rules for its contact fields.
const TClassLayout UserLayouts[] = {
    {&TCvUser::StaticClass(), "TCvUser", "User", "UserID", 21,
     "UserID:Integer AutoEmail:Boolean AutoSMS:Boolean EMail:string100 Other:string30 PhoneNumber:string30 "
     "SMSNumber:string30 UserName:string20 AccessLevel:Integer UserPasswordID:Integer"},
    {&TAccessLevel::StaticClass(), "TAccessLevel", "AccessLevel", "AccessLevelID", 21,
     "AccessLevelID:Integer Description:string60 Name:string30"},
    {&TUserPassword::StaticClass(), "TUserPassword", "UserPassword", "UserPasswordID", 21,
     "UserPasswordID:Integer Password:string60"},
    {&TVeltoAction::StaticClass(), "TVeltoAction", "VeltoAction", "VeltoActionID", 21,
     "VeltoActionID:Integer Name:string60 Description:string120 Section:Integer ActionType:Integer"},
    {&TVeltoActionSetting::StaticClass(), "TVeltoActionSetting", "VeltoActionSetting", "VeltoActionSettingID", 21,
     "VeltoActionSettingID:Integer VeltoActionID:Integer AccessLevelID:Integer Settings:string255 "
     "VeltoActionCode:Integer"},
};

// A user that has been stored, so a change shows in its state.
std::unique_ptr<TCvUser> StoredUser()
{
    // The values set here are the ones the rule tests expect to find again after a refused change,
    // so altering one means altering those expectations too. The state is forced last, after the
    // setters and EndUpdate, so the record handed to the caller starts out as isPersistent.
    auto user = TCvUser::Create();
    user->SetUserName("OPERATOR");
    user->SetEMail("ops@example.com");
    user->SetPhoneNumber("01632 960123");
    user->SetSMSNumber("07700 900123");
    user->EndUpdate();
    user->ForceState(isPersistent);
    return user;
}

// Builds an action from just the parts a test needs. Lookups by name leave section and type at 0,
// which shows that the result depends on the name alone. The callers dereference the returned
// pointer inside a single expression, and the temporary lives until that expression ends.
std::unique_ptr<TVeltoAction> Action(const std::string &name, int section = 0, int actionType = 0)
{
    auto action = TVeltoAction::Create();
    action->SetName(name);
    action->SetSection(section);
    action->SetActionType(actionType);
    action->EndUpdate();
    return action;
}

} // namespace

TEST(UserRecords, ClassesAnswerTheirStoredLayout)
{
    ExpectClassLayouts(UserLayouts);
}

TEST(UserRecords, StringFieldsAreCutToTheirWidth)
{
    // The user's contact fields have rules of their own; their widths are
    // checked with values the rules accept below.
    ExpectStringFieldsCut(std::span(UserLayouts).subspan(1));
}

TEST(UserRecords, RegistrationWithTheFrameworkFindsEveryClassByEveryName)
{
    // Kept in a variable because it is used twice: run directly below, then handed to the helper.
    const auto registerClasses = [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    };
    // The one known compact-name collision is ModelRecords' concern.
    registerClasses();
    ExpectRegisteredByEveryName(UserLayouts, registerClasses);
}

TEST(UserRules, EMailNeedsAnAtSignAndAFullStopAndNoControlCharacter)
{
    // The expected errors also fix the order of the checks. "\t" has neither "@" nor "." yet is
    // refused for #9, so control characters come first; "opsexample" lacks both signs and is
    // refused for the "@", so that comes before the full stop. Where the signs stand doesn't
    // matter, as "example.com@ops" passes. The s suffix keeps the zero byte inside the string: a
    // plain literal would end at "ops@exam" and be refused for the missing full stop instead.
    const struct {
        std::string Value;
        std::string Error;
    } cases[] = {
        {"", "no error"},
        {"ops@example.com", "no error"},
        {"example.com@ops", "no error"},
        {"ops.example.com", "EItemRuleException: An email address must have an '@' in it"},
        {"opsexample", "EItemRuleException: An email address must have an '@' in it"},
        {"ops@example", "EItemRuleException: An email address must have a '.' in it"},
        // These would reach mail headers.
        {"ops@exam\0ple.com"s, "EItemRuleException: An email address must not have #0 in it"},
        {"ops@example.com\r\nBcc: all@example.com", "EItemRuleException: An email address must not have #13 in it"},
        {"\t", "EItemRuleException: An email address must not have #9 in it"},
    };
    for (const auto &test : cases) {
        // A new user for each case, so a value accepted in one can't be mistaken for the kept
        // value in the next.
        auto user = StoredUser();
        // ErrorOf gives "no error" when the call doesn't throw, and otherwise the exception's
        // class and message as one text.
        EXPECT_EQ(ErrorOf([&] { user->SetEMail(test.Value); }), test.Error) << test.Value;
        if (test.Error == "no error") {
            EXPECT_EQ(user->GetEMail(), test.Value);
        } else {
            // The rule has to run before anything is written: a refused address leaves the old
            // value, the state and the field's modified mark as they were.
            EXPECT_EQ(user->GetEMail(), "ops@example.com");
            EXPECT_EQ(user->State(), isPersistent);
            EXPECT_FALSE(user->IsModified("EMail"));
        }
    }
}

TEST(UserRules, EMailIsCheckedWholeBeforeItIsCut)
{
    // The rule sees the whole address, so it passes although the kept
    // 100 characters hold no "@".
    auto user = StoredUser();
    // The address has 112 characters, 100 of them before the "@". Cutting first would leave 100
    // letters without an "@", and the rule would refuse them.
    const std::string address = std::string(100, 'a') + "@example.com";
    user->SetEMail(address);
    EXPECT_EQ(user->GetEMail(), std::string(100, 'a'));
}

TEST(UserRules, PhoneAndSmsNumbersTakeOnlyDialCharacters)
{
    // Besides digits, the accepted rows show "+", space, brackets, "-" and the single quote, and
    // an empty number is allowed. A refused printable character is named as itself, with "é" given
    // whole rather than as one of its bytes, while a control character is named by its code, so a
    // tab becomes "#9".
    const struct {
        std::string Value;
        std::string Refused; // the character named in the message, empty when accepted
    } cases[] = {
        {"", ""},
        {"+44 (0)1632 960-123", ""},
        {"'01632' 960123", ""},
        {"1632*960", "*"},
        {"1632,960", ","},
        {"1632.960", "."},
        {"01632/960123", "/"},
        {"01632 96012x", "x"},
        {"01632 9601é", "é"},
        {"01632\0 960"s, "#0"},
        {"01632\t960", "#9"},
        {"01632 960\n", "#10"},
    };
    for (const auto &test : cases) {
        auto user = StoredUser();
        // Both setters share one rule, and the messages differ only in the kind of number they
        // name.
        const std::string refusedPhone =
            test.Refused.empty() ? "no error"
                                 : "EItemRuleException: " + test.Refused + " is not a valid character for a phone number.";
        const std::string refusedSms =
            test.Refused.empty() ? "no error"
                                 : "EItemRuleException: " + test.Refused + " is not a valid character for a SMS number.";
        EXPECT_EQ(ErrorOf([&] { user->SetPhoneNumber(test.Value); }), refusedPhone) << test.Value;
        EXPECT_EQ(ErrorOf([&] { user->SetSMSNumber(test.Value); }), refusedSms) << test.Value;
        // After a refusal the number from StoredUser must still be there. The two fields start
        // with different numbers, so a setter that wrote to the wrong field would show.
        EXPECT_EQ(user->GetPhoneNumber(), test.Refused.empty() ? test.Value : "01632 960123");
        EXPECT_EQ(user->GetSMSNumber(), test.Refused.empty() ? test.Value : "07700 900123");
    }
}

TEST(UserRules, ContactFieldsAreCutToTheirWidth)
{
    auto user = StoredUser();
    // Forty characters against a width of 30. The numbers use digits because the dial rule would
    // refuse letters before the cut is reached; Other takes letters.
    user->SetPhoneNumber(std::string(40, '1'));
    user->SetSMSNumber(std::string(40, '2'));
    user->SetOther(std::string(40, 'o'));
    EXPECT_EQ(user->GetPhoneNumber(), std::string(30, '1'));
    EXPECT_EQ(user->GetSMSNumber(), std::string(30, '2'));
    EXPECT_EQ(user->GetOther(), std::string(30, 'o'));
}

TEST(UserRules, UserNameIsHeldInUpperCase)
{
    // StoredUser already holds the name "OPERATOR", which the first call below repeats in lower
    // case.
    auto user = StoredUser();
    // Upper-cased before the comparison: the same name typed in lower case
    // is no change.
    user->SetUserName("operator");
    EXPECT_EQ(user->State(), isPersistent);
    EXPECT_FALSE(user->IsModified("UserName"));

    // Only the plain letters are raised: "ü" stays in lower case, and the quote is kept.
    user->SetUserName("jürgen o'neil");
    EXPECT_EQ(user->GetUserName(), "JüRGEN O'NEIL");
    // The 28 characters are raised and cut to the field's 20, which ends the name inside "NAME".
    user->SetUserName("a_very_long_user_name_indeed");
    EXPECT_EQ(user->GetUserName(), "A_VERY_LONG_USER_NAM");
}

TEST(VeltoActions, TableFollowsTheCodeScheme)
{
    // A code is the section times 100 plus a running number, so 305 is number 5 of section 3. The
    // loop carries the previous code and the expected number along, which makes it check order and
    // gaps together: within a section the numbers must rise by one.
    const std::span<const TVeltoActionEntry> table = VeltoActionTable();
    ASSERT_EQ(table.size(), 55U);
    std::set<std::string_view> names;
    int previousCode = 0;
    int expectedRunning = 0;
    for (const TVeltoActionEntry &entry : table) {
        SCOPED_TRACE(std::string(entry.Name));
        EXPECT_TRUE(entry.Name.starts_with("ACTION_"));
        // insert reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(entry.Name).second) << "name twice";
        EXPECT_FALSE(entry.Caption.empty());
        // With previousCode at 0 the first entry, 102, counts as a new section. Going from 106 to
        // 202 compares 2 with 1, so the expected number starts again; sections 1 to 3 begin at 2
        // and the later ones at 1.
        const bool newSection = entry.Section() != previousCode / 100;
        if (newSection)
            expectedRunning = entry.Section() <= 3 ? 2 : 1;
        EXPECT_EQ(entry.Code % 100, expectedRunning);
        // Section 12 has no actions and 15 is the last, in line with the empty screen texts
        // expected for 12 and 16 in SectionAndTypeTexts.
        EXPECT_NE(entry.Section(), 12);
        EXPECT_LE(entry.Section(), 15);
        previousCode = entry.Code;
        ++expectedRunning;
    }
}

// Names, codes and captions are stored and shared by server and client: each
// is written out here as the system defines it, not taken from the table
// under test.
TEST(VeltoActions, NamesGiveCodesAndCaptions)
{
    struct TExpected {
        const char *Name;
        int Code;
        const char *Caption;
    };
    const TExpected actions[] = {
        {"ACTION_DASHBOARD_REPORT", 102, "Generate Reports"},
        {"ACTION_DASHBOARD_REFRESH", 103, "Refresh Dashboard"},
        {"ACTION_DASHBOARD_CLEAR", 104, "Clear Dashboard Alarms"},
        {"ACTION_DASHBOARD_STOP", 105, "Stop Dashboard"},
        {"ACTION_DASHBOARD_COMPACT", 106, "Compact view"},
        {"ACTION_ALARM_STATUS_DEFER", 202, "Defer Alarms"},
        {"ACTION_ALARM_STATUS_CLEAR", 203, "Clear Alarms"},
        {"ACTION_ALARM_STATUS_NOTIFY", 204, "Notify of Alarms"},
        {"ACTION_ALARM_STATUS_QUERY", 205, "Query History"},
        {"ACTION_ALARM_STATUS_SAVE", 206, "Save Alarms to disk"},
        {"ACTION_ALARM_STATUS_SAVE_NOTES", 207, "Edit alarm notes"},
        {"ACTION_ALARM_STATUS_ARCHIVE", 208, "Archive Alarms"},
        {"ACTION_ALARM_STATUS_ARCHIVE_ALL", 209, "Archive All Auto Cleared Alarms"},
        {"ACTION_REPORTS_CANCEL", 302, "Cancel Reports"},
        {"ACTION_REPORTS_DELETE", 303, "Delete Local Reports"},
        {"ACTION_REPORTS_REFRESH", 304, "Refresh Reports List"},
        {"ACTION_REPORTS_NEW", 305, "Generate New Reports"},
        {"ACTION_REALTIME_SAVE_REPORT", 401, "Save Report"},
        {"ACTION_REALTIME_SITE_LOG", 402, "Create Site Log Entry"},
        {"ACTION_REALTIME_PREVIEW_REPORT", 403, "Preview Report"},
        {"ACTION_REALTIME_CLEAR_ALARMS", 404, "Clear Alarms"},
        {"ACTION_MEASUREMENT_SAVE_DATA", 501, "Save Measurement Data"},
        {"ACTION_MEASUREMENT_PRINT_GRAPH", 502, "Print Measurement Graph"},
        {"ACTION_MEASUREMENT_AUTO_REFRESH", 503, "Auto Refresh"},
        {"ACTION_TREND_SAVE_DATA", 601, "Save Trend Data"},
        {"ACTION_TREND_PRINT_GRAPH", 602, "Print Trend Graph"},
        {"ACTION_DAILY_DATA_REPORT", 701, "Generate Report"},
        {"ACTION_IMPORT_NEW", 801, "Add New Imports"},
        {"ACTION_IMPORT_CANCEL", 802, "Cancel Imports"},
        {"ACTION_IMPORT_REFRESH", 803, "Refresh Imports"},
        {"ACTION_EXPORT_NEW", 901, "Create New Exports"},
        {"ACTION_EXPORT_OPEN_FOLDER", 902, "Open Export Folder"},
        {"ACTION_EXPORT_CANCEL", 903, "Cancel Exports"},
        {"ACTION_EXPORT_REFRESH", 904, "Refresh Export List"},
        {"ACTION_EXPORT_DELETE", 905, "Delete Export"},
        {"ACTION_EXPORT_COPY_TO", 906, "Copy Export To"},
        {"ACTION_MEMORY_DOWNLOAD_FORCE", 1001, "Force Memory Downloads"},
        {"ACTION_MEMORY_DOWNLOAD_DELETE", 1002, "Delete Memory Downloads"},
        {"ACTION_MEMORY_DOWNLOAD_PRIORITY", 1003, "Change Download Priority"},
        {"ACTION_MEMORY_DOWNLOAD_DELETEALL", 1004, "Delete All Memory Downloads"},
        {"ACTION_COMMS_RESET", 1101, "Reset All Comms"},
        {"ACTION_COMMS_RESET_SITE", 1102, "Reset Site Comms"},
        {"ACTION_COMMS_FORCE_UPDATE", 1103, "Force Update"},
        {"ACTION_BATTERY_TYPES_EDIT", 1301, "Edit Battery Types"},
        {"ACTION_SITE_CONFIG_EDIT", 1401, "Edit Site Configurations"},
        {"ACTION_SITE_CONFIG_ENABLE_DISABLE", 1402, "Enable and Disable Sites"},
        {"ACTION_SITE_CONFIG_DISABLE_ALL", 1403, "Disable All Sites At Once"},
        {"ACTION_SITE_CONFIG_ALTER_SITE_NAME", 1404, "Alter Site Name"},
        {"ACTION_SITE_CONFIG_LOG_VIEW", 1405, "View Site Log Entries"},
        {"ACTION_SITE_CONFIG_LOG_ADD", 1406, "Add Site Log Entries"},
        {"ACTION_SITE_CONFIG_LOG_DELETE", 1407, "Delete Site Log Entries"},
        {"ACTION_SITE_CONFIG_SYNC_TIME", 1408, "Sync Monitor Time To PC Time"},
        {"ACTION_SITE_CONFIG_SET_TIME", 1409, "Set Time On Monitor"},
        {"ACTION_SITE_CONFIG_SYNC_STRCONFIG", 1410, "Update Velto"},
        {"ACTION_NOTIFICATIONS_EDIT", 1501, "Change Alarm Notifications"},
    };
    // Ends the test on a difference in size, because the loop uses one index for both tables.
    ASSERT_EQ(VeltoActionTable().size(), std::size(actions));
    for (std::size_t i = 0; i < std::size(actions); ++i) {
        const TExpected &expected = actions[i];
        SCOPED_TRACE(expected.Name);
        // The record carries only a name, its section being 0, so the code has to come from
        // looking the name up.
        EXPECT_EQ(EncodeVeltoActionCode(*Action(expected.Name)), expected.Code);
        EXPECT_EQ(DecodeActionName(expected.Name), expected.Caption);
        EXPECT_EQ(VeltoActionTable()[i].Name, expected.Name) << "the table is in code order";
    }
    // An unknown name gives 0, which no table entry uses as its code. The match is case-sensitive:
    // "ACTION_IMPORT_NEW" gives 801, the same name in lower case 0.
    EXPECT_EQ(EncodeVeltoActionCode(*Action("ACTION_TIME_SYNC")), 0);
    EXPECT_EQ(EncodeVeltoActionCode(*Action("action_import_new")), 0);
    EXPECT_EQ(EncodeVeltoActionCode(*Action("")), 0);

    // The named codes are the table's.
    EXPECT_EQ(ACTION_REPORTS_NEW, 305);
    EXPECT_EQ(ACTION_NOTIFICATIONS_EDIT, 1501);

    EXPECT_EQ(DecodeActionName("ACTION_UNKNOWN"), "");
}

TEST(VeltoActions, SectionAndTypeTexts)
{
    // The text follows the record's section number, as "ACTION_X" is not a name in the table. The
    // unused 12 and numbers outside 1 to 15, including negative ones, give an empty text and no
    // error.
    const std::pair<int, std::string> screens[] = {
        {1, "Dashboard"},   {2, "Alarm Status"},      {3, "Reports"},         {4, "Real-time"},
        {5, "Measurement"}, {6, "Trend"},             {7, "Daily Data"},      {8, "Import"},
        {9, "Export"},      {10, "Memory Download"},  {11, "Comms Stats"},    {12, ""},
        {13, "Battery Types"}, {14, "Site Config"},   {15, "Alarm Notification"}, {16, ""},
        {0, ""},            {-1, ""},
    };
    for (const auto &[section, caption] : screens)
        EXPECT_EQ(DecodeVeltoActionScreen(*Action("ACTION_X", section)), caption) << section;

    // The last argument is the action type. Of the three values tried only 2 has a text.
    EXPECT_EQ(DecodeVeltoActionType(*Action("ACTION_X", 1, 2)), "Allow");
    EXPECT_EQ(DecodeVeltoActionType(*Action("ACTION_X", 1, 1)), "");
    EXPECT_EQ(DecodeVeltoActionType(*Action("ACTION_X", 1, 0)), "");
}

TEST(VeltoActionSettings, EncodeWritesVisibleFirst)
{
    // The arguments are enabled, then visible, the reverse of the order in the text. Each call
    // uses two different values so that a swap would show.
    EXPECT_EQ(EncodeVeltoActionSettings(false, true), "Visible=True,Enabled=False");
    EXPECT_EQ(EncodeVeltoActionSettings(true, false), "Visible=False,Enabled=True");
    for (bool enabled : {false, true})
        for (bool visible : {false, true}) {
            // Covers the four combinations, so writer and reader must agree on names, separator
            // and the spelling of the values.
            const TVeltoActionFlags flags = DecodeVeltoActionSettings(EncodeVeltoActionSettings(enabled, visible));
            EXPECT_EQ(flags.Enabled, enabled);
            EXPECT_EQ(flags.Visible, visible);
        }
}

TEST(VeltoActionSettings, DecodeSetsAFlagOnlyForTrue)
{
    // The pairs may come in either order, and unknown parts such as "Other=1" or "Extra" are
    // passed over. A flag stays false when its pair is missing, when it has no value, as in
    // "Visible=True,Enabled", or when the value is anything but the exact "True": "true" and "Yes"
    // don't count.
    const struct {
        const char *Text;
        bool Enabled;
        bool Visible;
    } cases[] = {
        {"", false, false},
        {"Enabled=True,Visible=True", true, true},
        {"Enabled=True", true, false},
        {"Visible=True,Enabled", false, true},
        {"Visible=true,Enabled=Yes", false, false},
        {"Other=1,Visible=True,Enabled=True,Extra", true, true},
    };
    for (const auto &test : cases) {
        const TVeltoActionFlags flags = DecodeVeltoActionSettings(test.Text);
        EXPECT_EQ(flags.Enabled, test.Enabled) << test.Text;
        EXPECT_EQ(flags.Visible, test.Visible) << test.Text;
    }
}
