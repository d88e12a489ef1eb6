#include "server/calls/tests/AllCallCases.h"

#include "protocol/uCvCallTable.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/calls/uRPCEventHandler.h"
#include "server/calls/uRPCLogFileHandler.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/calls/uRPCReportImportExportHandler.h"
#include "server/calls/uRPCScheduleHandler.h"
#include "server/calls/uRPCSecurityHandler.h"
#include "server/calls/uRPCServerStatsHandler.h"
#include "server/calls/uRPCSiteCommStatsHandler.h"
#include "server/calls/uRPCUserHandler.h"
#include "server/calls/uRPCVirtualSiteHandler.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;
using ::testing::Optional;

// Every name the server answers, as its handler classes list them.
std::set<std::string> HandlerNames()
{
    std::set<std::string> names;
    for (const std::string &messages :
         {TRPCR3300Handler::Messages(), TRPCEventHandler::Messages(), TRPCUserHandler::Messages(),
          TRPCScheduleHandler::Messages(), TRPCLogFileHandler::Messages(), TRPCVirtualSiteHandler::Messages(),
          TRPCReportImportExportHandler::Messages(), TRPCServerStatsHandler::Messages(),
          TRPCSiteCommStatsHandler::Messages(), TRPCSecurityHandler::Messages()})
        for (const std::string &name : TCvHandlerClasses::SplitMessages(messages))
            EXPECT_TRUE(names.insert(name).second) << name << " is listed by two classes";
    return names;
}

std::set<std::string> DescriptorNames()
{
    std::set<std::string> names;
    for (const TCvCallDescriptor &call : CvCallDescriptors())
        EXPECT_TRUE(names.insert(std::string(call.Name)).second) << call.Name << " is described twice";
    return names;
}

// The running program with what every family's table needs, and this
// process's own access to its database for what the tables' checks read.
class AllCallNames : public R3300HandlerCalls {
protected:
    // The measurement table's inputs belong to a controller of their own,
    // apart from the inputs other tables count.
    static constexpr int MeasuredController = 515151;
    // The join table's string groups likewise: a controller with string
    // groups is not built again.
    static constexpr int JoinedController = 525252;

    static void SetUpTestSuite()
    {
        // The alarm-clearing mode read at start, as the statistics table
        // expects; the action queue and memory checks logged.
        R3300HandlerCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"},
                                           {"LOG", "LogActionQueue", "TRUE"},
                                           {"LOG", "LogMemories", "TRUE"}},
                                          [](TR3300HandlerWorld &world) {
                                              R3300MeasurementCallStore(world, MeasuredController);
                                              VirtualSiteJoinCallStore(JoinedController);
                                              R3300StringCallStore(world);
                                              R3300RealTimeCallStore(world);
                                          });
        World().R3300Simulator().SetSiteName(TR3300HandlerWorld::R3300Slave, "North");
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        R3300AlarmCallStore(World());
        const fs::path exports = World().Daemon().Home() / "Exports" / "Complete";
        fs::create_directories(exports);
        WriteWholeFile(exports / "one.zip", "export");
    }
    static void TearDownTestSuite()
    {
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }
};

TEST(CallNames, TheCallTableDescribesEveryNameTheHandlerClassesListAndNoOther)
{
    const std::set<std::string> described = DescriptorNames();
    EXPECT_EQ(described, HandlerNames());
    EXPECT_EQ(described.size(), 289u);
}

// Every name of the server on one administrator's connection, each with
// well-typed parameters: the reply agrees with the name's descriptor and is
// read whole, and the call after it is answered as its own.
TEST_F(AllCallNames, EveryNameIsAnsweredAsItsDescriptorSaysOnOneConnection)
{
    const auto client = World().LogIn(World().Admin());
    const TCallCaseContext context{World(), *client};
    std::set<std::string> called;
    const auto runAll = [&](const TCallCases &cases) {
        // One case at a time, so that a call that raises names itself and
        // the rest still run.
        for (const TCallCase &each : cases) {
            called.insert(each.Call);
            SCOPED_TRACE(each.Call);
            if (!each.Refusal.empty()) {
                EXPECT_THAT(ErrorReply(*client, each.Call, each.Request), Optional(HasSubstr(each.Refusal)));
                ExpectLegacyVersionInStep(*client, each.Call);
                continue;
            }
            EXPECT_NO_THROW(RunCallCases(*client, TCallCases{each}, [&](const TCallCase &) {
                if (each.After)
                    each.After();
                ExpectLegacyVersionInStep(*client, each.Call);
            }));
        }
    };
    // The tables that count stored records first; then the controller
    // table, which builds the R3300's site from the controller.
    R3300MeasurementCallCases(context, runAll);
    VirtualSiteJoinCallCases(context, runAll);
    R3300StringCallCases(context, runAll);
    R3300RealTimeCallCases(context, runAll);
    R3300AlarmCallCases(context, runAll);
    R3300ControllerCallCases(context, runAll);
    ServerStatsCallCases(context, runAll);
    ReportImportExportCallCases(context, runAll);
    std::vector<std::string> uncalled, undescribed;
    const std::set<std::string> described = DescriptorNames();
    std::ranges::set_difference(described, called, std::back_inserter(uncalled));
    std::ranges::set_difference(called, described, std::back_inserter(undescribed));
    EXPECT_EQ(uncalled, std::vector<std::string>{});
    EXPECT_EQ(undescribed, std::vector<std::string>{});
}

} // namespace
