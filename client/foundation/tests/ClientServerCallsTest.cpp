/*
 * Runs the client-side helpers for discharge headers, the site name and the company logo through a
 * logged-in module against a live server world, and checks both their results and the state of the
 * connection afterwards. The world and its stored strings are built once for the suite and shared
 * by its tests, while the module and the scripted dialogs are new for each test. Discharge results
 * are reduced to whole seconds after a fixed noon, so expectations can be written as small
 * integers. The expected events depend on the exact offsets stored during suite setup, so the two
 * must be changed together.
 */
#include "client/foundation/uClientClasses.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientServerCalls.h"
#include "client/foundation/uDischargeEvent.h"

#include "client/testkit/CallSideChecks.h"
#include "client/testkit/CallSideLogin.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/calls/uCompanyLogoImage.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/uAltOODB.h"
#include "server/uCvVeltoServerMgr.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;

namespace {

// Device type numbers: they choose the record class to create and are also stored, as text, in the
// input record.
constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
// A TDateTime counts days, so the fraction .5 is midday. That leaves an hour on either side within
// the same day for the query range.
constexpr double Noon = 46000.5;

TDateTime At(int seconds)
{
    return TDateTime(Noon) + seconds * OneSecond;
}

// The client forms of the stubs as Admin on the world's server. Its R3300
// has four strings: 1 and 2 with one string-voltage input each and
// discharges 5 s and 9 s apart, 3 without such an input, 4 with two; the
// report server keeps its pictures in a folder of its own.
class ClientServerCalls : public R3300HandlerCalls {
protected:
    // Static, as the records are stored before any fixture object exists. The folder comes last
    // because its path is taken from the running world, and its name has to match the ReportServer
    // entry.
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"DIRECTORIES", "ReportServer", "Reports"}},
                                          [](TR3300HandlerWorld &world) { StoreStrings(world.R3300()); });
        RegisterClientClasses();
        fs::create_directories(World().Daemon().Home() / "Reports");
    }

    void SetUp() override
    {
        FModule = std::make_unique<TCvServerModule>(LogInCallSide(World(), World().Admin()));
        SetClientDialogs(FDialogs);
    }
    void TearDown() override { ClearClientDialogs(); }

    TCvServerModule &Module() { return *FModule; }
    // Makes one more request over the connection the tested call used. A reply left half read
    // would show up here, next to its cause, rather than in some later call.
    void ExpectInStep() { EXPECT_EQ(ServerVersionThrough(Module().Connection()), VeltoServerVersion()); }

    const std::shared_ptr<TScriptedDialogs> FDialogs = std::make_shared<TScriptedDialogs>();

private:
    // Returns the primary key, which the header and summary records use to refer to their input.
    // The cast is unchecked, so deviceType must map to a class derived from TDeviceInput. Block 0
    // gives device level 2, any other block level 3.
    static int StoreInput(int r3300Id, int stringNumber, int block, int deviceType)
    {
        std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(deviceType)->Create();
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetR3300ID(r3300Id);
        input.SetMBStringNum(stringNumber);
        input.SetMBNum(block);
        input.SetDeviceLevel(block == 0 ? 2 : 3);
        input.SetDeviceType(std::to_string(deviceType));
        input.SetConnectionString(EncodeMBConnString(stringNumber, block));
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
        return record->GetPrimaryKey();
    }

    // Stores a start and a mode but no end, so a discharge known just from such a header is
    // expected with a duration of 0.
    static void StoreHeader(int inputId, int second, const char *mode)
    {
        Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(inputId);
            header.SetStartDate(At(second));
            header.SetMode(mode);
        });
    }

    // Start and end both derive from the offset: second 100 lasting 600 ends at second 700, and
    // the event is expected to last 600 s.
    static void StoreSummary(int inputId, int second, int lastingSeconds)
    {
        Stored<TDischargeSummaryHeader>([&](TDischargeSummaryHeader &header) {
            header.SetDeviceInputID(inputId);
            header.SetStartDate(At(second));
            header.SetMode(HeaderModeDischarge);
            header.SetStartTime(At(second));
            header.SetEndTime(At(second + lastingSeconds));
        });
    }

    // The offsets straddle the merging limit: 0 and 5 belong together, 100 and 109 do not. The
    // records at 300 and 400 lie inside the queried hour, so their absence from the results shows
    // that strings 3 and 4 were skipped, not that the dates excluded them.
    static void StoreStrings(int r3300Id)
    {
        const int first = StoreInput(r3300Id, 1, 0, StringVoltage);
        StoreHeader(first, 0, HeaderModeDischarge);
        StoreHeader(first, 4, HeaderModeDischarge);  // the same discharge
        StoreSummary(first, 100, 600);
        StoreHeader(first, 200, HeaderModeCharge);
        const int second = StoreInput(r3300Id, 2, 0, StringVoltage);
        StoreSummary(second, 5, 900);
        StoreHeader(second, 109, HeaderModeDischarge);
        StoreHeader(StoreInput(r3300Id, 3, 1, BlockVoltage), 300, HeaderModeDischarge);
        StoreHeader(StoreInput(r3300Id, 4, 0, StringVoltage), 400, HeaderModeDischarge);
        StoreInput(r3300Id, 4, 1, StringVoltage);
    }

    std::unique_ptr<TCvServerModule> FModule;
};

struct TEventSeen {
    int Second;
    std::string Strings;
    int Lasting;  // seconds
    bool operator==(const TEventSeen &) const = default;
};

// Found by GoogleTest through the type's namespace, so a failed comparison prints readable events
// instead of raw bytes.
void PrintTo(const TEventSeen &e, std::ostream *out)
{
    *out << e.Second << " s \"" << e.Strings << "\" " << e.Lasting << " s";
}

// Differences are fractions of a day, so 600 s is about 0.00694 and is multiplied by 86400.
// Rounding matters: a product of 599.9999 would be cut to 599 by a plain cast. The order of the
// events is kept, so the comparison covers sorting too.
std::vector<TEventSeen> Seen(const TDischargeEvents &events)
{
    std::vector<TEventSeen> seen;
    for (const TDischargeEvent *event : events.Records())
        seen.push_back({static_cast<int>(std::lround((event->GetEventDate() - At(0)) * 86400.0)),
                        event->GetMBStringsNum(), static_cast<int>(std::lround(event->GetDuration().Value * 86400.0))});
    return seen;
}

// Discharges of strings 1 and 2 that started 5 s apart are one, naming both
// with the longer duration; 9 s apart they stay two; strings without one
// string-voltage input, charges and a repeat of a discharge add nothing;
// newest first.
TEST_F(ClientServerCalls, GetHeadersForMBStringsMergesTheDischargesOfTheStrings)
{
    // The first two cases differ just in the order of the strings. The merged event takes its date
    // from the string listed first, 0 from string 1 or 5 from string 2, while the names stay "1,2"
    // and the duration 900 either way.
    const struct {
        std::vector<int> Strings;
        std::vector<TEventSeen> Events;
    } cases[] = {
        {{1, 2, 3, 4}, {{109, "2", 0}, {100, "1", 600}, {0, "1,2", 900}}},
        {{4, 3, 2, 1}, {{109, "2", 0}, {100, "1", 600}, {5, "1,2", 900}}},
        {{3, 4}, {}},
        {{1}, {{100, "1", 600}, {0, "1", 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Strings));
        TDischargeEvents events;
        GetHeadersForMBStrings(Module(), World().R3300(), At(-3600), At(3600), events, HeaderModeDischarge,
                               c.Strings);
        EXPECT_EQ(Seen(events), c.Events);
        ExpectInStep();
    }
    // Only the headers between the dates.
    TDischargeEvents events;
    // A lower bound of 50 drops the records at 0, 4 and 5, and with them the whole merged event.
    GetHeadersForMBStrings(Module(), World().R3300(), At(50), At(3600), events, HeaderModeDischarge, {1, 2});
    EXPECT_EQ(Seen(events), (std::vector<TEventSeen>{{109, "2", 0}, {100, "1", 600}}));
}

// A name the checks refuse is raised before any call; a call that fails is
// shown in an error box and not raised.
TEST_F(ClientServerCalls, UpdateSiteNameOnHardwareChecksTheNameAndShowsAFailedCall)
{
    // The controller reports its configuration saved.
    World().R3300Simulator().SetReadSequence(TR3300HandlerWorld::R3300Slave, TR3300Simulator::TBank::Holding,
                                             R3300_HOLDING_SAVE_CONFIG, {1});
    // 11 characters plus 21 make 32, the longest name accepted; the first refused case has 33. The
    // two spellings of the default name show that its comparison ignores case.
    const std::string longest = "North Yard " + std::string(21, 'N');
    ASSERT_EQ(longest.size(), 32u);
    UpdateSiteNameOnHardware(Module(), World().R3300(), longest);
    EXPECT_EQ(FDialogs->Messages(), std::vector<std::string>{});
    EXPECT_EQ(World().R3300Simulator().SiteName(TR3300HandlerWorld::R3300Slave), longest);
    ExpectInStep();

    const struct {
        std::string Name;
        std::string Error;
    } refused[] = {
        {std::string(33, 'N'), "Exception: System name cannot exceed 32 characters"},
        {"", "Exception: System name cannot be empty"},
        {"no Site Name", "Exception: System name cannot be the default value"},
        {"NO SITE NAME", "Exception: System name cannot be the default value"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf([&] { UpdateSiteNameOnHardware(Module(), World().R3300(), c.Name); }), c.Error);
        ExpectInStep();
    }
    EXPECT_TRUE(FDialogs->Messages().empty());

    // No such monitor: the server's error is shown with OK.
    EXPECT_EQ(ErrorOf([&] { UpdateSiteNameOnHardware(Module(), 999999, "Elsewhere"); }), "no error");
    // The list covers the whole test, so a size of 1 also confirms that the earlier calls opened
    // no box. The fatal assertion guards the indexing below it.
    const std::vector<TScriptedDialogs::TShown> shown = FDialogs->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "No R3300 found for R3300 ID 999999");
    EXPECT_EQ(shown[0].Type, platform::TMsgDlgType::Error);
    EXPECT_EQ(shown[0].Buttons, platform::TMsgDlgButtons::Ok);
    ExpectInStep();
}

TEST_F(ClientServerCalls, GetCompanyLogoCopiesTheLogoIntoThePicture)
{
    // Red changes between top and bottom, green between left and right, and the sides differ in
    // length, so a flipped, mirrored or transposed picture fails. Upside down, for instance, pixel
    // (5, 2) would have red 20 instead of 200. Both sampled pixels lie well away from the colour
    // edges, where JPEG distorts most.
    TRgbImage stripes{40, 24, {}};
    for (int y = 0; y < stripes.Height; ++y)
        for (int x = 0; x < stripes.Width; ++x)
            stripes.Pixels.insert(stripes.Pixels.end(), {static_cast<unsigned char>(y < 12 ? 200 : 20),
                                                         static_cast<unsigned char>(x < 20 ? 30 : 220), 90});
    ASSERT_TRUE(Module().UploadCompanyLogo("Plant", EncodeBitmap(stripes)));

    QImage picture;
    EXPECT_TRUE(GetCompanyLogo(Module(), picture, "Plant"));
    EXPECT_EQ(picture.width(), 40);
    EXPECT_EQ(picture.height(), 24);
    // JPEG on the server keeps the colours near enough.
    EXPECT_NEAR(qRed(picture.pixel(5, 2)), 200, 20);
    EXPECT_NEAR(qGreen(picture.pixel(35, 20)), 220, 20);
    ExpectInStep();

    // Filled first because a new QImage has uninitialised pixels. Size and colour then show that a
    // false result leaves the caller's picture as it was.
    QImage untouched(3, 2, QImage::Format_RGB32);
    untouched.fill(Qt::blue);
    EXPECT_FALSE(GetCompanyLogo(Module(), untouched, "Nowhere"));
    EXPECT_EQ(untouched.size(), QSize(3, 2));
    EXPECT_EQ(untouched.pixel(1, 1), QColor(Qt::blue).rgb());
    ExpectInStep();
}

} // namespace
