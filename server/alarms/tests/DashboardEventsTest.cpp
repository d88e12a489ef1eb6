/*
 * Checks two ways alarm data changes form: dashboard readings become events, and events become
 * text files for other programs to read. The first part runs a table of readings through
 * TDashboardEventAdapter and compares class, codes, value text and extra fields of the result. The
 * second part lets TRealtimeEventExporter write to a temporary folder, at <export folder>/<site
 * name>/Event<event ID>.dat, and compares the bytes. There the file gets one [Alarm] section and a
 * numbered state section for each export, also when threads export at once or names and values
 * contain awkward characters.
 */
#include "model/rules/uDashboardEventAdapter.h"
#include "server/alarms/uRealtimeEventExporter.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "model/events/uCvEvent.h"
#include "model/measurements/uReadingStatusResult.h"
#include "model/sites/uCvR3300.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

// Stands for a reading or limit that is not there: such a reading gives the text "-" and such a
// limit is never violated. Float holds this value and the error codes just below it exactly.
constexpr float None = -1000000;

struct TReadingCase {
    const char *Name;
    int ReadingType;
    const char *StringMode;
    float Reading, Low, High;
    const char *ClassName;
    int EventGroup, EventTypeID, VeltoAlarmTypeId;
    const char *Value;
    // ReadingState is 1 above the high limit, 2 below the low limit and 0 otherwise. StringState
    // follows StringMode: Idle 1, Float 2, Charge 3, Discharge 4, Offline 5.
    int StringState, ReadingState;
    bool Monoblock;       // carries MBIndex
    const char *Mode;     // nullptr: the kind has no Mode
};

// The value text depends on the kind: three decimals for MB voltage, none for ohmic, two for post
// temperature, one for the rest. 520.25 must give "520.3", so an exact half is rounded up, not to
// the even digit as printf usually does. A reading of -1000403 lies 403 below None and gives
// "Err403". Type 9 has no event class of its own and ends as a plain TCvEvent with an empty value.
const TReadingCase ReadingCases[] = {
    {"MBVoltageBelowLow", 1, "Discharge", 1.8f, 1.9f, 2.4f, "TCvEvMBVoltage", 1, 1, 6, "1.800", 4, 2, true, "D"},
    {"MBVoltageWithoutValues", 1, "Float", None, None, None, "TCvEvMBVoltage", 1, 1, 6, "-", 2, 0, true, "F"},
    {"MBVoltageErrorCode", 1, "Float", -1000403, 1.9f, 2.4f, "TCvEvMBVoltage", 1, 1, 6, "Err403", 2, 0, true, "F"},
    {"TemperatureAboveHigh", 2, "Idle", 41.5f, 5, 40, "TCvEvTemperature", 2, 2, 13, "41.5", 1, 1, false, nullptr},
    {"StringVoltageAboveHigh", 3, "Float", 520.25f, 480, 515, "TCvEvChainVoltage", 2, 6, 4, "520.3", 2, 1, false, ""},
    {"CurrentOnlyHighLimit", 4, "Charge", 60.5f, None, 50, "TCvEvCurrent", 2, 3, 2, "60.5", 3, 1, false, "C"},
    {"CurrentOnlyLowLimitAbove", 4, "Charge", 20, 10, None, "TCvEvCurrent", 2, 3, 2, "20.0", 3, 0, false, "C"},
    {"OhmicAboveHigh", 5, "Offline", 5234, None, 5000, "TCvEvImpedanceBase", 1, 15, 16, "5234", 5, 1, true, nullptr},
    {"PostTempAboveHigh", 7, "Charge", 55.25f, None, 50, "TCvEvMBPostTemp", 1, 17, 9, "55.25", 3, 1, true, "C"},
    {"OtherTypePlainEvent", 9, "Idle", 3, 5, None, "TCvEvent", 0, 0, 0, "", 1, 2, false, nullptr},
};

// Makes a failed case print its name; googletest would otherwise dump the bytes of the struct.
void PrintTo(const TReadingCase &c, std::ostream *os)
{
    *os << c.Name;
}

class DashboardReading : public testing::TestWithParam<TReadingCase> {};

TEST_P(DashboardReading, BecomesAnEventOfItsKind)
{
    const TReadingCase &c = GetParam();
    const std::unique_ptr<TReadingStatusResult> result = TReadingStatusResult::Create();
    result->SetR3300ID(5);
    result->SetStringNumber(2);
    result->SetMonoblockNumber(7);
    result->SetReadingType(c.ReadingType);
    result->SetStringMode(c.StringMode);
    result->SetReadingValue(c.Reading);
    result->SetLowLimit(c.Low);
    result->SetHighLimit(c.High);
    // The two timestamps lie an hour apart, so a mix-up shows: the recorded one must supply both
    // event time and local time, the other one the monitor time.
    result->SetRecordedTimestamp(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    result->SetMonitorTimestamp(EncodeDateTime(2024, 3, 5, 13, 7, 9, 0));
    result->EndUpdate();

    EXPECT_EQ(TDashboardEventAdapter::ConvertDashboardAlarmToClassType(c.ReadingType)->ClassName(), c.ClassName);
    TCvEvents events;
    const TCvEvent &event = TDashboardEventAdapter::ConvertDashboardReadingToEvent(events, *result);
    ASSERT_EQ(events.Count(), 1);
    // The returned reference is the item inside the list, so it is valid only as long as the list
    // keeps that item.
    EXPECT_EQ(events[0], &event);
    // The adapter has to end the update it began, since the caller gets a finished event.
    EXPECT_FALSE(event.Updating());
    EXPECT_EQ(event.ClassName(), c.ClassName);
    EXPECT_EQ(event.GetR3300ID(), 5);
    EXPECT_EQ(event.GetMonitorType(), 1);
    EXPECT_EQ(event.GetEventSource(), 3);
    EXPECT_EQ(event.GetSeverity(), 1);
    EXPECT_EQ(event.GetStringNumber(), 2);
    EXPECT_EQ(event.GetMonoblockNumber(), 7);
    EXPECT_EQ(event.GetStringState(), c.StringState);
    EXPECT_EQ(event.GetReadingState(), c.ReadingState);
    EXPECT_EQ(event.GetEventTime(), result->GetRecordedTimestamp());
    EXPECT_EQ(event.GetLocalTime(), result->GetRecordedTimestamp());
    EXPECT_EQ(event.GetMonitorTime(), result->GetMonitorTimestamp());
    EXPECT_EQ(event.GetReadingLimitLow(), c.Low);
    EXPECT_EQ(event.GetReadingLimitHigh(), c.High);
    EXPECT_EQ(event.GetEventGroup(), c.EventGroup);
    EXPECT_EQ(event.GetEventTypeID(), c.EventTypeID);
    EXPECT_EQ(event.GetVeltoAlarmTypeId(), c.VeltoAlarmTypeId);
    EXPECT_EQ(event.GetValue(), c.Value);
    // Plain events lack the extra fields read below, so the check ends here for them.
    if (c.EventTypeID == 0)
        return;
    EXPECT_EQ(event.GetFieldByName("ChainIndex").AsInteger(), 2);
    // Compares with the float widened to double. 1.9f widened is not the double 1.9, so the field
    // must carry the limit over without rounding it.
    EXPECT_EQ(event.GetFieldByName("MinLimit").AsDouble(), c.Low);
    EXPECT_EQ(event.GetFieldByName("MaxLimit").AsDouble(), c.High);
    if (c.Monoblock) {
        EXPECT_EQ(event.GetFieldByName("MBIndex").AsInteger(), 7);
    }
    // An empty Mode and a missing one differ: for string voltage the field exists and must be
    // empty, while nullptr skips the check because the kind has no such field.
    if (c.Mode) {
        EXPECT_EQ(event.GetFieldByName("Mode").AsString(), c.Mode);
    }
}

INSTANTIATE_TEST_SUITE_P(ReadingTypes, DashboardReading, testing::ValuesIn(ReadingCases),
                         [](const auto &info) { return std::string(info.param.Name); });

std::unique_ptr<TCvR3300> Controller(const std::string &siteName)
{
    std::unique_ptr<TCvR3300> controller = TCvR3300::Create();
    controller->SetR3300ID(5);
    controller->SetSiteName(siteName);
    controller->EndUpdate();
    return controller;
}

// The ID 812 ends up in the file name. The three times at the end all differ, by a second or an
// hour, so that swapped lines in a state section are noticed.
std::unique_ptr<TCvEvent> Event(const std::string &value)
{
    std::unique_ptr<TCvEvent> event = TCvEvent::Create();
    event->SetEventID(812);
    event->SetR3300ID(5);
    event->SetVeltoAlarmTypeId(13);
    event->SetEventTypeID(2);
    event->SetEventSource(3);
    event->SetEventGroup(2);
    event->SetStringNumber(2);
    event->SetMonoblockNumber(7);
    event->SetMonoblockNumberMin(1);
    event->SetMonoblockNumberMax(24);
    event->SetStringState(4);
    event->SetReadingState(1);
    event->SetValue(value);
    event->SetPendingStart(EncodeDateTime(2024, 3, 5, 14, 0, 1, 0));
    event->SetPendingDuration(120);
    event->SetLocalTime(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    event->SetMonitorTime(EncodeDateTime(2024, 3, 5, 13, 7, 8, 0));
    event->SetEventTime(EncodeDateTime(2024, 3, 5, 14, 7, 10, 0));
    event->SetCurrentEventStateMode("A");
    event->EndUpdate();
    return event;
}

std::string ReadFile(const fs::path &path)
{
    // Binary mode keeps CR LF as it is in the file. A file that can't be opened gives an empty
    // string, which then fails the comparison.
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

std::string StateSection(int number)
{
    // Starts with an empty line, which separates it from the section before. The bracket after the
    // number keeps a search for section 1 from matching section 10.
    return "\r\n[State" + std::to_string(number) +
           "]\r\nLocalTime=05-03-24 14.07.09\r\nMonitorTime=05-03-24 13.07.08\r\n"
           "EventTime=05-03-24 14.07.10\r\nCurrentEventStateMode=A\r\n";
}

// Exported three times within one second: the [Alarm] section once, the
// state sections numbered apart; Windows-1252 text, CR LF line ends.
TEST(RealtimeEventExporter, WritesTheAlarmOnceAndEveryStateUnderItsOwnNumber)
{
    const TTempFolder temp;
    // Neither folder exists yet, so the exporter has to create the whole path, including the one
    // for the site.
    const TRealtimeEventExporter exporter(temp / "Exports/Downloads");
    // The degree sign is two bytes in UTF-8 and must become the single byte B0 in the file. The
    // literal is split because the C would otherwise be read as another hex digit of the escape.
    const auto event = Event("41.5 \xC2\xB0""C");
    const auto controller = Controller("North");
    for (int i = 0; i < 3; ++i)
        exporter.ExportEvent(*event, *controller);

    const std::string alarm = "[Alarm]\r\nPrimaryKey=812\r\nR3300ID=5\r\nVeltoAlarmTypeId=13\r\nEventTypeId=2\r\n"
                              "EventSource=3\r\nEventGroup=2\r\nStringNumber=2\r\nMonoblockNumber=7\r\n"
                              "MonoblockNumberMin=1\r\nMonoblockNumberMax=24\r\nStringState=4\r\nReadingState=1\r\n"
                              "Value=41.5 \xB0""C\r\nPendingState=05-03-24 14.00.01\r\nPendingDuration=120\r\n";
    EXPECT_EQ(ReadFile(temp / "Exports/Downloads/North/Event812.dat"),
              alarm + StateSection(1) + StateSection(2) + StateSection(3));
}

// A line break in the value would put a line of its own into the file, here
// one that would decide the number of the next state section.
TEST(RealtimeEventExporter, KeepsAValueOnItsLine)
{
    const TTempFolder temp;
    const TRealtimeEventExporter exporter(temp.Path());
    const auto event = Event("1\r\n[State9]");
    const auto controller = Controller("North");
    exporter.ExportEvent(*event, *controller);
    exporter.ExportEvent(*event, *controller);
    const std::string content = ReadFile(temp / "North/Event812.dat");
    // CR and LF each become one blank, hence the two blanks before the bracket.
    EXPECT_NE(content.find("\r\nValue=1  [State9]\r\nPendingState="), std::string::npos) << content;
    // The text [State9] is now part of a value line and must not count as a section; if it did,
    // the second export would be numbered 10.
    EXPECT_NE(content.find(StateSection(2)), std::string::npos) << content;
    EXPECT_EQ(content.find("[State10]"), std::string::npos) << content;
}

// Alarm threads export at once, also the same event: each export gets a
// section number of its own and the [Alarm] section is written once.
TEST(RealtimeEventExporter, NumbersConcurrentExportsApart)
{
    const TTempFolder temp;
    const TRealtimeEventExporter exporter(temp.Path());
    const auto event = Event("1");
    const auto controller = Controller("North");
    constexpr int threads = 8, exportsEach = 10;
    {
        // The threads are joined at the end of this inner block, so the file is complete when it
        // is read below.
        std::vector<std::jthread> exporters;
        for (int t = 0; t < threads; ++t)
            exporters.emplace_back([&] {
                for (int i = 0; i < exportsEach; ++i)
                    exporter.ExportEvent(*event, *controller);
            });
    }
    const std::string content = ReadFile(temp / "North/Event812.dat");
    EXPECT_EQ(content.find("[Alarm]"), 0u);
    // The search starts at 1 to skip the section at the very beginning and find a second one.
    EXPECT_EQ(content.find("[Alarm]", 1), std::string::npos);
    // Eight threads with ten exports each must leave sections 1 to 80 without a gap or a damaged
    // one, and no section 81.
    for (int n = 1; n <= threads * exportsEach; ++n)
        EXPECT_NE(content.find(StateSection(n)), std::string::npos) << n;
    EXPECT_EQ(content.find("[State" + std::to_string(threads * exportsEach + 1) + "]"), std::string::npos);
}

// Every file below the folder, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path &folder)
{
    std::vector<std::string> files;
    // The iterator does not follow links to directories. Its order is unspecified, which does not
    // matter while a single file is expected.
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_relative(folder).string());
    return files;
}

struct TSiteCase {
    const char *SiteName;
    const char *Folder;
};

// Site names from controllers and clients name one folder directly below
// the export folder, whatever they hold.
TEST(RealtimeEventExporter, KeepsEverySiteInsideTheExportFolder)
{
    // Slashes, backslashes and control characters each become an underscore, and so does each dot
    // of "." and "..". Three dots are an ordinary name and stay. The two bytes C2 85 form one
    // control character and give one underscore, while other characters outside ASCII are kept. An
    // empty name becomes "_", as the file would otherwise land in the export folder itself.
    const TSiteCase cases[] = {
        {"North Site", "North Site"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"...", "..."},
        {"..", "__"},
        {".", "_"},
        {"", "_"},
        {"../outside", ".._outside"},
        {"a/../../b", "a_.._.._b"},
        {"/tmp/x", "_tmp_x"},
        {"back\\slash", "back_slash"},
        {"line\r\nbreak", "line__break"},
        {"del\x7F", "del_"},
        {"\xC2\x85next", "_next"},
    };
    for (const TSiteCase &c : cases) {
        SCOPED_TRACE(c.SiteName);
        const TTempFolder temp;
        // The export folder lies one level below the temporary folder that is searched, so a file
        // that slipped out by one ".." would be listed and fail the comparison.
        const fs::path root = temp / "Exports";
        const TRealtimeEventExporter exporter(root);
        exporter.ExportEvent(*Event("1"), *Controller(c.SiteName));
        const std::vector<std::string> expected{"Exports/" + std::string(c.Folder) + "/Event812.dat"};
        EXPECT_EQ(FilesBelow(temp.Path()), expected);
    }
}

// A link in a site's place does not lead the export out of the folder.
TEST(RealtimeEventExporter, RefusesASiteFolderOutsideTheExportFolder)
{
    const TTempFolder temp;
    fs::create_directories(temp / "Exports");
    fs::create_directories(temp / "elsewhere");
    // The name "North" itself is harmless, so cleaning the name does not help here; the exporter
    // has to notice where the existing folder really leads.
    fs::create_directory_symlink(temp / "elsewhere", temp / "Exports/North");
    const TRealtimeEventExporter exporter(temp / "Exports");
    EXPECT_THROW(exporter.ExportEvent(*Event("1"), *Controller("North")), EInOutError);
    // The exception alone is not enough: it must come before anything is written through the link.
    EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));
}

} // namespace
