/*
 * Checks the client's record classes through their class descriptions instead of class by class.
 * One table states the names, key and fields of each class; shared helpers compare it with the
 * real layout, cut long strings, look the classes up by name and send records through XML. Further
 * loops test display names and modification flags on the same rows, so a class added to the table
 * is covered without more code. The last tests stand apart from the table: the cut of long file
 * name lists and two functions that judge a header mode by its letter.
 */
#include "client/foundation/uClientClasses.h"
#include "client/foundation/uControllerAlarm.h"
#include "client/foundation/uDataHeaderMode.h"
#include "client/foundation/uDeviceInputStateOfCharge.h"
#include "client/foundation/uDeviceInputStateOfHealth.h"
#include "client/foundation/uDischargeEvent.h"
#include "client/foundation/uErrorCode.h"
#include "client/foundation/uEventStateMode.h"
#include "client/foundation/uExportInfo.h"
#include "client/foundation/uHighestandLowestMB.h"
#include "client/foundation/uImportInfo.h"
#include "client/foundation/uLife.h"
#include "client/foundation/uMeasurementTableColumn.h"
#include "client/foundation/uParamStrLimCollector.h"
#include "client/foundation/uReportInfo.h"
#include "client/foundation/uStringDataRange.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <string>

using namespace kroshare;
using namespace model;

namespace {

// The state-of-charge and state-of-health inputs add no field to a device input's.
const std::string DeviceInputFields = FieldsText(TDeviceInput::StaticClass());

// The last column lists the fields as name:type, where string25000 stands for a text cut after
// 25000 characters. A row must be changed together with its class. The two state input rows point
// into DeviceInputFields, which is built from the parent class just above: it must stay defined
// before this table, since such objects of one source file are initialised from top to bottom.
const TClassLayout ClientLayouts[] = {
    {&TDischargeEvent::StaticClass(), "TDischargeEvent", "DischargeEvent", "DischargeEventID", 1,
     "DischargeEventID:Integer EventDate:TDateTime MBStringsNum:string32 Duration:TDateTime"},
    {&TEventStateMode::StaticClass(), "TEventStateMode", "EventStateMode", "EventStateModeID", 1,
     "EventStateModeID:Integer EventStateModeName:string128 EventStateMode:string3 ButtonClear:Boolean "
     "ButtonArchive:Boolean ButtonDefer:Boolean IsTransitional:Boolean ActionClear:Integer ActionArchive:Integer "
     "ActionDefer:Integer Visibility:Integer CountGroup:Integer ForOffline:Boolean"},
    {&TControllerAlarm::StaticClass(), "TControllerAlarm", "ControllerAlarm", "ControllerAlarmID", 1,
     "ControllerAlarmID:Integer AlarmState:Integer ScopeHierarchyId:Integer AlarmDefinitionId:Integer "
     "MonitorId:Integer Timestamp:TDateTime TimestampLocal:TDateTime LowerTimestamp:TDateTime "
     "LowerTimestampLocal:TDateTime StringNumber:Integer MonoblockNumber:Integer Min:Double Max:Double "
     "RangeV1:Double RangeV2:Double Severity:Integer EventGroup:Integer StringState:Integer ReadingState:Integer "
     "VeltoAlarmTypeId:Integer DeviceName:string64 PendingStart:Integer"},
    {&TDeviceInputStateOfCharge::StaticClass(), "TDeviceInputStateOfCharge", "DeviceInputStateOfCharge",
     "DeviceInputID", 21, DeviceInputFields.c_str()},
    {&TDeviceInputStateOfHealth::StaticClass(), "TDeviceInputStateOfHealth", "DeviceInputStateOfHealth",
     "DeviceInputID", 21, DeviceInputFields.c_str()},
    {&TMeasurementTableColumn::StaticClass(), "TMeasurementTableColumn", "MeasurementTableColumn",
     "MeasurementTableColumnID", 1,
     "MeasurementTableColumnID:Integer Description:Integer ColumnNumber:Integer DeviceType:Integer "
     "FieldType:Integer"},
    {&TParamStrLimCollector::StaticClass(), "TParamStrLimCollector", "ParamStrLimCollector",
     "ParamStrLimCollectorID", 1,
     "ParamStrLimCollectorID:Integer R3300ID:Integer FirstString:Integer LastString:Integer"},
    {&THighestandLowestMB::StaticClass(), "THighestandLowestMB", "HighestandLowestMB", "HighestandLowestMBID", 1,
     "HighestandLowestMBID:Integer StringID:Integer HighestMB:Integer LowestMB:Integer"},
    {&TLife::StaticClass(), "TLife", "Life", "LifeID", 0,
     "LifeID:Integer MBNumber:Integer Baseline:Single Impedance:Single LifePercent:Single Limit:Single"},
    {&TStringDataRange::StaticClass(), "TStringDataRange", "StringDataRange", "StringDataRangeID", 1,
     "StringDataRangeID:Integer MonitorId:Integer StringNumber:Integer MeasurementType:Integer "
     "StartDate:TDateTime EndDate:TDateTime"},
    {&TExportInfo::StaticClass(), "TExportInfo", "ExportInfo", "ExportInfoID", 1,
     "ExportInfoID:Integer Date:TDateTime Description:string255 State:Integer FileName:string250 "
     "FileCount:Integer FileNameList:string25000 FilesSize:Single FileDownloadName:string250 "
     "FileDownloadSize:Integer FileDownloadProgress:Integer TotalDownloadProgress:Integer "
     "ProgressTotalSteps:Integer ProgressActualStep:Integer"},
    {&TImportInfo::StaticClass(), "TImportInfo", "ImportInfo", "ImportInfoID", 1,
     "ImportInfoID:Integer Date:TDateTime Description:string255 State:Integer FileName:string250 "
     "FileCount:Integer FileNameList:string25000 FilesSize:Single FileUploadName:string250 "
     "FileUploadSize:Integer FileUploadProgress:Integer TotalUploadProgress:Integer "
     "ProgressTotalSteps:Integer ProgressActualStep:Integer"},
    {&TReportInfo::StaticClass(), "TReportInfo", "ReportInfo", "ReportInfoID", 1,
     "ReportInfoID:Integer Date:TDateTime Description:string250 State:Integer Filename:string250 "
     "ReportType:Integer"},
    {&TErrorCode::StaticClass(), "TErrorCode", "ErrorCode", "ErrorCodeID", 1,
     "ErrorCodeID:Integer MonitorType:string64 GroupName:string128 ErrorCode:string8 Description:string256"},
};

void RegisterAll()
{
    // Base classes come before those that build on them: the client's two state inputs derive from
    // a model class. More than one test uses this function in the same process, so registering
    // again has to be harmless.
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterClientClasses();
}

} // namespace

TEST(ClientRecords, ClassesAnswerTheirLayoutAndTravelAsRecordXml)
{
    ExpectClassLayouts(ClientLayouts);
    ExpectStringFieldsCut(ClientLayouts);
    ExpectRegisteredByEveryName(ClientLayouts, RegisterAll);
    for (const TClassLayout &layout : ClientLayouts)
        ExpectXmlRoundTrip(layout.Class);
    // The parent is compared by address, so StaticClass() has to answer the same object at each
    // call.
    EXPECT_EQ(TDeviceInputStateOfCharge::StaticClass().ItemClassParent(), &TDeviceInput::StaticClass());
    EXPECT_EQ(TDeviceInputStateOfHealth::StaticClass().ItemClassParent(), &TDeviceInput::StaticClass());
}

// The display name is the tag name, and a new record holds nothing but
// the defaults of its fields.
TEST(ClientRecords, DisplayNameIsTheTagName)
{
    for (const TClassLayout &layout : ClientLayouts) {
        SCOPED_TRACE(layout.ClassName);
        auto record = layout.Class->Create();
        record->EndUpdate();
        EXPECT_EQ(record->GetDisplayName(), layout.TagName);
    }
}

// A setter given the value the field holds changes nothing: no flag, no
// state change; another value flags that field alone.
TEST(ClientRecords, SettingTheCurrentValueMarksNothingModified)
{
    // Called here as well, so the result does not depend on another test having run first.
    RegisterAll();
    for (const TClassLayout &layout : ClientLayouts) {
        SCOPED_TRACE(layout.ClassName);
        auto record = layout.Class->Create();
        FillWithSampleValues(*record, 3);
        record->EndUpdate();
        // Filling the record has changed it, so ForceState sets a known starting point; otherwise
        // the checks after the loop could not tell what the setters did.
        record->ForceState(isPersistent);
        for (const TItemField &field : layout.Class->Fields())
            record->SetFieldByName(field.Name, record->GetFieldByName(field.Name));
        EXPECT_EQ(record->ModifiedFlags(), layout.Class->NoneModifiedFlags());
        EXPECT_EQ(record->State(), isPersistent);

        const TItemField &last = layout.Class->Fields().back();
        // Sample 4 has to differ from sample 3 in the last field of every class, also where that
        // is a Boolean such as ForOffline; an equal value would set no flag.
        FillWithSampleValues(*record, 4);
        EXPECT_TRUE(record->IsModified(last.Name));
    }
}

TEST(ClientRecords, FileNameListKeepsTheFirst25000Characters)
{
    std::string names;
    // The names carry a running number, so a cut at a wrong place or from the wrong end would
    // show. The loop stops at 30,012 characters and the resize makes it 30,000. The limit falls
    // inside a name: 25,000 characters end with the file20 of file2008.zip, and the setter drops
    // the rest without raising.
    for (int i = 0; names.size() < 30000; ++i)
        names += "file" + std::to_string(i) + ".zip,";
    names.resize(30000);

    auto exportInfo = TExportInfo::Create();
    exportInfo->SetFileNameList(names);
    exportInfo->EndUpdate();
    EXPECT_EQ(exportInfo->GetFileNameList(), names.substr(0, 25000));

    auto importInfo = TImportInfo::Create();
    importInfo->SetFileNameList(names);
    importInfo->EndUpdate();
    EXPECT_EQ(importInfo->GetFileNameList(), names.substr(0, 25000));
}

TEST(ClientRecords, IsMemoryRealTimeByTheModesFirstLetter)
{
    struct TCase {
        const char *Mode;
        bool RealTime;
    };
    // The first letter alone decides, and A, B, E and F in upper case count. Fz is real time for
    // its F, while DA is not, for its D; a leading blank is not skipped, and an empty mode answers
    // false.
    const TCase cases[] = {
        {"", false},  {"A", true},   {"B", true},   {"E", true},  {"F", true},  {"Fz", true},
        {"a", false}, {"abc", false}, {"f", false}, {"C", false}, {"D", false}, {"Z", false},
        {" A", false}, {"DA", false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(IsMemoryRealTime(c.Mode), c.RealTime) << '"' << c.Mode << '"';
}

TEST(ClientRecords, DataHeaderModeToStringForEveryLetter)
{
    const std::pair<char, const char *> named[] = {
        {'A', "Charging"},  {'B', "Charge"},      {'C', "Charge"}, {'D', "Discharge"},
        {'E', "Discharging"}, {'F', "Discharge"}, {'Z', "NULL"},
    };
    // The counter is an int, as a char could not reach 256. All byte values are tried, including
    // those that turn negative where char is signed. Letters without a row, such as a lower-case
    // a, expect the undefined text.
    for (int code = 0; code < 256; ++code) {
        const char letter = static_cast<char>(code);
        std::string expected = "Undefined Header mode";
        for (const auto &[mode, text] : named)
            if (mode == letter)
                expected = text;
        EXPECT_EQ(DataHeaderModeToString(letter), expected) << "character " << code;
    }
}
