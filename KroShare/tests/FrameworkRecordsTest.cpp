/*
 * Checks the framework's record classes against a table of their stored layouts and then probes
 * the behaviour that table cannot express. The shared helpers walk the table for names, field
 * order, string widths and registration. The hand-written tests follow single records through
 * their states: what marks a field or a record as modified, and how a resource takes over a list
 * of events. Each record made here is closed with EndUpdate once its fields are set.
 */
#include "KroShare/uFileInformation.h"
#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerValuePair.h"
#include "KroShare/uInternalLog.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uTimestampValue.h"
#include "KroShare/uvpEventItem.h"
#include "KroShare/uvpResourceItem.h"
#include "KroShare/uvpTaskItem.h"
#include "testing/uClassLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kroshare;

namespace {

// The stored layouts: class, tag and field names, field order and widths are
// part of the database, record XML and the call protocol.
const TClassLayout FrameworkLayouts[] = {
    {&TIntegerValuePair::StaticClass(), "TIntegerValuePair", "IntegerValuePair", "IntegerValuePairID", 1,
     "IntegerValuePairID:Integer Value:Integer"},
    {&TIntegerItem::StaticClass(), "TIntegerItem", "IntegerItem", "IntegerItemID", 1,
     "IntegerItemID:Integer Value:Integer"},
    {&TTimestampValue::StaticClass(), "TTimestampValue", "TimestampValue", "TimestampValueID", 1,
     "TimestampValueID:Integer Value:TDateTime"},
    {&TFileInformation::StaticClass(), "TFileInformation", "FileInformation", "FileInformationID", 1,
     "FileInformationID:Integer Filename:string5000 Filesize:Integer Filemodified:TDateTime"},
    {&TInternalLog::StaticClass(), "TInternalLog", "InternalLog", "InternalLogID", 21,
     "InternalLogID:Integer LogTimestamp:TDateTime LogLevel:Integer LogData:string128"},
    {&TvpEventItem::StaticClass(), "TvpEventItem", "vpEventItem", "vpEventItemID", 21,
     "vpEventItemID:Integer AllDayEvent:Boolean StartTime:TDateTime EndTime:TDateTime Description:string60 "
     "Note:string280 Category:Integer AlarmSet:Boolean AlarmAdv:Integer AlarmAdvType:Integer RepeatCode:Integer "
     "RepeatRangeEnd:TDateTime UserField0:string100 UserField1:string100 UserField2:string100 UserField3:string100 "
     "UserField4:string100 UserField5:string100 UserField6:string100 UserField7:string100 UserField8:string100 "
     "UserField9:string20 ResourceID:Integer CustInterval:Integer"},
    {&TvpTaskItem::StaticClass(), "TvpTaskItem", "vpTaskItem", "vpTaskItemID", 1,
     "vpTaskItemID:Integer DueDate:TDateTime Description:string20 Details:string20 Complete:Boolean "
     "CreatedOn:TDateTime CompletedOn:TDateTime Priority:Integer Category:Integer UserField0:string100 "
     "UserField1:string20 UserField2:string20 UserField3:string20 UserField4:string20 UserField5:string20 "
     "UserField6:string20 UserField7:string20 UserField8:string20 UserField9:string20"},
    {&TvpResourceItem::StaticClass(), "TvpResourceItem", "vpResourceItem", "vpResourceItemID", 21,
     "Active:Boolean Description:string100 Notes:string290 UserField0:string100 UserField1:string100 "
     "UserField2:string20 UserField3:string20 UserField4:string20 UserField5:string20 UserField6:string20 "
     "UserField7:string20 UserField8:string20 UserField9:string20 vpResourceItemID:Integer "
     "vpEventItems:TvpEventItems vpTaskItems:TvpTaskItems"},
};

} // namespace

TEST(FrameworkRecords, ClassesAnswerTheirStoredLayout)
{
    ExpectClassLayouts(FrameworkLayouts);
    for (const TClassLayout &layout : FrameworkLayouts) {
        // Going through the class object creates the record without naming its C++ type, so one
        // loop serves the whole table. The display name must equal the tag name, which has no
        // leading T.
        auto record = layout.Class->Create();
        EXPECT_EQ(record->GetDisplayName(), layout.TagName);
        record->EndUpdate();
    }
}

// Every string field keeps at most its width, cut through the generic
// setter as record XML and the database fill it; unlimited texts stay whole.
TEST(FrameworkRecords, StringFieldsAreCutToTheirWidth)
{
    ExpectStringFieldsCut(FrameworkLayouts);

    auto event = TvpEventItem::Create();
    // One character over the limit is enough: 61 is cut to 60. The two user fields get the same
    // 101 characters but keep 100 and 20, because UserField9 is narrower than UserField8.
    event->SetDescription(std::string(61, 'd'));
    event->SetUserField8(std::string(101, 'u'));
    event->SetUserField9(std::string(101, 'u'));
    EXPECT_EQ(event->GetDescription(), std::string(60, 'd'));
    EXPECT_EQ(event->GetUserField8().size(), 100u);
    EXPECT_EQ(event->GetUserField9().size(), 20u);
    event->EndUpdate();
}

TEST(FrameworkRecords, RegistrationFindsEveryClassByEveryName)
{
    // The registration function is handed over, not called here, so the helper decides when it
    // runs.
    ExpectRegisteredByEveryName(FrameworkLayouts, RegisterFrameworkClasses);
}

TEST(FrameworkRecords, TimestampSetToItsOwnValueChangesNothing)
{
    auto stamp = TTimestampValue::Create();
    stamp->SetValue(TDateTime(45000.25));
    stamp->EndUpdate();
    // Puts the record into the state of a stored, unchanged one. Without it the first SetValue
    // would still show in the state and flags checked below.
    stamp->ForceState(isPersistent);

    stamp->SetValue(TDateTime(45000.25));
    EXPECT_EQ(stamp->State(), isPersistent);
    // One letter per field in layout order: the ID first, then Value. "NY" further down therefore
    // means that only Value changed.
    EXPECT_EQ(stamp->ModifiedFlags(), "NN");

    // The next representable double after 45000.25 is about 7e-12 days later, less than a
    // microsecond. It still counts as a change, so the comparison is exact and has no tolerance.
    stamp->SetValue(TDateTime(std::nextafter(45000.25, 1e9)));
    EXPECT_EQ(stamp->State(), isPersistentModified);
    EXPECT_EQ(stamp->ModifiedFlags(), "NY");
}

TEST(FrameworkRecords, ResourceOwnsItsEventsAndTasks)
{
    auto resource = TvpResourceItem::Create();
    // The lists belong to the resource from its creation, before anything is assigned to them.
    EXPECT_EQ(resource->GetvpEventItems().Owner(), resource.get());
    EXPECT_EQ(resource->GetvpTaskItems().Owner(), resource.get());
    resource->SetvpResourceItemID(3);
    resource->EndUpdate();

    TvpEventItems events;
    TvpEventItem *event = events.Add();
    event->SetvpEventItemID(8);
    event->SetResourceID(3);
    event->EndUpdate();

    // Forced after the resource's own fields are set, so whatever state is seen later comes from
    // the list assignment alone.
    resource->ForceState(isPersistent);
    resource->SetvpEventItems(events);
    ASSERT_EQ(resource->GetvpEventItems().Count(), 1);
    EXPECT_NE(resource->GetvpEventItems().GetItem(0), event) << "the list's records are copied, not shared";
    // The copy keeps its key and field values, so it can be found by key 8 although it is a
    // different object.
    EXPECT_EQ(resource->GetvpEventItems().GetItemByPrimaryKey(8)->GetResourceID(), 3);
    // The field's own flag is the only trace of a new list. Code that looks at State alone would
    // miss the change.
    EXPECT_TRUE(resource->IsModified("vpEventItems"));
    EXPECT_EQ(resource->State(), isPersistent) << "a list field does not make the resource modified";
    // The key is found by its name and not by its position: vpResourceItemID is the fourteenth
    // field of this layout.
    EXPECT_EQ(resource->GetPrimaryKey(), 3);
}
