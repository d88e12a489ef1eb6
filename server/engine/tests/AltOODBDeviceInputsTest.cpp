/*
 * Compares what the direct-SQL read of device inputs returns with what the item layer holds.
 * StoreInput writes records through the item access, ReadAll fetches the lot with
 * GetAllDeviceInputs and indexes them by primary key, and the tests match the two sides key by
 * key. A controller has to be stored before its inputs, because the read leaves out an input whose
 * R3300 ID belongs to no controller. The class of a returned record follows from its device type,
 * so the table of types and classes serves both to store records and to check them.
 */
#include "server/engine/tests/DirectPathDatabase.h"

#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace server;

namespace {

class DirectPathDeviceInputs : public DirectPathDatabase {
protected:
    // Every input of the direct-SQL read, by key.
    std::map<int, std::unique_ptr<TItem>> ReadAll()
    {
        TDeviceInputs inputs;
        TAltOODB altOODB(FServices);
        altOODB.GetAllDeviceInputs(inputs);
        std::map<int, std::unique_ptr<TItem>> byKey;
        // Extract hands ownership to the unique_ptr, so the records outlive the local list. Taking
        // the last item each time ends the loop at an empty list: with three inputs the indexes
        // are 2, 1, 0.
        while (!inputs.IsEmpty()) {
            std::unique_ptr<TItem> input = inputs.Extract(inputs.GetItem(inputs.Count() - 1));
            const int key = input->GetPrimaryKey();
            EXPECT_EQ(input->State(), isPersistent) << key;
            // A map drops a second record with the same key without a word; checking the insertion
            // turns a row that was read twice into a failure.
            EXPECT_TRUE(byKey.emplace(key, std::move(input)).second) << "twice: " << key;
        }
        return byKey;
    }

    // An input of the class with a value of its own in every field.
    int StoreInput(const std::string &className, int r3300Id, const std::string &deviceType, int seed)
    {
        std::unique_ptr<TItem> input = ItemClassByName(className)->Create();
        // Filling comes before the two setters, which then overwrite the sample values of the
        // controller and the type. In the other order the input would lose both.
        FillWithSampleValues(*input, seed);
        // The cast is unchecked: className must name TDeviceInput or a class derived from it.
        auto &typed = static_cast<TDeviceInput &>(*input);
        typed.SetR3300ID(r3300Id);
        typed.SetDeviceType(deviceType);
        input->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*input);
        return input->GetPrimaryKey();
    }
};

// The class of each device type, as a new database holds it.
const struct {
    // Stored as text in the record, so type 5 is written as "5". Several types, among them 9, 23
    // and 42, share the plain TDeviceInput, so a class does not tell the type.
    int Type;
    const char *ClassName;
} DeviceTypeClasses[] = {
    {1, "TDeviceInputMonoblockVoltage"},
    {2, "TDeviceInputAmbientTemperature"},
    {3, "TDeviceInputStringVoltage"},
    {4, "TDeviceInputCurrent"},
    {5, "TDeviceInputImpedance"},
    {6, "TDeviceInputMBAmbientT"},
    {7, "TDeviceInputMBPostTemp"},
    {8, "TDeviceInputMBVoltageRipple"},
    {9, "TDeviceInput"},
    {10, "TDeviceInputHumidity"},
    {11, "TDeviceInputCurrentRipple"},
    {12, "TDeviceInputOhmicBaseline"},
    {13, "TDeviceInputOhmicRise"},
    {20, "TDeviceInputMonoblockVoltageVariation"},
    {21, "TDeviceInputOhmicVariation"},
    {22, "TDeviceInputMBPostTempVariation"},
    {23, "TDeviceInput"},
    {24, "TDeviceInputMedianAmbientTemp"},
    {25, "TDeviceInputMedianBlockTemp"},
    {26, "TDeviceInputAmbientToBlockTemp"},
    {27, "TDeviceInput"},
    {50, "TDeviceInputSensorFETTemperature"},
    {51, "TDeviceInputDischargePeriod"},
    {52, "TDeviceInputChargePeriod"},
    {60, "TDeviceInputLithiumCellBalancing"},
    {61, "TDeviceInputLithiumSumVoltage"},
    {62, "TDeviceInputLithiumRackMode"},
    {63, "TDeviceInputLithiumStateOfCharge"},
    {64, "TDeviceInputLithiumStateOfHealth"},
    {65, "TDeviceInputLithiumDiodeTemperature"},
    {66, "TDeviceInputLithiumMCCB"},
    {67, "TDeviceInputLithiumFuse"},
    {68, "TDeviceInputLithiumModuleVoltage"},
    {69, "TDeviceInputLithiumStringVoltageSenseDiff"},
    {70, "TDeviceInputLithiumModuleVoltageSenseDiff"},
    {71, "TDeviceInputLithiumModuleVoltageVariation"},
    {72, "TDeviceInputLithiumModuleTempVariation"},
    {73, "TDeviceInputLithiumModuleSumVoltage"},
    {42, "TDeviceInput"},
    {-1, "TDeviceInput"}, // an R3302 input without an R3300 type
};

} // namespace

TEST_P(DirectPathDeviceInputs, EachDeviceTypeComesBackAsItsClassWithItsOwnColumns)
{
    const int controller = StoreController();
    std::map<int, std::string> expectedClass;
    for (const auto &entry : DeviceTypeClasses) {
        ASSERT_EQ(TAltOODB::DeviceTypeToItemClass(entry.Type)->ClassName(), entry.ClassName) << entry.Type;
        // The seed differs for each entry, from 99 for type -1 to 173 for type 73, so values taken
        // from another record's row show up as differences.
        const int key = StoreInput(entry.ClassName, controller, std::to_string(entry.Type), entry.Type + 100);
        expectedClass[key] = entry.ClassName;
    }

    const auto inputs = ReadAll();
    // Equal sizes rule out extra records; a missing key would make at() below throw.
    ASSERT_EQ(inputs.size(), expectedClass.size());
    for (const auto &[key, className] : expectedClass) {
        SCOPED_TRACE(className);
        const TItem &input = *inputs.at(key);
        EXPECT_EQ(input.ClassName(), className);
        ExpectSameFields(*Loaded(input.ItemClass(), key), input);
    }
}

// Five inputs are stored and two may come back. The other three fail for different reasons: a
// deleted controller, an unknown controller and a type that is not wholly a number.
TEST_P(DirectPathDeviceInputs, OnlyInputsOfControllersNotDeletedAndWithANumberAsType)
{
    const int kept = StoreController();
    const int deleted = StoreController(true);
    StoreController(); // without inputs
    const int first = StoreInput("TDeviceInputCurrent", kept, "4", 1);
    const int second = StoreInput("TDeviceInput", kept, "-1", 2);
    StoreInput("TDeviceInputCurrent", deleted, "4", 3);
    StoreInput("TDeviceInputCurrent", 9999, "4", 4); // of no controller
    // The type starts with a valid digit, so a conversion that stops at the first bad character
    // would read 4 and let the input through. A leading minus, as in "-1" above, is accepted.
    const int notANumber = StoreInput("TDeviceInput", kept, "4a", 5);

    // Capturing starts after the records are stored, so the single expected line comes from the
    // read. It also shows that inputs left out because of their controller are not logged.
    TLogCapture log;
    const auto inputs = ReadAll();
    EXPECT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(inputs.contains(first));
    EXPECT_TRUE(inputs.contains(second));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].Message, "GetAllDeviceInputs: device input " + std::to_string(notANumber) +
                                          " left out: its device type '4a' is no number");
    EXPECT_EQ(log.Lines()[0].Level, kltError);
}

// A record whose class has no row in its kind's table (saved as a plain
// input with a kind's type) still loads, its kind's fields 0.
TEST_P(DirectPathDeviceInputs, AKindWithoutItsOwnRowReadsZeros)
{
    const int controller = StoreController();
    // The class name decides what is stored, the type what is read: "5" stands for
    // TDeviceInputImpedance in the table above.
    const int key = StoreInput("TDeviceInput", controller, "5", 7);
    const auto inputs = ReadAll();
    // A read that insisted on a row in the kind's table would lose this record altogether.
    ASSERT_TRUE(inputs.contains(key));
    const TItem &input = *inputs.at(key);
    EXPECT_EQ(input.ClassName(), "TDeviceInputImpedance");
    EXPECT_EQ(input.GetFieldByName("Baseline").AsDouble(), 0.0);
    EXPECT_EQ(input.GetFieldByName("LimitPercent").AsInteger(), 0);
    // Only the base class's fields are compared, since the kind's own fields have no stored
    // counterpart.
    const std::unique_ptr<TItem> stored = Loaded(&TDeviceInput::StaticClass(), key);
    for (const TItemField &field : TDeviceInput::StaticClass().Fields())
        EXPECT_TRUE(field.Get(input) == field.Get(*stored)) << field.Name;
}

VELTO_ON_BOTH_ROADS(DirectPathDeviceInputs);
