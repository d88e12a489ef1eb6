#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputLithiumMCCB.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/r3302/uJSONToConfiguration.h"
#include "server/controllers/r3302/uJSONUtils.h"

#include "server/controllers/tests/R3302Documents.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace model;
using namespace server;

using json = nlohmann::json;
using R3302Documents::Edited;
using R3302Documents::TEdit;

namespace {

constexpr int Controller = 17;

struct TParsed {
    explicit TParsed(const std::string &text) : Reader(text, Controller) { Reader.Parse(); }
    TJSONToConfiguration Reader;
};

std::vector<TDeviceInput *> InputsAt(TJSONToConfiguration &reader, int scopeHierarchyId)
{
    std::vector<TDeviceInput *> found;
    for (TDeviceInput *input : reader.DeviceInputs().Records())
        if (input->GetScopeHierarchyId() == scopeHierarchyId)
            found.push_back(input);
    return found;
}

// The sixteen limit and warning fields.
std::vector<float> Limits(const TDeviceInput &input)
{
    return {input.GetFloatLimitHigh(), input.GetFloatLimitLow(), input.GetIdleLimitLow(), input.GetIdleLimitHigh(),
            input.GetChgLimitLow(),    input.GetChgLimitHigh(),  input.GetDchgLimitLow(), input.GetDchgLimitHigh(),
            input.GetWarnFloatLow(),   input.GetWarnFloatHigh(), input.GetWarnChgLow(),   input.GetWarnChgHigh(),
            input.GetWarnDchgLow(),    input.GetWarnDchgHigh(),  input.GetWarnIdleLow(),  input.GetWarnIdleHigh()};
}

const std::vector<float> NoLimits(16, -1000000.0f);

} // namespace

TEST(ConfigurationDocument, IdentityComesFromSystemInfo)
{
    TParsed parsed(R3302Documents::Text("configuration.json"));
    const TJSONToConfiguration &reader = parsed.Reader;
    EXPECT_EQ(reader.Sitename(), "North/Hall:1");
    EXPECT_EQ(reader.SoftwareVersion(), "2.4.1");
    EXPECT_EQ(reader.HardwareVersion(), "B");
    EXPECT_EQ(reader.Timezone(), "Europe/London");
    EXPECT_EQ(reader.IPAddress(), "10.1.2.3");
    EXPECT_EQ(reader.SerialNumber(), "SN-0042");
    EXPECT_TRUE(reader.SupportsAlarmWS());
    EXPECT_FALSE(reader.IsLithium());
}

TEST(ConfigurationDocument, OptionalMembersFallBackWhenAbsentOrNull)
{
    struct TCase {
        const char *Name;
        TEdit Edit;
        std::string IPAddress;
        std::string SerialNumber;
        bool SupportsAlarmWS;
    };
    const TCase cases[] = {
        {"ip null", [](json &d) { d["system_info"]["ip_address"] = nullptr; }, "0.0.0.0", "SN-0042", true},
        {"ip absent", [](json &d) { d["system_info"].erase("ip_address"); }, "0.0.0.0", "SN-0042", true},
        {"serial absent", [](json &d) { d["system_info"].erase("serial_number"); }, "10.1.2.3", "N/A", true},
        {"serial null", [](json &d) { d["system_info"]["serial_number"] = nullptr; }, "10.1.2.3", "N/A", true},
        {"capabilities {}", [](json &d) { d["system_info"]["capabilities"] = json::object(); }, "10.1.2.3", "SN-0042",
         false},
        {"capabilities null", [](json &d) { d["system_info"]["capabilities"] = nullptr; }, "10.1.2.3", "SN-0042",
         false},
        {"ws_alarms null", [](json &d) { d["system_info"]["capabilities"]["ws_alarms"] = nullptr; }, "10.1.2.3",
         "SN-0042", false},
        {"ws_alarms false", [](json &d) { d["system_info"]["capabilities"]["ws_alarms"] = false; }, "10.1.2.3",
         "SN-0042", false},
    };
    for (const TCase &c : cases) {
        TParsed parsed(Edited("configuration.json", c.Edit));
        EXPECT_EQ(parsed.Reader.IPAddress(), c.IPAddress) << c.Name;
        EXPECT_EQ(parsed.Reader.SerialNumber(), c.SerialNumber) << c.Name;
        EXPECT_EQ(parsed.Reader.SupportsAlarmWS(), c.SupportsAlarmWS) << c.Name;
    }
    TParsed withoutFlag(Edited("configuration.json", [](json &d) { d["system_info"].erase("is_lithium"); }));
    EXPECT_FALSE(withoutFlag.Reader.IsLithium());
}

TEST(ConfigurationDocument, MissingOrMistypedMembersFailTheParse)
{
    struct TCase {
        const char *Name;
        TEdit Edit;
        std::string Error;
    };
    const TCase cases[] = {
        {"no system_info", [](json &d) { d.erase("system_info"); },
         "EJSONError: JSON member \"system_info\" is missing"},
        {"no scope items", [](json &d) { d.erase("scope_hierarchy_items"); },
         "EJSONError: JSON member \"scope_hierarchy_items\" is missing"},
        {"string_settings an object", [](json &d) { d["string_settings"] = json::object(); },
         "EJSONError: JSON member \"string_settings\" is not a list"},
        {"no timezone", [](json &d) { d["system_info"].erase("timezone"); },
         "EJSONError: JSON member \"timezone\" is missing"},
        {"name a number", [](json &d) { d["system_info"]["name"] = 5; },
         "EJSONError: JSON member \"name\" is not a string"},
        {"ip a number", [](json &d) { d["system_info"]["ip_address"] = 10; },
         "EJSONError: JSON member \"ip_address\" is not a string"},
        {"is_lithium null", [](json &d) { d["system_info"]["is_lithium"] = nullptr; },
         "EJSONError: JSON member \"is_lithium\" is not a boolean"},
        {"ws_alarms a text", [](json &d) { d["system_info"]["capabilities"]["ws_alarms"] = "true"; },
         "EJSONError: JSON member \"ws_alarms\" is not a boolean"},
        {"setting without voltage", [](json &d) { d["string_settings"][1].erase("block_voltage"); },
         "EJSONError: JSON member \"block_voltage\" is missing"},
        {"item without name", [](json &d) { d["scope_hierarchy_items"][3].erase("name"); },
         "EJSONError: JSON member \"name\" is missing"},
        {"item a list", [](json &d) { d["scope_hierarchy_items"][0] = json::array(); },
         "EJSONError: JSON value is not an object"},
        {"type id a text", [](json &d) { d["scope_hierarchy_items"][1]["measurement_type_ids"][1] = "5"; },
         "EJSONError: JSON element 1 is not a number"},
        {"sh_id null", [](json &d) { d["scope_hierarchy_items"][2]["sh_id"] = nullptr; },
         "EJSONError: JSON member \"sh_id\" is not a number"},
        {"type name without id",
         [](json &d) { d["measurement_types"] = json::array({{{"short_name", "V"}}}); },
         "EJSONError: JSON member \"id\" is missing"},
        {"measurement_types null", [](json &d) { d["measurement_types"] = nullptr; },
         "EJSONError: JSON member \"measurement_types\" is not a list"},
        {"block voltage beyond an integer", [](json &d) { d["string_settings"][0]["block_voltage"] = 3e9; },
         "EJSONError: JSON member \"block_voltage\" is out of range"},
    };
    for (const TCase &c : cases) {
        TJSONToConfiguration reader(Edited("configuration.json", c.Edit), Controller);
        EXPECT_EQ(ErrorOf([&] { reader.Parse(); }), c.Error) << c.Name;
    }
}

TEST(ConfigurationDocument, TextThatIsNotAnObject)
{
    TJSONToConfiguration notJson("<html></html>", Controller);
    EXPECT_EQ(ErrorOf([&] { notJson.Parse(); }), "EJSONError: The document is not JSON");
    EXPECT_EQ(ErrorOf([] { TJSONToConfiguration("[1, 2]", Controller); }), "EConvertError: Invalid class typecast");
}

TEST(ConfigurationDocument, EachKnownTypeOfAPointGivesOneInput)
{
    TParsed parsed(R3302Documents::Text("configuration.json"));
    TJSONToConfiguration &reader = parsed.Reader;
    // 3 + 2 + 2 + 2 + 2 + 2 (99 is unknown) + 2.
    EXPECT_EQ(reader.DeviceInputs().Count(), 15);

    const std::vector<TDeviceInput *> b7 = InputsAt(reader, 47);
    ASSERT_EQ(b7.size(), 2u);
    EXPECT_EQ(b7[0]->ItemClass(), &TDeviceInputMonoblockVoltage::StaticClass());
    EXPECT_EQ(b7[1]->ItemClass(), &TDeviceInputImpedance::StaticClass());
    const struct {
        int MeasurementType;
        const char *DeviceType;
    } expected[] = {{1, "1"}, {5, "5"}};
    for (std::size_t i = 0; i < b7.size(); ++i) {
        const TDeviceInput &input = *b7[i];
        EXPECT_EQ(input.GetR3300ID(), Controller);
        EXPECT_EQ(input.GetMBStringNum(), 2);
        EXPECT_EQ(input.GetMBNum(), 7);
        EXPECT_EQ(input.GetDeviceLevel(), 3);
        EXPECT_EQ(input.GetConnectionString(), "Index=2,MBIndex=7,Mon=0,Port=0,Pos=0,Chan=0");
        EXPECT_EQ(input.GetMeasurementTypeId(), expected[i].MeasurementType);
        EXPECT_EQ(input.GetDeviceType(), expected[i].DeviceType);
        EXPECT_EQ(input.GetDeviceDisplayGroup(), DeviceTypeToDisplayGroup(std::stoi(expected[i].DeviceType)));
        EXPECT_EQ(input.GetDeviceName(), "B7");
        EXPECT_EQ(input.GetDeviceDescription(), DescribeR3302MeasurementType(expected[i].MeasurementType));
        EXPECT_EQ(Limits(input), NoLimits);
    }
    const auto &impedance = static_cast<const TDeviceInputImpedance &>(*b7[1]);
    EXPECT_EQ(impedance.GetBaseline(), -1000000.0f);
    EXPECT_EQ(impedance.GetLimitPercent(), -1000000);
    EXPECT_EQ(impedance.GetLimit(), -1000000.0f);

    // The string-level kinds with settings of their own.
    const std::vector<TDeviceInput *> stringB = InputsAt(reader, 40);
    ASSERT_EQ(stringB.size(), 2u);
    EXPECT_EQ(stringB[0]->GetDeviceLevel(), 2);
    EXPECT_EQ(stringB[0]->GetDeviceType(), "3");
    EXPECT_EQ(static_cast<TDeviceInputStringVoltage &>(*stringB[0]).GetMBVariationLimit(), -1000000.0f);
    EXPECT_EQ(static_cast<TDeviceInputCurrent &>(*stringB[1]).GetDischargeThreshold(), -1000000.0);

    const std::vector<TDeviceInput *> stringC = InputsAt(reader, 60);
    ASSERT_EQ(stringC.size(), 2u);
    ASSERT_EQ(stringC[1]->ItemClass(), &TDeviceInputLithiumMCCB::StaticClass());
    std::vector<float> breaker = NoLimits;
    breaker[1] = breaker[2] = breaker[4] = breaker[6] = 0.5f; // the four low limits
    EXPECT_EQ(Limits(*stringC[1]), breaker);
}

TEST(ConfigurationDocument, MeasurementTypeNamesReplaceTheBuiltInOnes)
{
    TParsed parsed(Edited("configuration.json", [](json &d) {
        d["measurement_types"] = json::array({{{"id", 1}, {"short_name", "Cell V"}},
                                              {{"id", 5}, {"short_name", "Z"}},
                                              {{"id", 5}, {"short_name", "Ohmic"}}});
    }));
    for (const TDeviceInput *input : parsed.Reader.DeviceInputs().Records()) {
        const int type = input->GetMeasurementTypeId();
        const std::string expected = type == 1 ? "Cell V" : type == 5 ? "Ohmic" : DescribeR3302MeasurementType(type);
        EXPECT_EQ(input->GetDeviceDescription(), expected) << type;
    }
}

TEST(ConfigurationDocument, StringsSpanTheirMonoblocksAndTakeTheirSettings)
{
    TParsed parsed(R3302Documents::Text("configuration.json"));
    TJSONToConfiguration &reader = parsed.Reader;

    struct TExpected {
        int Number;
        int MBFirst;
        int MBLast;
        int CellType;
    };
    // String 1 has monoblocks 3, 1, 2 in document order; string 3 only
    // string-level inputs and no setting. 12.5 and 13.5 round to even.
    const TExpected strings[] = {{1, 1, 3, 12}, {2, 7, 7, 14}, {3, -1, -1, 0}};
    ASSERT_EQ(reader.Strings().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TR3300MBString &string = *reader.Strings().GetItem(i);
        EXPECT_EQ(string.GetR3300MBStringID(), strings[i].Number);
        EXPECT_EQ(string.GetNumber(), strings[i].Number);
        EXPECT_EQ(string.GetMBFirst(), strings[i].MBFirst);
        EXPECT_EQ(string.GetMBLast(), strings[i].MBLast);
        EXPECT_EQ(string.GetCellType(), strings[i].CellType);
    }

    struct TDetail {
        int Number;
        const char *Name;
        int MonoblockCount;
    };
    const TDetail details[] = {{1, "String A", 3}, {2, "String B", 1}, {3, "String C", 0}};
    ASSERT_EQ(reader.StringDetails().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TStringDetail &detail = *reader.StringDetails().GetItem(i);
        EXPECT_EQ(detail.GetMonitorId(), Controller);
        EXPECT_EQ(detail.GetStringNumber(), details[i].Number);
        EXPECT_EQ(detail.GetStringName(), details[i].Name);
        EXPECT_EQ(detail.GetMonoblockCount(), details[i].MonoblockCount);
    }

    ASSERT_EQ(reader.BatteryInfoes().Count(), 2);
    const TR3302BatteryInfo &setting = *reader.BatteryInfoes().GetItem(1);
    EXPECT_EQ(setting.GetR3302BatteryInfoID(), 40);
    EXPECT_EQ(setting.GetSHID(), 40);
    EXPECT_EQ(setting.GetBlockType(), "NiCd");
    EXPECT_EQ(setting.GetBlockVoltage(), 13.5f);
}

TEST(ConfigurationDocument, LithiumSystemGetsOneSetOfSystemInputs)
{
    // Two module-voltage inputs, at monoblocks 1 and 2 of string 1.
    TParsed parsed(R3302Documents::Text("configuration-lithium.json"));
    TJSONToConfiguration &reader = parsed.Reader;
    const int own = 3 + 2 + 2;
    ASSERT_EQ(reader.DeviceInputs().Count(), own + 8);
    const TDeviceInput &module = *InputsAt(reader, 11)[0];
    for (int k = 0; k < 8; ++k) {
        const TDeviceInput &input = *reader.DeviceInputs().GetItem(own + k);
        SCOPED_TRACE(k);
        EXPECT_EQ(input.GetMeasurementTypeId(), 69 + k);
        EXPECT_EQ(input.GetDeviceType(), std::to_string(80 + k));
        EXPECT_EQ(input.GetDeviceLevel(), 1);
        EXPECT_EQ(input.GetR3300ID(), Controller);
        EXPECT_EQ(input.GetMBStringNum(), 0);
        EXPECT_EQ(input.GetMBNum(), 0);
        EXPECT_EQ(input.GetScopeHierarchyId(), 8);
        EXPECT_EQ(input.GetConnectionString(), "Index=0,MBIndex=0,Mon=0,Port=0,Pos=0,Chan=0");
        EXPECT_EQ(input.GetDeviceDisplayGroup(), module.GetDeviceDisplayGroup());
        EXPECT_EQ(input.GetDeviceName(), "Module 1");
        // The document's names reach these inputs too.
        EXPECT_EQ(input.GetDeviceDescription(), k == 0 ? "System V" : DescribeR3302MeasurementType(69 + k));
        EXPECT_EQ(Limits(input), NoLimits);
    }
    EXPECT_EQ(module.GetDeviceDescription(), "Module V");

    // A second parse appends the document's own inputs again, and no more
    // system inputs.
    reader.Parse();
    EXPECT_EQ(reader.DeviceInputs().Count(), 2 * own + 8);
}

TEST(ConfigurationDocument, ModuleAtTheSystemPositionGetsTheSystemInputs)
{
    TParsed parsed(Edited("configuration-lithium.json", [](json &d) {
        d["scope_hierarchy_items"] = json::array(
            {{{"measurement_type_ids", {140}}, {"sh_id", 5}, {"monoblock", 0}, {"string", 0}, {"name", "M"}}});
    }));
    std::vector<int> types;
    for (const TDeviceInput *input : parsed.Reader.DeviceInputs().Records())
        types.push_back(input->GetMeasurementTypeId());
    EXPECT_EQ(types, (std::vector<int>{140, 69, 70, 71, 72, 73, 74, 75, 76}));

    TParsed notLithium(Edited("configuration-lithium.json", [](json &d) { d["system_info"]["is_lithium"] = false; }));
    EXPECT_EQ(notLithium.Reader.DeviceInputs().Count(), 7);
}

TEST(ConfigurationDocument, DeviceInputsAreBounded)
{
    // Four inputs of known types and one of an unknown type, which costs
    // nothing.
    const std::string document = Edited("configuration.json", [](json &d) {
        d["scope_hierarchy_items"] = json::array({{{"measurement_type_ids", {1, 5, 99, 1, 5}},
                                                    {"sh_id", 1},
                                                    {"monoblock", 1},
                                                    {"string", 1},
                                                    {"name", "B"}}});
    });
    TJSONToConfiguration atLimit(document, Controller, 4);
    EXPECT_EQ(ErrorOf([&] { atLimit.Parse(); }), "no error");
    EXPECT_EQ(atLimit.DeviceInputs().Count(), 4);
    TJSONToConfiguration beyond(document, Controller, 3);
    EXPECT_EQ(ErrorOf([&] { beyond.Parse(); }), "EJSONError: The configuration holds more than 3 device inputs");
    // A second parse counts what the first one made.
    EXPECT_EQ(ErrorOf([&] { atLimit.Parse(); }), "EJSONError: The configuration holds more than 4 device inputs");
}
