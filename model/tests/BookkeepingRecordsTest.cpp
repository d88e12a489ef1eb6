/*
 * Checks the records a server keeps about itself: settings, activity, upload positions and queued
 * actions. One layout table feeds the generic checks of fields, widths and registration. Queued
 * actions get tests of their own, because their text is refused when too long where other strings
 * are cut. The last test stores records in an embedded database and loads them again by the
 * primary key read after the store.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uPersistentAction.h"
#include "model/settings/uEmailSettings.h"
#include "model/settings/uLastMemoryUpload.h"
#include "model/settings/uServerActivity.h"
#include "model/settings/uServerSettings.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

// The number behind "string" is the width that the cutting check relies on. For ActionStream it
// has to agree with the 5000 bytes named in the refusal message tested below.
const TClassLayout BookkeepingLayouts[] = {
    {&TServerSettings::StaticClass(), "TServerSettings", "ServerSettings", "ServerSettingsID", 1,
     "ServerSettingsID:Integer CapacityAlarmEnabled:Boolean CapacityAlarmLimit:Integer DatabasePath:string "
     "LogVerbose:Boolean LogNormal:Boolean LogDebug:Boolean LogError:Boolean LogException:Boolean "
     "NotifyPort:Integer CheckBMSInterval:Integer Location:string Country:string ReadingStatusEnabled:Boolean "
     "ReadingStatusTimeInterval:Integer ForceReadingStatusSchedule:Boolean"},
    {&TEmailSettings::StaticClass(), "TEmailSettings", "EmailSettings", "EmailSettingsID", 1,
     "EmailSettingsID:Integer DropFolder:string Account:string Password:string SMTPServer:string "
     "SMSGateway:string HeaderFrom:string HeaderFromAddress:string HeaderSubject:string"},
    {&TServerActivity::StaticClass(), "TServerActivity", "ServerActivity", "ServerActivityID", 21,
     "ServerActivityID:Integer Version:string32 FirstTime:TDateTime LastTime:TDateTime"},
    {&TLastMemoryUpload::StaticClass(), "TLastMemoryUpload", "LastMemoryUpload", "LastMemoryUploadID", 21,
     "LastMemoryUploadID:Integer ChainID:Integer LastUploadedPosition:Integer LastUploadedTimestamp:TDateTime "
     "LastUploadedTriggerId:Integer MemoryTypeID:Integer"},
    // Last: its action text is refused, not cut, beyond the width.
    {&TPersistentAction::StaticClass(), "TPersistentAction", "PersistentAction", "PersistentActionID", 21,
     "PersistentActionID:Integer ActionStream:string5000 AttemptsToExecute:Integer QueueID:string40 "
     "DateCreated:TDateTime NextExecuteTime:TDateTime LastExecuteTime:TDateTime Priority:Integer"},
};

} // namespace

TEST(BookkeepingRecords, ClassesAnswerTheirLayout)
{
    ExpectClassLayouts(BookkeepingLayouts);
    // Takes the first four of the five layouts. A class added after TPersistentAction would move
    // that one into this check, where its refusal of a long text would fail the test, so new
    // entries go before it.
    ExpectStringFieldsCut(std::span(BookkeepingLayouts).first(std::size(BookkeepingLayouts) - 1));
    ExpectRegisteredByEveryName(BookkeepingLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    ExpectXmlRoundTrip(&TServerSettings::StaticClass());
    ExpectXmlRoundTrip(&TEmailSettings::StaticClass());
}

// A queued action cut to the column's width could never be read back, so a
// longer one is refused and the record keeps what it held.
TEST(BookkeepingRecords, ActionLongerThanItsColumnIsRefused)
{
    auto action = TPersistentAction::Create();
    action->EndUpdate();
    action->ForceState(isPersistent);
    // The limit itself is still accepted: 5000 bytes are stored unchanged, and one more is refused
    // further down.
    const std::string fits(5000, 'a');
    action->SetActionStream(fits);
    EXPECT_EQ(action->GetActionStream(), fits);

    // Forced again because the accepted write above counts as a change. Without this, the closing
    // checks could not tell that change from one made by a refused write.
    action->ForceState(isPersistent);
    EXPECT_EQ(ErrorOf([&] { action->SetActionStream(fits + "b"); }),
              "EItemRuleException: The action is 5001 bytes long; a queued action holds at most 5000 bytes");
    // The same text goes through the access by field name, which must end in the same rule and the
    // same message as the typed setter. Otherwise code that fills records by name could get round
    // the limit.
    EXPECT_EQ(ErrorOf([&] { action->SetFieldByName("ActionStream", fits + "b"); }),
              "EItemRuleException: The action is 5001 bytes long; a queued action holds at most 5000 bytes");
    // Checked once after both attempts: the text, the state and the modified mark must all be as
    // they were before the first of them.
    EXPECT_EQ(action->GetActionStream(), fits);
    EXPECT_EQ(action->State(), isPersistent);
    EXPECT_FALSE(action->IsModified("ActionStream"));
}

// The full width is kept by the database, and every start or stop is a row
// of its own even for the same version.
TEST(BookkeepingRecords, ActionsAndActivityRowsAreStoredWhole)
{
    // Declared before the access lock, so it is destroyed after it: the lock is given back while
    // the database object still exists. Keep this order when adding locals.
    TStoredClassesDatabase database(TScratchDatabase::TKind::Embedded,
                                    {&TPersistentAction::StaticClass(), &TServerActivity::StaticClass()}, [] {
                                        RegisterFrameworkClasses();
                                        RegisterModelClasses();
                                    });
    TKroItemAccessLock access;

    auto action = TPersistentAction::Create();
    // 4999 letters and a different last one fill the width of 5000 exactly. If a single character
    // were lost on the way, the "!" would be missing and the comparison would fail.
    action->SetActionStream(std::string(4999, 'x') + "!");
    action->SetQueueID("MAIN");
    action->EndUpdate();
    access->PutInstance(*action);
    const auto loaded = access->GetInstance(&TPersistentAction::StaticClass(), action->GetPrimaryKey());
    // A missing row ends the test here, since the next line dereferences the pointer.
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<const TPersistentAction &>(*loaded).GetActionStream(), action->GetActionStream());

    const TDateTime started = EncodeDateTime(2024, 6, 1, 8, 0, 0, 0);
    std::vector<int> keys;
    for (int start = 0; start < 2; ++start) {
        auto activity = TServerActivity::Create();
        activity->SetVersion("4.2.1");
        // The two rows share their version and differ in the first time, the second being started
        // + 1. Equal versions must not make the second store land on the first row.
        activity->SetFirstTime(started + start);
        activity->EndUpdate();
        access->PutInstance(*activity);
        // Read after PutInstance, so it is the key under which the row was stored and can be
        // loaded again.
        keys.push_back(activity->GetPrimaryKey());
    }
    // With equal keys the loop below would load one row twice and pass without proving anything,
    // so the test stops here instead.
    ASSERT_NE(keys[0], keys[1]);
    for (int key : keys) {
        const auto row = access->GetInstance(&TServerActivity::StaticClass(), key);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(static_cast<const TServerActivity &>(*row).GetVersion(), "4.2.1");
        // The last time was never set, and it has to come back as the default TDateTime rather
        // than as some other moment.
        EXPECT_EQ(static_cast<const TServerActivity &>(*row).GetLastTime(), TDateTime{});
    }
}
