#include "model/users/uAccessLevel.h"
#include "testing/uClassLayout.h"
#include "model/users/uCvUser.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "testing/uTestSupport.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"

#include <gtest/gtest.h>

#include <set>

using namespace std::string_literals;

namespace {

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
    auto user = TCvUser::Create();
    user->SetUserName("OPERATOR");
    user->SetEMail("ops@example.com");
    user->SetPhoneNumber("01632 960123");
    user->SetSMSNumber("07700 900123");
    user->EndUpdate();
    user->ForceState(isPersistent);
    return user;
}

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
        auto user = StoredUser();
        EXPECT_EQ(ErrorOf([&] { user->SetEMail(test.Value); }), test.Error) << test.Value;
        if (test.Error == "no error") {
            EXPECT_EQ(user->GetEMail(), test.Value);
        } else {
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
    const std::string address = std::string(100, 'a') + "@example.com";
    user->SetEMail(address);
    EXPECT_EQ(user->GetEMail(), std::string(100, 'a'));
}

TEST(UserRules, PhoneAndSmsNumbersTakeOnlyDialCharacters)
{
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
        const std::string refusedPhone =
            test.Refused.empty() ? "no error"
                                 : "EItemRuleException: " + test.Refused + " is not a valid character for a phone number.";
        const std::string refusedSms =
            test.Refused.empty() ? "no error"
                                 : "EItemRuleException: " + test.Refused + " is not a valid character for a SMS number.";
        EXPECT_EQ(ErrorOf([&] { user->SetPhoneNumber(test.Value); }), refusedPhone) << test.Value;
        EXPECT_EQ(ErrorOf([&] { user->SetSMSNumber(test.Value); }), refusedSms) << test.Value;
        EXPECT_EQ(user->GetPhoneNumber(), test.Refused.empty() ? test.Value : "01632 960123");
        EXPECT_EQ(user->GetSMSNumber(), test.Refused.empty() ? test.Value : "07700 900123");
    }
}

TEST(UserRules, ContactFieldsAreCutToTheirWidth)
{
    auto user = StoredUser();
    user->SetPhoneNumber(std::string(40, '1'));
    user->SetSMSNumber(std::string(40, '2'));
    user->SetOther(std::string(40, 'o'));
    EXPECT_EQ(user->GetPhoneNumber(), std::string(30, '1'));
    EXPECT_EQ(user->GetSMSNumber(), std::string(30, '2'));
    EXPECT_EQ(user->GetOther(), std::string(30, 'o'));
}

TEST(UserRules, UserNameIsHeldInUpperCase)
{
    auto user = StoredUser();
    // Upper-cased before the comparison: the same name typed in lower case
    // is no change.
    user->SetUserName("operator");
    EXPECT_EQ(user->State(), isPersistent);
    EXPECT_FALSE(user->IsModified("UserName"));

    user->SetUserName("jürgen o'neil");
    EXPECT_EQ(user->GetUserName(), "JüRGEN O'NEIL");
    user->SetUserName("a_very_long_user_name_indeed");
    EXPECT_EQ(user->GetUserName(), "A_VERY_LONG_USER_NAM");
}

TEST(VeltoActions, TableFollowsTheCodeScheme)
{
    const std::span<const TVeltoActionEntry> table = VeltoActionTable();
    ASSERT_EQ(table.size(), 55U);
    std::set<std::string_view> names;
    int previousCode = 0;
    int expectedRunning = 0;
    for (const TVeltoActionEntry &entry : table) {
        SCOPED_TRACE(std::string(entry.Name));
        EXPECT_TRUE(entry.Name.starts_with("ACTION_"));
        EXPECT_TRUE(names.insert(entry.Name).second) << "name twice";
        EXPECT_FALSE(entry.Caption.empty());
        const bool newSection = entry.Section() != previousCode / 100;
        if (newSection)
            expectedRunning = entry.Section() <= 3 ? 2 : 1;
        EXPECT_EQ(entry.Code % 100, expectedRunning);
        EXPECT_NE(entry.Section(), 12);
        EXPECT_LE(entry.Section(), 15);
        previousCode = entry.Code;
        ++expectedRunning;
    }
}

TEST(VeltoActions, NamesGiveCodesAndCaptions)
{
    EXPECT_EQ(EncodeVeltoActionCode(*Action("ACTION_IMPORT_NEW")), 801);
    EXPECT_EQ(EncodeVeltoActionCode(*Action("ACTION_ALARM_STATUS_ARCHIVE_ALL")), 209);
    EXPECT_EQ(EncodeVeltoActionCode(*Action("ACTION_SITE_CONFIG_SYNC_STRCONFIG")), 1410);
    EXPECT_EQ(EncodeVeltoActionCode(*Action("ACTION_TIME_SYNC")), 0);
    EXPECT_EQ(EncodeVeltoActionCode(*Action("action_import_new")), 0);
    EXPECT_EQ(EncodeVeltoActionCode(*Action("")), 0);
    for (const TVeltoActionEntry &entry : VeltoActionTable())
        EXPECT_EQ(EncodeVeltoActionCode(*Action(std::string(entry.Name))), entry.Code) << entry.Name;

    // The named codes are the table's.
    EXPECT_EQ(ACTION_REPORTS_NEW, 305);
    EXPECT_EQ(ACTION_NOTIFICATIONS_EDIT, 1501);

    EXPECT_EQ(DecodeActionName("ACTION_DASHBOARD_STOP"), "Stop Dashboard");
    EXPECT_EQ(DecodeActionName("ACTION_DASHBOARD_COMPACT"), "Compact view");
    EXPECT_EQ(DecodeActionName("ACTION_MEMORY_DOWNLOAD_DELETEALL"), "Delete All Memory Downloads");
    EXPECT_EQ(DecodeActionName("ACTION_SITE_CONFIG_SYNC_STRCONFIG"), "Update Velto");
    EXPECT_EQ(DecodeActionName("ACTION_UNKNOWN"), "");
}

TEST(VeltoActions, SectionAndTypeTexts)
{
    const std::pair<int, std::string> screens[] = {
        {1, "Dashboard"},   {2, "Alarm Status"},      {3, "Reports"},         {4, "Real-time"},
        {5, "Measurement"}, {6, "Trend"},             {7, "Daily Data"},      {8, "Import"},
        {9, "Export"},      {10, "Memory Download"},  {11, "Comms Stats"},    {12, ""},
        {13, "Battery Types"}, {14, "Site Config"},   {15, "Alarm Notification"}, {16, ""},
        {0, ""},            {-1, ""},
    };
    for (const auto &[section, caption] : screens)
        EXPECT_EQ(DecodeVeltoActionScreen(*Action("ACTION_X", section)), caption) << section;

    EXPECT_EQ(DecodeVeltoActionType(*Action("ACTION_X", 1, 2)), "Allow");
    EXPECT_EQ(DecodeVeltoActionType(*Action("ACTION_X", 1, 1)), "");
    EXPECT_EQ(DecodeVeltoActionType(*Action("ACTION_X", 1, 0)), "");
}

TEST(VeltoActionSettings, EncodeWritesVisibleFirst)
{
    EXPECT_EQ(EncodeVeltoActionSettings(false, true), "Visible=True,Enabled=False");
    EXPECT_EQ(EncodeVeltoActionSettings(true, false), "Visible=False,Enabled=True");
    for (bool enabled : {false, true})
        for (bool visible : {false, true}) {
            const TVeltoActionFlags flags = DecodeVeltoActionSettings(EncodeVeltoActionSettings(enabled, visible));
            EXPECT_EQ(flags.Enabled, enabled);
            EXPECT_EQ(flags.Visible, visible);
        }
}

TEST(VeltoActionSettings, DecodeSetsAFlagOnlyForTrue)
{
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
