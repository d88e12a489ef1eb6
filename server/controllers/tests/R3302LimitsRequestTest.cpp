/*
 * Checks how a limits document from the controller is written into a list of device inputs, and
 * how the document's version is read. The fixture fills FInputs from the configuration document,
 * and Apply() runs one limits request that changes those inputs in place and adds the keys of
 * changed ones to FUpdated. Both lists live as long as the test, so a second Apply() starts from
 * what the first one wrote. Tests compare the sixteen band fields, thresholds, baselines and
 * versions before and after, and a malformed document must leave all of them as they were.
 */
#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "server/controllers/r3302/uJSONToConfiguration.h"
#include "server/controllers/r3302/uR3302RequestLimits.h"
#include "server/controllers/r3302/uR3302RequestLimitsVersion.h"

#include "server/controllers/tests/R3302RequestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using json = nlohmann::json;
using R3302Documents::Edited;

namespace {

// Marks a field without a value. A float holds this number exactly, so comparing with == is
// reliable.
constexpr float NoValue = -1000000.0f;

// The sixteen limit and warning fields by state: idle, float, charge,
// discharge, each low, high, warning low, warning high.
std::vector<float> Bands(const TDeviceInput &input)
{
    // Band() computes positions from this order, so a field moved here must move there too.
    return {input.GetIdleLimitLow(),  input.GetIdleLimitHigh(),  input.GetWarnIdleLow(),  input.GetWarnIdleHigh(),
            input.GetFloatLimitLow(), input.GetFloatLimitHigh(), input.GetWarnFloatLow(), input.GetWarnFloatHigh(),
            input.GetChgLimitLow(),   input.GetChgLimitHigh(),   input.GetWarnChgLow(),   input.GetWarnChgHigh(),
            input.GetDchgLimitLow(),  input.GetDchgLimitHigh(),  input.GetWarnDchgLow(),  input.GetWarnDchgHigh()};
}

// The bands with those of the state (5: all four) set.
std::vector<float> Band(int state, float low, float high, float warnLow, float warnHigh)
{
    std::vector<float> bands(16, NoValue);
    for (int s = 1; s <= 4; ++s) {
        if (state == s || state == 5) {
            // Each state owns four consecutive places. State 4 starts at (4 - 1) * 4 = 12, so
            // Band(4, 40, 60, 42, 58) fills places 12 to 15 and leaves the first twelve at
            // NoValue.
            const auto at = static_cast<std::size_t>((s - 1) * 4);
            bands[at] = low;
            bands[at + 1] = high;
            bands[at + 2] = warnLow;
            bands[at + 3] = warnHigh;
        }
    }
    return bands;
}

const std::vector<float> Unset(16, NoValue);

} // namespace

// The controller's inputs as the configuration fixture makes them, stored
// with keys 1, 2, ... in list order, and an input of another controller.
class R3302LimitsRequest : public R3302RequestTest {
protected:
    R3302LimitsRequest()
    {
        TJSONToConfiguration reader(R3302Documents::Text("configuration.json"), Controller);
        reader.Parse();
        FInputs.Assign(reader.DeviceInputs());
        TDeviceInput &other = *FInputs.Add(&TDeviceInputStringVoltage::StaticClass());
        // An input of a controller that the document does not concern: its version must stay 0
        // when the others get theirs.
        other.SetR3300ID(Controller + 1);
        other.SetScopeHierarchyId(99);
        other.SetDeviceType("3");
        other.EndUpdate();
        // Numbering runs after the foreign input was added, so that one has a key as well.
        int key = 0;
        for (TDeviceInput *input : FInputs.Records()) {
            TItemUpdate bracket(*input);
            input->SetDeviceInputID(++key);
        }
        Answer(R3302SimPath::Limits, R3302Documents::Text("limits.json"));
    }

    // The input at the scope id of the R3302 type.
    TDeviceInput &Input(int scopeHierarchyId, int measurementTypeId) const
    {
        // Returns the first match. The type is the controller's own measurement type, not the
        // device type stored on the input, and a wrong pair throws so that a mistyped test fails
        // at once.
        for (TDeviceInput *input : FInputs.Records())
            if (input->GetScopeHierarchyId() == scopeHierarchyId && input->GetMeasurementTypeId() == measurementTypeId)
                return *input;
        throw std::logic_error("no such input");
    }

    int Key(int scopeHierarchyId, int measurementTypeId) const
    {
        // Lets the expected lists name a scope and a type, so they do not depend on the key
        // numbers.
        return Input(scopeHierarchyId, measurementTypeId).GetDeviceInputID();
    }

    std::string Apply(int stringNumber)
    {
        // A string number of -2 applies the entries of all strings, while 2 applies only those of
        // the second. The result is "no error" or the exception's text.
        TR3302RequestLimits request(*FConnection, FInputs, FUpdated, stringNumber);
        return Run(request);
    }

    // Everything the request may change, input by input.
    std::vector<std::vector<double>> State() const
    {
        std::vector<std::vector<double>> state;
        for (const TDeviceInput *input : FInputs.Records()) {
            const std::vector<float> bands = Bands(*input);
            // Widening a float to double is exact, so equal snapshots mean unchanged fields.
            std::vector<double> values(bands.begin(), bands.end());
            values.push_back(input->GetVersion());
            // The extra values depend on the input's class: a current adds two thresholds, a
            // string voltage its float voltage and an ohmic baseline its baseline. Other inputs
            // contribute only their bands and version.
            if (const auto *current = dynamic_cast<const TDeviceInputCurrent *>(input)) {
                values.push_back(current->GetChargeThreshold());
                values.push_back(current->GetDischargeThreshold());
            } else if (const auto *voltage = dynamic_cast<const TDeviceInputStringVoltage *>(input)) {
                values.push_back(voltage->GetFloatVoltage());
            } else if (const auto *baseline = dynamic_cast<const TDeviceInputOhmicBaseline *>(input)) {
                values.push_back(baseline->GetBaseline());
            }
            state.push_back(values);
        }
        return state;
    }

    TDeviceInputs FInputs;
    // Keys of changed inputs in the order of the changes. A key appears twice when two entries
    // change the same input.
    TIntegerList FUpdated;
};

TEST_F(R3302LimitsRequest, EntriesReachTheirInputsAndReportWhatChanged)
{
    // The second entry's null low limit must overwrite values, not meet
    // values that were unset already.
    {
        TDeviceInput &a2 = Input(22, 1);
        // The inner block ends the update bracket before the request touches the input.
        TItemUpdate bracket(a2);
        a2.SetIdleLimitLow(1);
        a2.SetChgLimitLow(1);
    }
    ASSERT_EQ(Apply(-2), "no error");
    EXPECT_EQ(FSimulator.Requests("GET", R3302SimPath::Limits).size(), 1u);

    EXPECT_EQ(Bands(Input(21, 1)), Band(1, 10.5f, 14.4f, 11.0f, 14.0f));
    EXPECT_EQ(Bands(Input(22, 1)), Band(5, NoValue, 14.6f, 11.5f, 14.2f));
    // String B's voltage: R3302 type 7 is device type 3.
    EXPECT_EQ(Bands(Input(40, 7)), Band(4, 40, 60, 42, 58));
    // The ohmic entry sets the baseline's float band and its baseline.
    TDeviceInput &baseline = Input(22, 9);
    EXPECT_EQ(Bands(baseline), Band(2, NoValue, 5200, NoValue, 4800));
    EXPECT_EQ(static_cast<TDeviceInputOhmicBaseline &>(baseline).GetBaseline(), 5200);

    const auto &currentA = static_cast<TDeviceInputCurrent &>(Input(20, 4));
    EXPECT_EQ(currentA.GetChargeThreshold(), 1.5);
    EXPECT_EQ(currentA.GetDischargeThreshold(), -2.5);
    EXPECT_EQ(static_cast<TDeviceInputStringVoltage &>(Input(20, 7)).GetFloatVoltage(), static_cast<float>(54.5));
    const auto &currentB = static_cast<TDeviceInputCurrent &>(Input(40, 4));
    // NoValue here was written by the request: a threshold that no entry reached stays 0, as the
    // test for a single string shows.
    EXPECT_EQ(currentB.GetChargeThreshold(), NoValue);
    EXPECT_EQ(currentB.GetDischargeThreshold(), -3);
    // 27.2 has no exact float form, so the expected value is rounded to float in the same way as
    // the stored one.
    EXPECT_EQ(static_cast<TDeviceInputStringVoltage &>(Input(40, 7)).GetFloatVoltage(), static_cast<float>(27.2));

    // Limits in document order, then thresholds; string B's voltage twice.
    EXPECT_EQ(Values(FUpdated), (std::vector<int>{Key(21, 1), Key(22, 1), Key(40, 7), Key(22, 9), Key(20, 4),
                                                  Key(20, 7), Key(40, 4), Key(40, 7)}));
    // The version reaches every input of this controller, including those that no entry names.
    for (const TDeviceInput *input : FInputs.Records())
        EXPECT_EQ(input->GetVersion(), input->GetR3300ID() == Controller ? 7 : 0) << input->GetDeviceInputID();

    // The same document again changes nothing.
    FUpdated.Clear();
    ASSERT_EQ(Apply(-2), "no error");
    EXPECT_EQ(FUpdated.Count(), 0);
}

TEST_F(R3302LimitsRequest, OnlyTheStringAskedForButEveryVersion)
{
    ASSERT_EQ(Apply(2), "no error");
    // Scope 40 belongs to the second string. Its voltage is listed first for its limits and again
    // for its float voltage, with the current's threshold in between.
    EXPECT_EQ(Values(FUpdated), (std::vector<int>{Key(40, 7), Key(40, 4), Key(40, 7)}));
    EXPECT_EQ(Bands(Input(21, 1)), Unset);
    EXPECT_EQ(static_cast<TDeviceInputCurrent &>(Input(20, 4)).GetChargeThreshold(), 0);
    // This input belongs to the other string and keeps its unset bands, yet it receives the
    // version.
    EXPECT_EQ(Input(21, 1).GetVersion(), 7);
}

TEST_F(R3302LimitsRequest, EntriesWithoutAnInputOrWithAnotherStateWriteNothing)
{
    // Only the three lists are replaced; the rest of the document stays. The third entry does have
    // an input, but its state 6 is neither one of the four states nor 5 for all. Each entry
    // carries the value 1, so a write by mistake would show against NoValue.
    Answer(R3302SimPath::Limits, Edited("limits.json", [](json &d) {
               d["limits"] = json::array({
                   // Scope 21 has no string voltage; scope 98 does not exist.
                   {{"crit_high", 1}, {"crit_low", 1}, {"warn_high", 1}, {"warn_low", 1}, {"sh_id", 21},
                    {"measurement_type_id", 7}, {"string_state", 1}},
                   {{"crit_high", 1}, {"crit_low", 1}, {"warn_high", 1}, {"warn_low", 1}, {"sh_id", 98},
                    {"measurement_type_id", 1}, {"string_state", 1}},
                   {{"crit_high", 1}, {"crit_low", 1}, {"warn_high", 1}, {"warn_low", 1}, {"sh_id", 21},
                    {"measurement_type_id", 1}, {"string_state", 6}},
               });
               d["ohmic_limits"] = json::array();
               d["string_state_thresholds"] = json::array();
           }));
    // Compares bands only. State() also contains the version, which a valid document may change
    // even when no entry matches.
    const auto bands = [this] {
        std::vector<std::vector<float>> all;
        for (const TDeviceInput *input : FInputs.Records())
            all.push_back(Bands(*input));
        return all;
    };
    const auto before = bands();
    ASSERT_EQ(Apply(-2), "no error");
    EXPECT_EQ(FUpdated.Count(), 0);
    EXPECT_EQ(bands(), before);
}

TEST_F(R3302LimitsRequest, MalformedDocumentTouchesNothing)
{
    struct TCase {
        const char *Name;
        std::string Reply;
        std::string Error;
    };
    // The first two faults come late in the document: the third limit, and a threshold behind all
    // the limits. Nothing may change even then, so the whole document has to be read before the
    // first write.
    const TCase cases[] = {
        {"limit without warn_low", Edited("limits.json", [](json &d) { d["limits"][2].erase("warn_low"); }),
         "ECvR3302RequestError: JSON member \"warn_low\" is missing"},
        {"bad last threshold",
         Edited("limits.json", [](json &d) { d["string_state_thresholds"][1]["sh_id"] = "40"; }),
         "ECvR3302RequestError: JSON member \"sh_id\" is not a number"},
        {"not JSON", "limits: none", "ECvR3302RequestError: The document is not JSON"},
        {"a list", "[1]", "ECvR3302RequestError: Invalid class typecast"},
    };
    // One snapshot serves all cases, because no case may change anything.
    const auto before = State();
    for (const TCase &c : cases) {
        Answer(R3302SimPath::Limits, c.Reply);
        EXPECT_EQ(Apply(-2), c.Error) << c.Name;
        EXPECT_EQ(State(), before) << c.Name;
        EXPECT_EQ(FUpdated.Count(), 0) << c.Name;
    }
}

TEST_F(R3302LimitsRequest, VersionRequestReadsANumberOrNothing)
{
    struct TCase {
        const char *Name;
        std::string Reply;
        std::string Error;
        int Version;
    };
    // 12.5 is expected as 12, not 13. A null or absent version gives 0 without an error, and a
    // failed request also leaves 0, so only the error tells these apart.
    const TCase cases[] = {
        {"a number", R"({"version": 12})", "no error", 12},
        {"rounded", R"({"version": 12.5})", "no error", 12},
        {"null", R"({"version": null})", "no error", 0},
        {"absent", R"({})", "no error", 0},
        {"a text", R"({"version": "3"})", "ECvR3302RequestError: JSON member \"version\" is not a number", 0},
        {"not JSON", "three", "ECvR3302RequestError: Invalid class typecast", 0},
        {"a list", "[3]", "ECvR3302RequestError: Invalid class typecast", 0},
    };
    for (const TCase &c : cases) {
        Answer(R3302SimPath::LimitsVersion, c.Reply);
        // A new request for each case keeps a version read earlier, such as 12, from hiding a
        // missing result.
        TR3302RequestLimitsVersion request(*FConnection);
        EXPECT_EQ(Run(request), c.Error) << c.Name;
        EXPECT_EQ(request.LimitsVersion(), c.Version) << c.Name;
    }
    // The requests are counted over the whole loop: seven cases, one GET each, with no repeat
    // after a failure.
    EXPECT_EQ(FSimulator.Requests("GET", R3302SimPath::LimitsVersion).size(), std::size(cases));
}
