/*
 * Covers the rights that decide which user actions are shown and enabled. Settings texts go into
 * the manager's list, LoadActionIDs turns them into a table with one state per action code, and a
 * TSecureAction then combines its handler's wishes with that table when it updates. Changing the
 * list alone has no effect on actions until the table is built again. The manager is a single
 * instance of whichever class is registered, so tests hold a registration object for as long as
 * they use it. The last test takes the same path through real logins on a running server.
 */
#include "client/foundation/uSecureAction.h"

#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoSecureActionMgr.h"
#include "client/testkit/LoggedInClient.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace model;
using namespace protocol;

namespace {

// Adds a setting of the code with the text to the manager's settings list,
// as the server's reply does.
void AddSetting(TVeltoSecureActionMgr &manager, int code, const std::string &text)
{
    TVeltoActionSettings &settings = manager.ClientVeltoActionSettingsList().Settings();
    TVeltoActionSetting &setting = *settings.Add();
    // The count already includes the new record, so keys run 1, 2, 3 and stay unique within the
    // list. The table does not change until LoadActionIDs is called.
    setting.SetPrimaryKey(settings.Count());
    setting.SetVeltoActionCode(code);
    setting.SetSettings(text);
    setting.EndUpdate();
}

std::pair<bool, bool> VisibleEnabled(const std::optional<TSecureActionSettings> &state)
{
    // The state must hold a value. Codes missing from the table are checked on the optional itself
    // instead.
    return {state->Visible, state->Enabled};
}

TEST(SecureActionMgr, TheTableHoldsOneSettingPerCodeUntilCleared)
{
    TSecureActionMgr table;
    // The table takes ownership of the setting and returns true once it is stored.
    EXPECT_TRUE(table.AddSettings(302, std::make_unique<TSecureActionSettings>(TSecureActionSettings{true, false})));
    EXPECT_EQ(VisibleEnabled(table.GetState(302)), std::make_pair(true, false));
    EXPECT_FALSE(table.GetState(303)) << "a code the table does not hold";

    // ErrorOf gives the exception's class and message as one string. A second setting for a code
    // is refused, not merged or replaced.
    EXPECT_EQ(ErrorOf([&] {
                  table.AddSettings(302, std::make_unique<TSecureActionSettings>(TSecureActionSettings{true, true}));
              }),
              "ESecureActionMgr: Item with ID 302 already in the list.");
    EXPECT_EQ(VisibleEnabled(table.GetState(302)), std::make_pair(true, false)) << "the first setting stays";
    EXPECT_EQ(ErrorOf([&] { table.AddSettings(304, nullptr); }), "EAssertionFailed: Assertion failure");
    // The refused null left no empty entry behind.
    EXPECT_FALSE(table.GetState(304));

    table.Clear();
    EXPECT_FALSE(table.GetState(302));

    // An entry is put in first, so that the clearing done by the base class can be seen.
    table.AddSettings(302, std::make_unique<TSecureActionSettings>());
    table.LoadActionIDs();
    EXPECT_FALSE(table.GetState(302)) << "the base class's build only clears";
}

TEST(SecureActionMgr, OnlyTheFirstSubclassRegistrationIsAccepted)
{
    {
        // The registration lasts as long as this object. Leaving the block gives up both the
        // registered class and the instance made from it, otherwise the next registration would be
        // refused and the next cast would still find the base class.
        const TSecureActionMgrRegistration base(&CreateSecureActionMgr<TSecureActionMgr>);
        EXPECT_EQ(dynamic_cast<TVeltoSecureActionMgr *>(&SecureActionMgr()), nullptr);
    }
    const TSecureActionMgrRegistration velto(&CreateSecureActionMgr<TVeltoSecureActionMgr>);
    TSecureActionMgr &manager = SecureActionMgr();
    EXPECT_NE(dynamic_cast<TVeltoSecureActionMgr *>(&manager), nullptr);
    EXPECT_EQ(&SecureActionMgr(), &manager) << "one instance, made on first use";

    // Registering the class that is already in place is refused just like another one, and the
    // running manager is left alone.
    for (const TSecureActionMgrClass again :
         {&CreateSecureActionMgr<TVeltoSecureActionMgr>, &CreateSecureActionMgr<TSecureActionMgr>})
        EXPECT_EQ(ErrorOf([&] { RegisterSecureActionMgr(again); }),
                  "EAssertionFailed: TSecureActionMgr subclass already registered");
    EXPECT_NE(dynamic_cast<TVeltoSecureActionMgr *>(&SecureActionMgr()), nullptr);
}

// Guarded actions over a table that the client's manager built from the
// settings texts.
class SecureActions : public ::testing::Test {
protected:
    // The cast holds because FRegistration makes TVeltoSecureActionMgr the manager's class for the
    // fixture's lifetime.
    TVeltoSecureActionMgr &Manager() { return static_cast<TVeltoSecureActionMgr &>(SecureActionMgr()); }

    // Its handler asks for the flags.
    TSecureAction &Action(int code, TSecureActionSettings requested)
    {
        // Owned by FOwner through Qt's parent relation, so the returned reference is good until
        // the fixture ends.
        auto *action = new TSecureAction(&FOwner);
        action->SetActionID(code);
        // Overwrites both flags whatever they were. What the table does not allow is still taken
        // away: a request for {true, true} on a code that may not be enabled ends up visible and
        // disabled.
        action->SetOnSecureUpdate([requested](TSecureAction &, TSecureActionSettings &flags) { flags = requested; });
        return *action;
    }

    // Declared before FOwner and so destroyed after it: the actions are gone before the
    // registration is.
    const TSecureActionMgrRegistration FRegistration{&CreateSecureActionMgr<TVeltoSecureActionMgr>};
    QObject FOwner;
};

TEST_F(SecureActions, TheTableTakesAwayWhatItsSettingDoesNotAllow)
{
    struct TCase {
        const char *Name;
        // nullopt leaves the code out of the table, and the handler alone decides then.
        std::optional<std::string> Setting;
        TSecureActionSettings Requested;
        bool Visible;
        bool Enabled;
    };
    // Mind the order of the flags: EncodeVeltoActionSettings takes enabled first and visible
    // second, while TSecureActionSettings lists visible first. Thus (false, true) is visible but
    // disabled, and {true, false} says the same. In the settings text only the exact word True
    // grants a flag.
    const std::vector<TCase> cases = {
        {"visible, not enabled", EncodeVeltoActionSettings(false, true), {true, true}, true, false},
        {"empty text", "", {true, true}, false, false},
        // A hidden action is also disabled, as Qt has it.
        {"hidden, enabled", "Visible=False,Enabled=True", {true, true}, false, false},
        {"all allowed, handler disables", EncodeVeltoActionSettings(true, true), {true, false}, true, false},
        {"all allowed, handler hides", EncodeVeltoActionSettings(true, true), {false, true}, false, false},
        {"other words than True", "Visible=true,Enabled=Yes", {true, true}, false, false},
        {"no setting, handler disables", std::nullopt, {true, false}, true, false},
        {"no setting, handler hides", std::nullopt, {false, true}, false, false},
        {"no setting, handler allows", std::nullopt, {true, true}, true, true},
    };
    std::vector<TSecureAction *> actions;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A code of its own for each case, 1003 for the fourth, because the table refuses a second
        // setting for a code.
        const int code = 1000 + static_cast<int>(i);
        if (cases[i].Setting)
            AddSetting(Manager(), code, *cases[i].Setting);
        actions.push_back(&Action(code, cases[i].Requested));
    }
    // One build after all settings are in; the update that follows reads the table it leaves.
    Manager().LoadActionIDs();

    UpdateSecureActions(FOwner);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(actions[i]->isVisible(), cases[i].Visible);
        EXPECT_EQ(actions[i]->isEnabled(), cases[i].Enabled);
    }
}

TEST_F(SecureActions, WithoutHandlerWhatTheTableTookStaysTaken)
{
    AddSetting(Manager(), ACTION_REPORTS_NEW, EncodeVeltoActionSettings(false, true));
    Manager().LoadActionIDs();
    auto *action = new TSecureAction(&FOwner);
    action->SetActionID(ACTION_REPORTS_NEW);

    // With no handler the action's current flags are the request, and the table takes Enabled from
    // them.
    action->DoUpdate();
    EXPECT_TRUE(action->isVisible());
    EXPECT_FALSE(action->isEnabled());

    Manager().Clear();
    EXPECT_FALSE(Manager().GetState(ACTION_REPORTS_NEW));
    // The table no longer forbids anything, but the action is disabled from the last update and
    // nothing asks for it to be enabled.
    action->DoUpdate();
    EXPECT_FALSE(action->isEnabled()) << "the update starts from the action's own flags";

    // Sets one flag only; Visible keeps the value the update started with.
    action->SetOnSecureUpdate([](TSecureAction &, TSecureActionSettings &requested) { requested.Enabled = true; });
    action->DoUpdate();
    EXPECT_TRUE(action->isEnabled()) << "a code the table does not hold follows its handler";
}

TEST_F(SecureActions, TheyUpdateThemselvesWhenTheEventLoopGoesIdle)
{
    AddSetting(Manager(), ACTION_IMPORT_NEW, EncodeVeltoActionSettings(false, true));
    Manager().LoadActionIDs();
    TSecureAction &guarded = Action(ACTION_IMPORT_NEW, {true, true});
    TSecureAction &free = Action(ACTION_IMPORT_CANCEL, {false, true});
    // Making an action does not apply the table, so both still have their initial flags here. That
    // makes the change after the loop meaningful.
    ASSERT_TRUE(guarded.isEnabled());
    ASSERT_TRUE(free.isVisible());

    // No update is called in this test. The loop runs for 50 ms with nothing else to do, which is
    // when the actions bring themselves up to date.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(guarded.isVisible());
    EXPECT_FALSE(guarded.isEnabled());
    EXPECT_FALSE(free.isVisible()) << "its handler hid it";
}

TEST_F(SecureActions, ADuplicateCodeEndsTheBuildAndKeepsTheSettingsBeforeIt)
{
    AddSetting(Manager(), ACTION_EXPORT_NEW, EncodeVeltoActionSettings(false, true));
    AddSetting(Manager(), ACTION_EXPORT_CANCEL, EncodeVeltoActionSettings(true, true));
    AddSetting(Manager(), ACTION_EXPORT_NEW, EncodeVeltoActionSettings(true, true));
    AddSetting(Manager(), ACTION_EXPORT_DELETE, EncodeVeltoActionSettings(true, true));

    // The third setting repeats the first one's code, the 901 in the message. The first two are in
    // the table by then, the first with its original flags, and the fourth is never reached.
    EXPECT_EQ(ErrorOf([&] { Manager().LoadActionIDs(); }), "ESecureActionMgr: Item with ID 901 already in the list.");
    EXPECT_EQ(VisibleEnabled(Manager().GetState(ACTION_EXPORT_NEW)), std::make_pair(true, false));
    EXPECT_EQ(VisibleEnabled(Manager().GetState(ACTION_EXPORT_CANCEL)), std::make_pair(true, true));
    EXPECT_FALSE(Manager().GetState(ACTION_EXPORT_DELETE)) << "the build ended at the duplicate";
}

TEST_F(SecureActions, AFailingLoadOfTheLevelsSettingsLeavesTheTableAsItWas)
{
    AddSetting(Manager(), ACTION_IMPORT_NEW, EncodeVeltoActionSettings(true, true));
    Manager().LoadActionIDs();
    // The load has to fail for want of a connection, so one left open by another test would spoil
    // this one.
    ASSERT_FALSE(RPCConnected());

    EXPECT_EQ(ErrorOf([&] { Manager().SetAccessLevel(3); }),
              "Exception: " + std::string(RPCClientNotAssigned));
    // The new level is stored before the settings are fetched and stays after the failure, while
    // the list and the table keep their old content. After such an error the level and the rights
    // may belong to different users.
    EXPECT_EQ(Manager().CurrentUserAccessLevel(), 3);
    EXPECT_EQ(Manager().ClientVeltoActionSettingsList().Settings().Count(), 1);
    EXPECT_EQ(VisibleEnabled(Manager().GetState(ACTION_IMPORT_NEW)), std::make_pair(true, true));
}

// The rights table of a User-level login against the running server, after
// an administrator changed one of the level's settings.
class SecureActionRights : public R3300HandlerCalls {};

TEST_F(SecureActionRights, AnAdministratorsChangeShowsInTheUsersNextLogin)
{
    int userLevel = 0;
    int changedCode = 0;
    // Declared outside the block, because the administrator's view of the level's settings gives
    // the expected values for the user's login further down.
    TClientVeltoActionSettingsList levelSettings;
    const std::unique_ptr<TVeltoActionSetting> stored = TVeltoActionSetting::Create();
    {
        const TLoggedInClient admin(World(), World().Admin());
        const TCvUser *record = admin.Users().GetITemByPKey(World().User().UserID);
        ASSERT_NE(record, nullptr);
        userLevel = record->GetAccessLevel();
        // The two levels must differ, or the test would not show an administrator editing the
        // rights of another level.
        ASSERT_NE(userLevel, admin.Rights().CurrentUserAccessLevel());
        levelSettings.SetAccessLevel(userLevel);
        levelSettings.LoadItems();
        TVeltoActionSetting *changed = nullptr;
        for (TVeltoActionSetting *setting : levelSettings.Settings().Records()) {
            EXPECT_EQ(setting->GetAccessLevelID(), userLevel);
            const TVeltoActionFlags flags = DecodeVeltoActionSettings(setting->GetSettings());
            // Takes the first setting with both flags on, so that switching Enabled off is a real
            // change. The loop still goes on, to check the level of the remaining records.
            if (!changed && flags.Visible && flags.Enabled)
                changed = setting;
        }
        ASSERT_NE(changed, nullptr) << "the User level has an enabled action";
        changedCode = changed->GetVeltoActionCode();
        changed->SetSettings("Visible=True,Enabled=False");
        levelSettings.SaveItem(changed->GetPrimaryKey());
        // Read back from the server into a separate record, since the local list would show the
        // edit even if it had not been saved.
        ServerCalls().GetVeltoActionSetting(changed->GetPrimaryKey(), *stored);
        EXPECT_EQ(stored->GetSettings(), "Visible=True,Enabled=False") << "the server kept the change";
    }

    const TLoggedInClient user(World(), World().User());
    EXPECT_EQ(user.Rights().CurrentUserAccessLevel(), userLevel);
    QObject window;
    // One action without a handler for each known code, so what is taken away below comes from the
    // table alone. The window owns them.
    for (const TVeltoActionEntry &entry : VeltoActionTable()) {
        auto *action = new TSecureAction(&window);
        action->setObjectName(QString::fromUtf8(entry.Name.data(), static_cast<int>(entry.Name.size())));
        action->SetActionID(entry.Code);
    }
    UpdateSecureActions(window);

    int disabled = 0;
    for (const TSecureAction *action : window.findChildren<TSecureAction *>()) {
        SCOPED_TRACE(action->objectName().toStdString());
        // A code without a setting keeps the flags an action starts with, visible and enabled.
        TSecureActionSettings expected{true, true};
        for (const TVeltoActionSetting *setting : levelSettings.Settings().Records())
            if (setting->GetVeltoActionCode() == action->ActionID()) {
                const TVeltoActionFlags flags = DecodeVeltoActionSettings(setting->GetSettings());
                expected = {flags.Visible, flags.Enabled};
            }
        // Stated outright, so that the check on the changed code does not depend on the
        // administrator's local copy.
        if (action->ActionID() == changedCode)
            expected = {true, false};
        EXPECT_EQ(action->isVisible(), expected.Visible);
        EXPECT_EQ(action->isEnabled(), expected.Enabled);
        disabled += action->isEnabled() ? 0 : 1;
    }
    // Together the two bounds rule out a table that takes nothing away and one that disables
    // everything.
    EXPECT_GT(disabled, 0);
    EXPECT_LT(disabled, static_cast<int>(VeltoActionTable().size())) << "the others follow their own settings";
    EXPECT_FALSE(user.Rights().GetState(ACTION_DASHBOARD_STOP)) << "the server seeds no setting for it";
    EXPECT_EQ(VisibleEnabled(user.Rights().GetState(changedCode)), std::make_pair(true, false));

    // The call is one way: the server refuses it silently.
    TClientVeltoActionSettingsList &own = user.Rights().ClientVeltoActionSettingsList();
    // The user's own copy of the record that the administrator changed, found by the key still
    // held in stored.
    TVeltoActionSetting &mine = *own.Settings().GetItemByPrimaryKey(stored->GetPrimaryKey());
    mine.SetSettings(EncodeVeltoActionSettings(true, true));
    own.SaveItem(mine.GetPrimaryKey());
    // SaveItem reports no error to the user, so only a fresh read shows that the stored text did
    // not change.
    ServerCalls().GetVeltoActionSetting(mine.GetPrimaryKey(), *stored);
    EXPECT_EQ(stored->GetSettings(), "Visible=True,Enabled=False") << "only an administrator changes rights";
}

} // namespace
