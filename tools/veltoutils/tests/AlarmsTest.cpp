#include "testing/uMaintenanceDatabase.h"
#include "services/uMaintenanceDatabaseConnection.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "model/events/uCvEvent.h"
#include "tools/veltoutils/tests/VeltoUtilsConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>

using namespace kroshare;
using namespace model;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {

// Alarms of two sites in March 2024, and one with no site.
class VeltoUtilsAlarms : public MaintenanceDatabase {
protected:
    VeltoUtilsAlarms()
    {
        const int north = StoreMonitor("North Depot");
        const int south = StoreMonitor("South Yard");
        FMidnight = Event(north, EncodeDateTime(2024, 3, 10, 0, 0, 0, 0), "A  ");
        FNoon = Event(north, EncodeDateTime(2024, 3, 10, 12, 0, 0, 0), "A  ");
        FCleared = Event(south, EncodeDateTime(2024, 3, 11, 0, 0, 0, 0), "b  ");
        FHistory = Event(south, EncodeDateTime(2024, 3, 12, 0, 0, 0, 0), "H  ");
        FLatched = Event(north, EncodeDateTime(2024, 2, 1, 0, 0, 0, 0), "L  ");
        FOrphan = Event(9999, EncodeDateTime(2024, 3, 15, 0, 0, 0, 0), "A  ");
    }

    static int Event(int r3300Id, TDateTime time, const std::string &state)
    {
        return Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetR3300ID(r3300Id);
            event.SetEventTime(time);
            event.SetCurrentEventStateMode(state);
        });
    }

    // The stored state of every alarm, by key.
    std::map<int, std::string> States() const
    {
        TFbAttachment database = TFbAttachment::Attach(Params());
        const services::TCatalogueEntity table = services::CatalogueTable(database, "TCvEvent");
        const std::string state = services::CatalogueColumn(database, table, "TCvEvent", "CurrentEventStateMode");
        TFbTransaction transaction(database);
        TFbStatement query(transaction, "SELECT PKEY, " + state + " FROM " + table.Name);
        std::map<int, std::string> states;
        for (bool row = query.Open(transaction); row; row = query.Next())
            states[static_cast<int>(query.Column(0).AsInteger())] = query.Column(1).AsString();
        return states;
    }

    std::string Line(int key, const std::string &site, const std::string &date, const std::string &state) const
    {
        return "[" + std::to_string(key) + "]" + site + " - " + date + " - " + state;
    }

    TConsoleHome FHome{Params()};
    int FMidnight = 0, FNoon = 0, FCleared = 0, FHistory = 0, FLatched = 0, FOrphan = 0;
};

} // namespace

TEST_F(VeltoUtilsAlarms, TheListShowsTheAlarmsFromMidnightToMidnightWithSiteDateAndState)
{
    struct TCase {
        std::string From, To;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        // One day as both dates: only what is stamped at its midnight.
        {"10/03/2024", "10/03/2024", {Line(FMidnight, "North Depot", "10/03/2024", "A  (Active)")}},
        {"01/03/2024",
         "31/03/2024",
         {Line(FMidnight, "North Depot", "10/03/2024", "A  (Active)"),
          Line(FNoon, "North Depot", "10/03/2024", "A  (Active)"),
          Line(FCleared, "South Yard", "11/03/2024", "b  (b  )"), Line(FHistory, "South Yard", "12/03/2024", "H  (History)"),
          Line(FOrphan, "", "15/03/2024", "A  (Active)")}},
        {"1/2/2024", "1/2/2024", {Line(FLatched, "North Depot", "01/02/2024", "L  (L  )")}},
        {"01/01/2025", "31/12/2025", {}},
    };
    for (const TCase &c : cases) {
        const TConsoleRun run = FHome.Run({"-Alarms", "-list", "-from", c.From, "-to", c.To});
        EXPECT_THAT(run.After("[Alarms]"), UnorderedElementsAreArray(c.Lines)) << c.From;
        EXPECT_EQ(run.ExitCode, 0);
    }
}

TEST_F(VeltoUtilsAlarms, ValidationNamesWhatIsMissingOrBadAndRunsNothing)
{
    const std::vector<std::string> range = {"-from", "01/03/2024", "-to", "31/03/2024"};
    const auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), range.begin(), range.end());
        return arguments;
    };
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Error;
    };
    const TCase cases[] = {
        {{}, "Missing function param"},
        {{"-from", "01/03/2024", "-to", "31/03/2024"}, "Missing function param"},
        {{"-list"}, "Missing -from and -to params"},
        {{"-count", "-from", "01/03/2024"}, "Missing -from and -to params"},
        {{"-list", "-from", "2024-03-01", "-to", "31/03/2024"}, "2024-03-01 is not a valid date format"},
        {{"-list", "-from", "01/03/2024", "-to", "31/13/2024"}, "31/13/2024 is not a valid date format"},
        {{"-list", "-from", "yesterday", "-to", "tomorrow"}, "tomorrow is not a valid date format"},
        {{"-list", "-from", "01/03/2024", "-to"}, " is not a valid date format"},
        {with({"-convert"}), "convert function is missing \"-from_state\""},
        {with({"-convert", "-from_state", "A"}), "convert function is missing \"-to_state\""},
        {with({"-convert", "-to_state", "F", "-from_state"}), "convert function is missing \"-from_state\""},
        {with({"-convert", "-from_state", "A", "-to_state"}), "convert function is missing \"-to_state\""},
    };
    const auto before = States();
    for (const TCase &c : cases) {
        std::vector<std::string> arguments = c.Arguments;
        arguments.insert(arguments.begin(), "-Alarms");
        const TConsoleRun run = FHome.Run(arguments);
        EXPECT_THAT(run.After("[Alarms Error]"), ElementsAre(c.Error)) << c.Error;
        EXPECT_EQ(run.ExitCode, 1) << c.Error;
    }
    EXPECT_EQ(States(), before);
}

TEST_F(VeltoUtilsAlarms, TheHelpListsTheOptionsWithExampleDatesAYearEitherSideOfToday)
{
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    // 29 February a year away is 28 February.
    const auto shortDate = [&](int years) {
        const int year = today.tm_year + 1900 + years;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int day = today.tm_mon == 1 && today.tm_mday == 29 && !leap ? 28 : today.tm_mday;
        char text[40];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, today.tm_mon + 1, year);
        return std::string(text);
    };
    const std::string dates = " -from " + shortDate(-1) + " -to " + shortDate(1);

    const TConsoleRun run = FHome.Run({"-Alarms"});

    EXPECT_THAT(run.After("[Alarms Parameters]"),
                ElementsAre(" -clean (convert all active and auto cleared alarms to archive alarms)", " -from $DATE",
                            " -to $DATE", " -list (list the alarms)", " -convert (change the state an alarm)", "",
                            "Examples:", dates + " -list", dates + " -convert -from_state A -to_state T", "",
                            "[Alarms Error]", "Missing function param"));
}

TEST_F(VeltoUtilsAlarms, ConvertChangesTheStateOfTheAlarmsOfTheRangeByTheFirstLettersOfTheStates)
{
    const TConsoleRun run = FHome.Run(
        {"-Alarms", "-convert", "-from", "10/03/2024", "-to", "12/03/2024", "-from_state", "Active", "-to_state", "T"});

    EXPECT_THAT(run.After("[Alarms]"), ElementsAre("Converted 2 alarms from state A(Active) to state T(T  )"));
    EXPECT_EQ(run.ExitCode, 0);
    auto expected = std::map<int, std::string>{{FMidnight, "T  "}, {FNoon, "T  "},    {FCleared, "b  "},
                                               {FHistory, "H  "},  {FLatched, "L  "}, {FOrphan, "A  "}};
    EXPECT_EQ(States(), expected);

    const TConsoleRun none = FHome.Run(
        {"-Alarms", "-convert", "-from", "01/01/2025", "-to", "31/12/2025", "-from_state", "A", "-to_state", "H"});
    EXPECT_THAT(none.After("[Alarms]"), ElementsAre("Converted 0 alarms from state A(Active) to state H(History)"));
    EXPECT_EQ(States(), expected);
}

TEST_F(VeltoUtilsAlarms, CleanArchivesActiveAndAutoClearedAlarmsPrintingEachStatementBeforeTheCounts)
{
    TFbAttachment database = TFbAttachment::Attach(Params());
    const services::TCatalogueEntity table = services::CatalogueTable(database, "TCvEvent");
    const std::string state = services::CatalogueColumn(database, table, "TCvEvent", "CurrentEventStateMode");
    const std::string statement = "UPDATE " + table.Name + " SET " + state + "=:TOSTATE WHERE " + state + "=:FROMSTATE";

    const TConsoleRun run = FHome.Run({"-Alarms", "-clean"});

    EXPECT_THAT(run.After("[Alarms]"),
                ElementsAre(statement, "", statement, "", statement, "", statement, "",
                            "Converted 3 alarms from state A  (Active) to state F  (F  )",
                            "Converted 1 alarms from state b  (b  ) to state F  (F  )",
                            "Converted 0 alarms from state B  (B  ) to state F  (F  )",
                            "Converted 1 alarms from state L  (L  ) to state F  (F  )"));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(States(), (std::map<int, std::string>{{FMidnight, "F  "}, {FNoon, "F  "}, {FCleared, "F  "},
                                                    {FHistory, "H  "}, {FLatched, "F  "}, {FOrphan, "F  "}}));
}

TEST_F(VeltoUtilsAlarms, CountAndDeletePassTheValidationAndRunNothing)
{
    const auto before = States();
    for (const std::vector<std::string> &arguments : {
             std::vector<std::string>{"-Alarms", "-count", "-from", "01/03/2024", "-to", "31/03/2024"},
             std::vector<std::string>{"-Alarms", "-delete", "7"},
         }) {
        const TConsoleRun run = FHome.Run(arguments);
        EXPECT_THAT(run.After("[Alarms]"), IsEmpty()) << arguments[1];
        EXPECT_EQ(run.Lines.back(), "Complete");
        EXPECT_EQ(run.ExitCode, 0);
    }
    EXPECT_EQ(States(), before);
}
