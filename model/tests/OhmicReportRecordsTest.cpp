/*
 * Checks three record classes against one table of expected layouts and sends them through record
 * XML and back. The table OhmicReportLayouts drives the layout, registration, round-trip and
 * version checks, so a class joins them by gaining a row. The version test changes one character
 * of written XML and expects the reader to refuse it. The list test writes three different rows
 * and compares them pair by pair. Each test registers the classes it needs, so it can also run
 * alone.
 */
#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uStringTemperature.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

// These three records carry object version 0, unlike other transfer records.
const TClassLayout OhmicReportLayouts[] = {
    {&TMBImpedance::StaticClass(), "TMBImpedance", "MBImpedance", "MBImpedanceID", 0,
     "MBImpedanceID:Integer StringNum:Integer MBNum:Integer BaseImpedance:Single MinDate:TDateTime "
     "MinImpedance:Single MinVoltage:Single MinTemperature:Single MaxDate:TDateTime MaxImpedance:Single "
     "MaxVoltage:Single MaxTemperature:Single HighLimitImpedance:Single LowLimitImpedance:Single "
     "HighLimitVoltage:Single LowLimitVoltage:Single DateImpedance:Single DateVoltage:Single "
     "DateTemperature:Single InAlarm:Integer HadAlarm:Integer"},
    {&TMBImpedanceDelta::StaticClass(), "TMBImpedanceDelta", "MBImpedanceDelta", "MBImpedanceDeltaID", 0,
     "MBImpedanceDeltaID:Integer StringNum:Integer MBNum:Integer BaseImpedance:Single Date1AvgImpedance:Single "
     "Date1Temperature:Single Date2AvgImpedance:Single Date1ToDate2Delta:Single Date2Temperature:Single "
     "BaselinetoDate2Delta:Single Date1ToDate2HighLimit:Single Date1ToDate2LowLimit:Single "
     "BaselineToDate2Limit:Single InAlarm:Integer"},
    {&TStringTemperature::StaticClass(), "TStringTemperature", "StringTemperature", "StringTemperatureID", 0,
     "StringTemperatureID:Integer StringNum:Integer Ambient1:Single Date1:TDateTime Ambient2:Single "
     "Date2:TDateTime"},
};

} // namespace

TEST(OhmicReportRecords, ClassesAnswerTheirLayoutAndTravelAsRecordXml)
{
    ExpectClassLayouts(OhmicReportLayouts);
    ExpectRegisteredByEveryName(OhmicReportLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    for (const TClassLayout &layout : OhmicReportLayouts)
        ExpectXmlRoundTrip(layout.Class);
}

// A document of another version is refused rather than read into fields
// that may mean something else.
TEST(OhmicReportRecords, RecordXmlCarriesVersionZero)
{
    RegisterModelClasses();
    for (const TClassLayout &layout : OhmicReportLayouts) {
        SCOPED_TRACE(layout.ClassName);
        auto record = layout.Class->Create();
        FillWithSampleValues(*record);
        record->EndUpdate();
        std::string xml = TItemPersistence_XML::AsString(record.get());
        const std::string version = std::string("<") + layout.ClassName + " VERSION=\"0\"";
        const auto at = xml.find(version);
        // The test has to stop here when the text is absent: npos plus an offset would index
        // outside the string in the next step.
        ASSERT_NE(at, std::string::npos) << xml;
        // The searched text ends in the digit and a closing quote, so size() - 2 is the digit's
        // offset. For TMBImpedance the text has 25 characters and the digit is at 23. Overwriting
        // it in place leaves the document otherwise as written, so the version is the one thing
        // that can cause the refusal.
        xml[at + version.size() - 2] = '1';
        EXPECT_EQ(ErrorOf([&] { TItemPersistence_XML::AsItem(xml); }), "EItemPersistence: VERSION does not match");
    }
}

// A limit suggestion travels as a list of monoblock rows.
TEST(OhmicReportRecords, ListOfMonoblocksTravelsWhole)
{
    RegisterModelClasses();
    TMBImpedances rows;
    for (int mb = 1; mb <= 3; ++mb) {
        TMBImpedance *row = rows.Add();
        // The seed follows mb so that the rows can differ; rows returned in another order should
        // then fail the comparison. MBNum is set after the fill, so it is 1, 2 and 3 whatever the
        // fill wrote.
        FillWithSampleValues(*row, mb);
        row->SetMBNum(mb);
        row->EndUpdate();
    }
    std::string xml;
    TItemPersistence_XML::AsStringStream(rows, xml);
    TMBImpedances read;
    TItemPersistence_XML::AsItems(xml, read);
    // A wrong count ends the test before GetItem is asked for rows that were not read.
    ASSERT_EQ(read.Count(), 3);
    for (int i = 0; i < 3; ++i)
        ExpectSameFields(*rows.GetItem(i), *read.GetItem(i));
}
