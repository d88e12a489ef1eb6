/*
 * Checks how the engine talks to the two controller models, R3300 and R3302, using simulators in
 * place of devices. A test scripts what a simulator replies, stores controllers and settings where
 * the case needs them, calls FEngine.Connections() and compares the answer, and often also the
 * requests the simulator recorded, since several rules are about not touching the device at all.
 * The recorded requests accumulate, so they are cleared before a step that counts them.
 * Controllers stored after the engine has been used are followed by a reload of the registry.
 */
#include "server/engine/tests/EngineSitesFixture.h"
#include "server/engine/tests/StringRanges.h"

#include "KroShare/uIntegerValuePair.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "platform/uSerialPort.h"
#include "server/settings/uServerParameters.h"
#include "testing/uLogCapture.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3302Simulator.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

namespace fs = std::filesystem;

// Laptop mode switched on in the settings, which must outlive it, while it
// lives.
class TLaptopMode {
public:
    // The destructor sets the flag to false instead of restoring an earlier value, so two of these
    // must not be nested: the inner one would end laptop mode for the outer one.
    explicit TLaptopMode(TServerParameters &settings) : FSettings(settings) { FSettings.Server.LaptopMode = true; }
    ~TLaptopMode() { FSettings.Server.LaptopMode = false; }
    // A copy would switch the mode off when it dies, while the first object still stands for it
    // being on.
    TLaptopMode(const TLaptopMode &) = delete;
    TLaptopMode &operator=(const TLaptopMode &) = delete;

private:
    TServerParameters &FSettings;
};

// COM<number> mapped to a device while it lives.
class TMappedPort {
public:
    TMappedPort(int number, const std::string &device) : FNumber(number) { platform::MapSerialPort(number, device); }
    ~TMappedPort() { platform::MapSerialPort(FNumber, ""); }
    // Not copyable, since the destructor of a copy would take the mapping away while the first
    // object is still in use.
    TMappedPort(const TMappedPort &) = delete;
    TMappedPort &operator=(const TMappedPort &) = delete;

private:
    int FNumber;
};

// The simulator's configuration document with changes.
nlohmann::json Configuration(const std::function<void(nlohmann::json &)> &change = {})
{
    // The text is parsed anew on each call, so a change made for one case cannot leak into the
    // next.
    nlohmann::json document = nlohmann::json::parse(TR3302Simulator::FixtureText("configuration.json"));
    if (change)
        change(document);
    return document;
}

// The ohmic measurements an R3302 was asked for: their scope ids, in order.
std::vector<int> ForcedScopeIds(TR3302Simulator &simulator)
{
    // Reads the simulator's record, so the ids cover all measurements forced since the last
    // ClearRequests. The body must carry both members: at() throws on a missing one, which fails
    // the calling test.
    std::vector<int> ids;
    for (const TR3302SimRequest &request : simulator.Requests("POST", R3302SimPath::OhmicForce)) {
        const nlohmann::json body = nlohmann::json::parse(request.Body);
        EXPECT_EQ(body.at("do_baseline"), false);
        ids.push_back(body.at("sh_id").get<int>());
    }
    return ids;
}

// The engine, the controller services and a simulated R3300 (FSimulator,
// site name "Hall 7", two strings), with an R3302 simulator for the tests
// that need one.
class EngineHardware : public EngineSites {
protected:
    // The blocks of an R3300 are numbered through its strings, 1 to 24 and 25 to 48. The strings
    // of an R3302 each begin again at 1, as the expected ranges further down show.
    EngineHardware()
    {
        FSimulator.SetSiteName(Gateway, "Hall 7");
        FSimulator.SetStringConfig(Gateway, 1, 1, 24);
        FSimulator.SetStringConfig(Gateway, 2, 25, 48);
    }

    // Unsaved settings of an R3302 on the simulator's HTTP listener.
    static std::unique_ptr<TConnectionInfoSocket> R3302Settings(TR3302Simulator &simulator)
    {
        auto info = TConnectionInfoSocket::Create();
        info->SetHost(simulator.Address());
        info->SetPort(simulator.Port(TR3302Listener::Http));
        info->SetEnabled(true);
        info->SetMonitorType(2);
        info->SetTimeOut(5000);
        info->EndUpdate();
        return info;
    }

    // A configured R3302 on the simulator; answers its key.
    static int StoreR3302(const std::string &siteName, TR3302Simulator &simulator, bool enabled = true)
    {
        std::unique_ptr<TConnectionInfoSocket> info = R3302Settings(simulator);
        info->SetEnabled(enabled);
        TKroItemAccessLock access;
        access->PutInstance(*info);
        return StoreR3300(siteName, info->GetConnectionInfoID(), Gateway, 2);
    }

    // Serial settings of COM<port>.
    static std::unique_ptr<TConnectionInfoComPort> SerialSettings(int port, bool enabled = true)
    {
        auto info = TConnectionInfoComPort::Create();
        info->SetPort(port);
        info->SetBaudRate(250000);
        info->SetParity(3);
        info->SetStopBits(1);
        info->SetTimeOut(1000);
        info->SetEnabled(enabled);
        info->SetMonitorType(1);
        info->EndUpdate();
        return info;
    }

    // Code and text are compared together, so an expected pair also fixes what happens to the text
    // when there is nothing to report.
    struct TCheck {
        int Code;
        std::string Text;
        bool operator==(const TCheck &) const = default;
    };
    // Lets a failed comparison print the code and the quoted text instead of the raw bytes of the
    // structure.
    friend std::ostream &operator<<(std::ostream &out, const TCheck &check)
    {
        return out << check.Code << " \"" << check.Text << "\"";
    }
    TCheck Check(const TConnectionInfo &settings)
    {
        // Both start with values the engine does not answer. A case that expects an empty text
        // thus proves that the check cleared it, rather than that nobody wrote to it.
        TCheck check{-1, "left over"};
        check.Code = FEngine.Connections().CheckConnection(settings, check.Text);
        return check;
    }
};

// Settings a configured R3300 uses answer 4 before the device is touched;
// in laptop mode 5 while those settings are enabled, and the device is read
// when they are not: the last configured entry of the settings counts.
TEST_F(EngineHardware, ConfiguredR3300SettingsAnswerWithoutDeviceAccess)
{
    StoreR3300("Hall 7", StoreSettings(false));
    EXPECT_EQ(Check(*Settings()), (TCheck{4, ""}));
    // Connections are checked as well as requests, because opening the device without asking it
    // anything would already be an access.
    EXPECT_EQ(FSimulator.Connections(), 0);
    EXPECT_TRUE(FSimulator.Requests().empty());

    const TLaptopMode laptop(FSettings);
    // The stored settings are disabled, so laptop mode reads the device after all. The name it
    // reports belongs to a configured controller, which makes the answer 3 instead of 1.
    EXPECT_EQ(Check(*Settings()), (TCheck{3, "Hall 7"}));
    EXPECT_EQ(FSimulator.Connections(), 1);

    // A second controller with enabled settings for the same address. Being the last configured
    // entry it outweighs the disabled one, and the answer turns from 3 to 5.
    StoreR3300("Annex", StoreSettings(true));
    Registry().Load();
    // Drops the requests of the read above; otherwise the check for no requests would fail on
    // them.
    FSimulator.ClearRequests();
    EXPECT_EQ(Check(*Settings()), (TCheck{5, ""}));
    EXPECT_TRUE(FSimulator.Requests().empty());
}

// Without configured settings the device's site name decides: 1 for a new
// name, 3 for one a configured controller has in another letter case; a
// device that cannot be reached answers 2 with the failure's message.
TEST_F(EngineHardware, R3300SocketCheckReadsTheSiteName)
{
    EXPECT_EQ(Check(*Settings()), (TCheck{1, "Hall 7"}));
    // The stored settings have to differ from the checked ones. If they matched, the answer would
    // be 4 and the name would not be compared.
    StoreR3300("HALL 7", StoreSettings(false, 1, 1));
    Registry().Load();
    EXPECT_EQ(Check(*Settings()), (TCheck{3, "Hall 7"}));

    const TLoopbackAddress unused({});
    std::unique_ptr<TConnectionInfoSocket> nowhere = Settings();
    nowhere->SetHost(unused.Text());
    // Only the code is fixed; of the text no more than that there is one, as its wording comes
    // from the failure itself.
    const TCheck refused = Check(*nowhere);
    EXPECT_EQ(refused.Code, 2);
    EXPECT_NE(refused.Text, "");
}

// A serial port is found configured by its number; the check reads the
// device on the port the number maps to.
TEST_F(EngineHardware, SerialCheckByPortNumber)
{
    constexpr int Port = 58;
    TR3300Simulator serial({.Transport = TR3300SimulatorTransport::Serial});
    serial.SetSiteName(Gateway, "Cellar");
    const TMappedPort mapped(Port, serial.SerialDevice());

    EXPECT_EQ(Check(*SerialSettings(Port)), (TCheck{1, "Cellar"}));
    // Shows that the first check really went over the serial line, which gives the later check for
    // no requests its meaning.
    ASSERT_FALSE(serial.Requests().empty());

    // Stored without baud rate, parity or time-out, and disabled, whereas the checked settings
    // have them and are enabled. Since they are still found, the port number alone decides.
    const int configured = Stored<TConnectionInfoComPort>([&](TConnectionInfoComPort &info) {
        info.SetPort(Port);
        info.SetEnabled(false);
        info.SetMonitorType(1);
    });
    StoreR3300("Cellar", configured);
    Registry().Load();
    serial.ClearRequests();
    EXPECT_EQ(Check(*SerialSettings(Port)), (TCheck{4, ""}));
    // The neighbouring number 59 is neither configured nor mapped, so the check tries to open it
    // and answers 2. The simulator must see nothing of it.
    EXPECT_EQ(Check(*SerialSettings(Port + 1)).Code, 2);
    EXPECT_TRUE(serial.Requests().empty());

    const TLaptopMode laptop(FSettings);
    EXPECT_EQ(Check(*SerialSettings(Port)), (TCheck{3, "Cellar"}));
}

// The R3302's software version, cut at its first "-", must be newer than
// the minimum (2.3.1 unless set): exactly the minimum and a version that
// does not read are refused with 6. A newer one goes on to the name check.
TEST_F(EngineHardware, R3302CheckRefusesVersionsNotNewerThanTheMinimum)
{
    TR3302Simulator simulator;
    // Each row gives the version and name the device reports. "2.3.1-beta" is cut to 2.3.1, which
    // equals the minimum and is refused; " 2.3.2-rc1 " passes despite the blanks. "10.0.0" passes
    // only if the parts are compared as numbers, since as text it would sort before "2.3.1". A
    // refusal still brings the name, and a slash in a name comes back as an underscore.
    const struct {
        const char *Version;
        const char *Name;
        TCheck Expected;
    } cases[] = {
        {"2.3.1-beta", "North", {6, "North"}},
        {"2.3.1", "North", {6, "North"}},
        {"2.3.0", "North", {6, "North"}},
        {"2.3", "North", {6, "North"}},
        {"two", "North", {6, "North"}},
        {"", "North", {6, "North"}},
        {"2.3.2", "North", {1, "North"}},
        {" 2.3.2-rc1 ", "North", {1, "North"}},
        {"10.0.0", "north side/B", {1, "north side_B"}},
        {"2.3.2", "BOILER ROOM", {3, "BOILER ROOM"}},
    };
    // Stored under other settings than the simulator's, so the checks reach the device and only
    // the name can match; the last row does so in capitals and gets 3.
    StoreR3300("Boiler Room", StoreSettings(false, 1, 1));
    for (const auto &c : cases) {
        // Replaces the reply of the case before, and the simulator keeps running on the same port
        // throughout.
        simulator.SetReply("GET", R3302SimPath::Configuration, Configuration([&](nlohmann::json &document) {
                               document["system_info"]["software_version"] = c.Version;
                               document["system_info"]["name"] = c.Name;
                           }));
        EXPECT_EQ(Check(*R3302Settings(simulator)), c.Expected) << c.Version;
    }

    // A closed listener must give the same answer, 2 with a message, as an R3300 that cannot be
    // reached.
    simulator.SetListening(TR3302Listener::Http, false);
    const TCheck refused = Check(*R3302Settings(simulator));
    EXPECT_EQ(refused.Code, 2);
    EXPECT_NE(refused.Text, "");
}

TEST_F(EngineHardware, ConfiguredR3302SettingsAnswerWithoutDeviceAccess)
{
    TR3302Simulator simulator;
    // The stored name equals the one in the simulator's document. With another name the laptop
    // mode check below would read the device and answer 1 instead of 3.
    StoreR3302("North Substation", simulator, false);
    EXPECT_EQ(Check(*R3302Settings(simulator)), (TCheck{4, ""}));
    EXPECT_TRUE(simulator.Requests().empty());
    const TLaptopMode laptop(FSettings);
    EXPECT_EQ(Check(*R3302Settings(simulator)), (TCheck{3, "North Substation"}));
}

// Models other than 1 and 2 answer 0; settings of another kind for models 1
// and 2 raise.
TEST_F(EngineHardware, CheckConnectionByModelAndKind)
{
    std::unique_ptr<TConnectionInfoSocket> other = Settings();
    other->SetMonitorType(3);
    EXPECT_EQ(Check(*other), (TCheck{0, ""}));
    // Serial settings are a valid kind for model 1. This one fails only because nothing can be
    // reached on port 5, which is an answer and not an exception.
    EXPECT_EQ(Check(*SerialSettings(5)).Code, 2);

    const char *unknown = "EVeltoServerEngine: TVeltoServerEngine.CheckConnection TConnectionInfo subclass unknown.";
    std::unique_ptr<TConnectionInfo> plain = TConnectionInfo::Create();
    plain->SetMonitorType(1);
    plain->EndUpdate();
    std::string text;
    // Called on the engine directly, as the exception text is the result here and the Check helper
    // would only pass the exception on.
    EXPECT_EQ(ErrorOf([&] { FEngine.Connections().CheckConnection(*plain, text); }), unknown);
    std::unique_ptr<TConnectionInfoComPort> serial = SerialSettings(5);
    // The same serial settings that model 1 accepts are refused for model 2, which the engine
    // reaches through a socket only.
    serial->SetMonitorType(2);
    EXPECT_EQ(ErrorOf([&] { FEngine.Connections().CheckConnection(*serial, text); }), unknown);
    EXPECT_EQ(FSimulator.Connections(), 0);
}

// Both models' string configurations read with settings not stored; a
// failed read leaves the caller's list as it was.
TEST_F(EngineHardware, StringConfigurationsOfUnsavedSettings)
{
    std::string name = "left over";
    TR3300MBStringList strings;
    FEngine.Connections().GetStringConfiguration(*Settings(), name, strings);
    EXPECT_EQ(name, "Hall 7");
    EXPECT_EQ(Ranges(strings), (std::vector<TStringRange>{{1, 1, 24}, {2, 25, 48}}));

    const TLoopbackAddress unused({});
    std::unique_ptr<TConnectionInfoSocket> nowhere = Settings();
    nowhere->SetHost(unused.Text());
    EXPECT_NE(ErrorOf([&] { FEngine.Connections().GetStringConfiguration(*nowhere, name, strings); }), "no error");
    EXPECT_EQ(Ranges(strings).size(), 2u);

    TR3302Simulator simulator;
    // A successful read replaces the list: it holds two strings afterwards, not the two old ones
    // and two new ones.
    FEngine.Connections().GetStringConfiguration(*R3302Settings(simulator), name, strings);
    EXPECT_EQ(name, "North Substation");
    EXPECT_EQ(Ranges(strings), (std::vector<TStringRange>{{1, 1, 4}, {2, 1, 3}}));

    TStringDetails details;
    FEngine.Connections().GetStringDetailsForMonitorFromHardware(*R3302Settings(simulator), details);
    ASSERT_EQ(details.Count(), 2);
    // Items count from 0, so item 1 is the second string. Its 3 monoblocks agree with the range 1
    // to 3 read above.
    EXPECT_EQ(details.GetItem(1)->GetStringName(), "String 2");
    EXPECT_EQ(details.GetItem(1)->GetMonoblockCount(), 3);

    std::unique_ptr<TConnectionInfoSocket> other = Settings();
    other->SetMonitorType(3);
    // An unknown model raises nothing. It resets the name but leaves the strings of the read
    // before in the list.
    FEngine.Connections().GetStringConfiguration(*other, name, strings);
    EXPECT_EQ(name, "");
    EXPECT_EQ(Ranges(strings).size(), 2u);
}

TEST_F(EngineHardware, StringConfigurationOfAnR3302Document)
{
    std::string name;
    TR3300MBStringList strings;
    // Takes the text of the document itself, not a path, and needs neither a device nor stored
    // settings.
    FEngine.Connections().GetR3302StringConfigurationFromFile(Configuration([](nlohmann::json &document) {
                                                    document["system_info"]["name"] = "Depot";
                                                }).dump(),
                                                name, strings);
    EXPECT_EQ(name, "Depot");
    EXPECT_EQ(Ranges(strings), (std::vector<TStringRange>{{1, 1, 4}, {2, 1, 3}}));

    // Valid JSON with the wrong structure; the next call passes text that is no JSON at all. Both
    // must raise before writing a result, which is why "Depot" and its two strings are still there
    // afterwards.
    EXPECT_NE(ErrorOf([&] {
                  FEngine.Connections().GetR3302StringConfigurationFromFile("{\"system_info\": 1}", name, strings);
              }),
              "no error");
    EXPECT_NE(ErrorOf([&] { FEngine.Connections().GetR3302StringConfigurationFromFile("not JSON", name, strings); }),
              "no error");
    EXPECT_EQ(name, "Depot");
    EXPECT_EQ(Ranges(strings).size(), 2u);
}

TEST_F(EngineHardware, PlatformDetailsOfAConfiguredR3302)
{
    TR3302Simulator simulator;
    const int key = StoreR3302("North", simulator);
    // Prefilled so that a value the call does not write shows up in the comparison. The flag
    // starts as false for the same reason, as true is expected.
    std::string siteName = "x", serialNumber = "x", timeZone = "x", hardware = "x", software = "x";
    bool webSocket = false;
    // The site name is the one the device reports, "North Substation", not "North", under which
    // the controller is stored.
    FEngine.Connections().GetR3302PlatformDetails(key, siteName, webSocket, serialNumber, timeZone, hardware, software);
    EXPECT_EQ(std::vector<std::string>({siteName, serialNumber, timeZone, hardware, software}),
              std::vector<std::string>({"North Substation", "SN-000123", "Europe/London", "1.2", "2.4.1"}));
    EXPECT_TRUE(webSocket);
}

// Any failure of the read is false, as is a controller of no known model.
TEST_F(EngineHardware, SiteCommsFalseOnAnyFailure)
{
    TR3302Simulator simulator;
    const int r3300 = StoreR3300("Hall 7", StoreSettings());
    const int r3302 = StoreR3302("North", simulator);
    const int other = StoreR3300("Other", StoreSettings(false, 3, 1), Gateway, 3);
    EXPECT_TRUE(FEngine.Connections().CheckSiteComms(r3300));
    EXPECT_TRUE(FEngine.Connections().CheckSiteComms(r3302));
    // For an R3302 the test of the line is a single request for its alarms, which is the path the
    // failure below is scripted on.
    EXPECT_EQ(simulator.Requests("GET", R3302SimPath::Alarms).size(), 1u);
    EXPECT_FALSE(FEngine.Connections().CheckSiteComms(other));
    // A key that no controller has is answered with false as well, not with an exception.
    EXPECT_FALSE(FEngine.Connections().CheckSiteComms(999));

    FSimulator.Script({.Function = 3, .Count = -1, .ExceptionCode = 2});
    EXPECT_FALSE(FEngine.Connections().CheckSiteComms(r3300));
    // The reply fails in two ways at once, with status 500 and with a body that breaks off after
    // the first brace.
    simulator.SetRawReply("GET", R3302SimPath::Alarms, "{", 500);
    EXPECT_FALSE(FEngine.Connections().CheckSiteComms(r3302));
}

// An R3302 with three strings (the simulator's two and a third) stored
// through the synchronisation.
class EngineHardwareR3302 : public EngineHardware {
protected:
    // The order matters: the reply is changed before the synchronisation reads it, and the
    // requests of the synchronisation are cleared last so that a test sees only its own.
    EngineHardwareR3302()
    {
        FSimulator3302.SetReply("GET", R3302SimPath::Configuration, Configuration([](nlohmann::json &document) {
                                    // The scope id ties the parts together: 30 appears here and
                                    // again in the hierarchy item of the string, which has
                                    // monoblock 0. The block of that string has an id of its own,
                                    // 31.
                                    document["string_settings"].push_back(
                                        {{"block_type", "VRLA"}, {"block_voltage", 2.0}, {"sh_id", 30}});
                                    document["scope_hierarchy_items"].push_back({{"measurement_type_ids", {4, 7}},
                                                                                 {"sh_id", 30},
                                                                                 {"monoblock", 0},
                                                                                 {"string", 3},
                                                                                 {"name", "String 3"}});
                                    document["scope_hierarchy_items"].push_back({{"measurement_type_ids", {1}},
                                                                                 {"sh_id", 31},
                                                                                 {"monoblock", 1},
                                                                                 {"string", 3},
                                                                                 {"name", "String 3 Block 1"}});
                                }));
        FR3302 = StoreR3302("North Substation", FSimulator3302);
        TIntegerValuePairs newCounts, storedCounts;
        FEngine.DeviceInputs().SynchVeltoToMonitor(FR3302, true, newCounts, storedCounts);
        FSimulator3302.ClearRequests();
    }

    // Has to exist before the constructor's body runs, which scripts it and takes its address and
    // port for the stored settings.
    TR3302Simulator FSimulator3302;
    int FR3302 = 0;
};

// Each string of an R3302 gets its own request; an R3300 one for all.
TEST_F(EngineHardwareR3302, ForceImpedanceOnBothModels)
{
    // With -2 for the string, one call becomes three requests, for the scope ids 10, 20 and 30 of
    // the stored strings. Below, block 2 of string 1 gives the single id 12, and string 2 as a
    // whole gives 20.
    EXPECT_TRUE(FEngine.Connections().ForceImpedance(FR3302, -2, 2, 0));
    EXPECT_EQ(ForcedScopeIds(FSimulator3302), (std::vector<int>{10, 20, 30}));
    FSimulator3302.ClearRequests();
    EXPECT_TRUE(FEngine.Connections().ForceImpedance(FR3302, 1, 1, 2));
    EXPECT_TRUE(FEngine.Connections().ForceImpedance(FR3302, 2, 2, 0));
    EXPECT_EQ(ForcedScopeIds(FSimulator3302), (std::vector<int>{12, 20}));

    FSimulator.SetBusProtocolII(Gateway, true);
    const int r3300 = StoreR3300("Hall 7", StoreSettings());
    Registry().Load();
    EXPECT_TRUE(FEngine.Connections().ForceImpedance(r3300, -2, 2, 0));
    std::vector<std::vector<std::uint8_t>> writes;
    // Keeps only the register writes (function 16), since the engine may also read from the
    // controller on the way.
    for (const TR3300Request &request : FSimulator.Requests())
        if (request.Function == 16)
            writes.push_back(request.Data);
    // The body of a Modbus write of several registers: the address with its high byte first, the
    // number of registers (0, 1), the number of data bytes (2) and the value 0xFFFF, which is what
    // -2 for every string turns into.
    const std::vector<std::uint8_t> everyString = {
        R3300_HOLDING_FORCE_STRING_IMPEDANCE >> 8, R3300_HOLDING_FORCE_STRING_IMPEDANCE & 0xFF, 0, 1, 2, 0xFF, 0xFF};
    // Comparing the whole list also proves that there was one write, although the controller has
    // two strings.
    EXPECT_EQ(writes, std::vector<std::vector<std::uint8_t>>{everyString});

    const int other = StoreR3300("Other", StoreSettings(false, 3, 1), Gateway, 3);
    Registry().Load();
    FSimulator3302.ClearRequests();
    // A controller of another model is refused with false, and no request may reach the R3302
    // instead.
    EXPECT_FALSE(FEngine.Connections().ForceImpedance(other, -2, 2, 0));
    EXPECT_TRUE(ForcedScopeIds(FSimulator3302).empty());
}

// Every string must report the float state; one that reports another
// state, a state that is no number (the mode then reads "Unknown") or none
// at all is not floating.
TEST_F(EngineHardwareR3302, AllStringsFloatOnlyWhenEachReportsFloat)
{
    // Scripts one realtime reply and then runs the check on it. The states are passed as vectors
    // because a braced pair of strings such as {"10", "2"} inside a json list could be taken for
    // an object member instead of an array.
    const auto realtime = [&](std::vector<std::vector<std::string>> states, bool thirdString) {
        nlohmann::json measurements = {{"10", "7", "54.1"}, {"20", "7", "27.0"}};
        if (thirdString)
            measurements.push_back({"30", "7", "2.2"});
        FSimulator3302.SetReply("GET", R3302SimPath::Realtime,
                                {{"measurements", measurements}, {"string_states", states}});
        return FEngine.Connections().CheckAllStringsAreFloat(FR3302);
    };
    EXPECT_TRUE(realtime({{"10", "2"}, {"20", "2"}, {"30", "2"}}, true));
    EXPECT_FALSE(realtime({{"10", "2"}, {"20", "1"}, {"30", "2"}}, true));
    EXPECT_FALSE(realtime({{"10", "2"}, {"20", "float"}, {"30", "2"}}, true));
    // String 3 has a measurement but no state here; in the next line it is missing altogether.
    // Both are false, so the check goes by the strings stored for the controller and not by those
    // the reply happens to name.
    EXPECT_FALSE(realtime({{"10", "2"}, {"20", "2"}}, true));
    EXPECT_FALSE(realtime({{"10", "2"}, {"20", "2"}}, false));

    // Without strings nothing is asked.
    TR3302Simulator empty;
    // Stored but not synchronised, so the controller has no strings. The check is then true
    // without a request.
    const int bare = StoreR3302("Bare", empty);
    Registry().Load();
    EXPECT_TRUE(FEngine.Connections().CheckAllStringsAreFloat(bare));
    EXPECT_TRUE(empty.Requests().empty());
}

// Ports are listed by the numbers that reach them, ascending; a port no
// number reaches is left out with a debug line.
TEST_F(EngineHardware, SerialPortNamesByNumber)
{
    const TTempFolder folder;
    // A built-in port is a folder with a type file. The stream is a temporary and closes at the
    // end of the statement, so the text is on disk before the engine reads it.
    const auto uart = [&](const char *name, const char *type) {
        fs::create_directories(folder.Path() / name);
        std::ofstream(folder.Path() / name / "type") << type;
    };
    // An adapter has no type file and is recognised by its device entry.
    const auto adapter = [&](const char *name) {
        fs::create_directories(folder.Path() / name);
        fs::create_directory_symlink(folder.Path(), folder.Path() / name / "device");
    };
    uart("ttyS0", "4\n");
    // Type 0 marks a port that is not there: ttyS1 appears neither in the names nor among the
    // ports reported as left out.
    uart("ttyS1", "0\n");
    uart("ttyS2", "4\n");
    uart("ttyS9", "4\n");
    adapter("ttyUSB0");
    adapter("ttyACM0");
    // Without a mapping ttyS0 is COM1 and ttyS9 is COM10, one higher than the device's number. An
    // adapter has no such number and needs a mapping, which ttyUSB0 gets here and ttyACM0 does
    // not.
    const TMappedPort usb(7, "/dev/ttyUSB0");
    // Takes COM3 away from ttyS2, which would otherwise have it, so that port can no longer be
    // reached. COM3 itself is not listed either, as ttyUSB5 is not in the folder.
    const TMappedPort elsewhere(3, "/dev/ttyUSB5");

    const TLogCapture log;
    // COM10 comes after COM7, so the ports are ordered by number; sorted as text it would come
    // before it.
    EXPECT_EQ(FEngine.Connections().GetSerialPortNames(folder.Path().string()), "COM1,COM7,COM10");
    std::vector<std::string> skipped;
    for (const TLogCapture::TLine &line : log.Containing("[GetSerialPortNames]")) {
        EXPECT_EQ(line.Level, kltDebug);
        skipped.push_back(line.Message);
    }
    const std::string reason = " left out: no COM number reaches it (see [SERIAL PORTS])";
    EXPECT_EQ(skipped, (std::vector<std::string>{"[GetSerialPortNames]/dev/ttyS2" + reason,
                                                 "[GetSerialPortNames]/dev/ttyACM0" + reason}));
}

} // namespace
