#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/measurements/uDischargeCount.h"
#include "model/measurements/uDischargeTest.h"
#include "model/measurements/uDischargeTestResult.h"
#include "model/measurements/uDischargeTestStatus.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

const TClassLayout DischargeLayouts[] = {
    {&TDischargeTest::StaticClass(), "TDischargeTest", "DischargeTest", "DischargeTestID", 21,
     "DischargeTestID:Integer R3300ID:Integer MonoblockStringGroupID:Integer StartTime:TDateTime EndTime:TDateTime "
     "Passed:Boolean Details:string600 AnticipatedDuration:Integer"},
    {&TDischargeTestStatus::StaticClass(), "TDischargeTestStatus", "DischargeTestStatus", "DischargeTestStatusID", 1,
     "DischargeTestStatusID:Integer StartTime:TDateTime ElapsedTime:TDateTime EndTime:TDateTime Status:Integer"},
    {&TDischargeTestResult::StaticClass(), "TDischargeTestResult", "DischargeTestResult", "DischargeTestResultID", 1,
     "Result:string DischargeTestResultID:Integer Mode:Integer Starttime:TDateTime EndTime:TDateTime"},
    {&TDischargeCount::StaticClass(), "TDischargeCount", "DischargeCount", "DischargeCountID", 1,
     "DischargeCountID:Integer R3300ID:Integer LastUpdated:TDateTime Count:Integer"},
};

} // namespace

TEST(DischargeTestRecords, ClassesAnswerTheirLayoutAndAreRegistered)
{
    ExpectClassLayouts(DischargeLayouts);
    ExpectStringFieldsCut(DischargeLayouts);
    ExpectRegisteredByEveryName(DischargeLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
}

TEST(DischargeTestRecords, TransferRecordsTravelAsRecordXml)
{
    RegisterModelClasses();
    for (TItemClass itemClass : {&TDischargeTestStatus::StaticClass(), &TDischargeTestResult::StaticClass(),
                                 &TDischargeCount::StaticClass()})
        ExpectXmlRoundTrip(itemClass);

    // The result text is the first field, ahead of the key.
    auto result = TDischargeTestResult::Create();
    result->SetResult("Passed: 3 h 12 min to 1.75 V/cell");
    result->SetDischargeTestResultID(4);
    result->EndUpdate();
    const std::string xml = TItemPersistence_XML::AsString(result.get());
    const auto resultAt = xml.find("<Result ");
    ASSERT_NE(resultAt, std::string::npos) << xml;
    EXPECT_LT(resultAt, xml.find("<DischargeTestResultID ")) << xml;
}
