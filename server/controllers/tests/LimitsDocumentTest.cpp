/*
 * Feeds a sample limits document, whole or with one edit, to TJSONToLimits and checks the records
 * it yields. The reader takes the text and a controller number when constructed, but reads the
 * text in Parse(), which fills three lists: limits, thresholds and the optional hysteresis
 * thresholds. JSON null becomes a fixed number standing for no value, whereas a missing or
 * mistyped member makes the parse fail with an error naming it. Parsing adds to the lists without
 * emptying them.
 */
#include "server/controllers/r3302/uJSONToLimits.h"

#include "server/controllers/tests/R3302Documents.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace server;

using json = nlohmann::json;
using R3302Documents::Edited;
using R3302Documents::TEdit;

namespace {

constexpr int Controller = 17;
// What a null limit or threshold is stored as, so code using the records must test for it before
// calculating.
constexpr double NoValue = -1000000;

// A number as the document's single precision leaves it.
double Single(double value)
{
    // 14.4 has no exact binary form, and its nearest single differs from its nearest double. The
    // exact comparisons below would fail without this step; values such as 40 or 1.5 are the same
    // in both.
    return static_cast<float>(value);
}

} // namespace

TEST(LimitsDocument, EntriesReadInDocumentOrderWithNullAsNoValue)
{
    TJSONToLimits reader(R3302Documents::Text("limits.json"), Controller);
    reader.Parse();
    EXPECT_EQ(reader.LimitsVersion(), 7);

    struct TLimit {
        double CriticalHigh, CriticalLow, WarningHigh, WarningLow;
        int SHID, MeasurementTypeId, StringState, Version;
    };
    // "limits" keep the record's version; "ohmic_limits" take the document's.
    const TLimit limits[] = {
        {Single(14.4), Single(10.5), Single(14.0), Single(11.0), 21, 1, 1, 0},
        {Single(14.6), NoValue, Single(14.2), Single(11.5), 22, 1, 5, 0},
        {60, 40, 58, 42, 40, 7, 4, 0},
        {5200, NoValue, 4800, NoValue, 22, 9, 2, 7},
    };
    // Stops the test on a wrong count, before GetItem is asked for an entry that is not there. The
    // four are three from "limits" followed by one from "ohmic_limits".
    ASSERT_EQ(reader.Limits().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const TR3302Limit &limit = *reader.Limits().GetItem(i);
        const TLimit &expected = limits[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(limit.GetCriticalHigh(), expected.CriticalHigh);
        EXPECT_EQ(limit.GetCriticalLow(), expected.CriticalLow);
        EXPECT_EQ(limit.GetWarningHigh(), expected.WarningHigh);
        EXPECT_EQ(limit.GetWarningLow(), expected.WarningLow);
        EXPECT_EQ(limit.GetSHID(), expected.SHID);
        EXPECT_EQ(limit.GetMeasurementTypeId(), expected.MeasurementTypeId);
        EXPECT_EQ(limit.GetStringState(), expected.StringState);
        EXPECT_EQ(limit.GetVersion(), expected.Version);
    }

    ASSERT_EQ(reader.Thresholds().Count(), 2);
    const TR3302StringStateThreshold &second = *reader.Thresholds().GetItem(1);
    EXPECT_EQ(second.GetSHID(), 40);
    EXPECT_EQ(second.GetChargeCurrent(), NoValue);
    EXPECT_EQ(second.GetDischargeCurrent(), -3);
    EXPECT_EQ(second.GetFloatVoltage(), Single(27.2));
    // Thresholds take the document's version, 7, as the ohmic limits do.
    EXPECT_EQ(second.GetVersion(), 7);
    EXPECT_EQ(reader.Thresholds().GetItem(0)->GetChargeCurrent(), 1.5);

    ASSERT_EQ(reader.ThresholdV2s().Count(), 1);
    const TR3302StringStateThresholdV2 &v2 = *reader.ThresholdV2s().GetItem(0);
    EXPECT_EQ(v2.GetSHID(), 20);
    EXPECT_EQ(v2.GetChargeHysteresis(), 0.5);
    EXPECT_EQ(v2.GetChargeThreshold(), 1.5);
    EXPECT_EQ(v2.GetDischargeHysteresis(), 0.25);
    EXPECT_EQ(v2.GetDischargeThreshold(), -2.5);
    EXPECT_EQ(v2.GetFloatHysteresis(), Single(0.1));
    EXPECT_EQ(v2.GetFloatThreshold(), NoValue);

    // Each parse appends.
    reader.Parse();
    EXPECT_EQ(reader.Limits().Count(), 8);
    EXPECT_EQ(reader.Thresholds().Count(), 4);
}

TEST(LimitsDocument, HysteresisThresholdsAreOptional)
{
    // Leaving the list out is allowed, but a null in its place is an error, as the "v2 null" case
    // further down shows. The ordinary thresholds are still read.
    TJSONToLimits reader(Edited("limits.json", [](json &d) { d.erase("string_state_thresholds_v2"); }), Controller);
    EXPECT_EQ(ErrorOf([&] { reader.Parse(); }), "no error");
    EXPECT_EQ(reader.ThresholdV2s().Count(), 0);
    EXPECT_EQ(reader.Thresholds().Count(), 2);
}

TEST(LimitsDocument, MissingOrMistypedMembersFailTheParse)
{
    struct TCase {
        const char *Name;
        TEdit Edit;
        std::string Error;
    };
    // Each edit changes one member of the sample, so the expected error can have one cause only. A
    // number in quotes and a boolean are refused, not converted, and 1e39 is refused because a
    // single ends near 3.4e38. The version must be a real number, although null is accepted for
    // limits.
    const TCase cases[] = {
        {"limit without warn_low", [](json &d) { d["limits"][2].erase("warn_low"); },
         "EJSONError: JSON member \"warn_low\" is missing"},
        {"no version", [](json &d) { d.erase("version"); }, "EJSONError: JSON member \"version\" is missing"},
        {"version null", [](json &d) { d["version"] = nullptr; }, "EJSONError: JSON member \"version\" is not a number"},
        {"no ohmic limits", [](json &d) { d.erase("ohmic_limits"); },
         "EJSONError: JSON member \"ohmic_limits\" is missing"},
        {"no thresholds", [](json &d) { d.erase("string_state_thresholds"); },
         "EJSONError: JSON member \"string_state_thresholds\" is missing"},
        {"v2 null", [](json &d) { d["string_state_thresholds_v2"] = nullptr; },
         "EJSONError: JSON member \"string_state_thresholds_v2\" is not a list"},
        {"v2 without float_threshold", [](json &d) { d["string_state_thresholds_v2"][0].erase("float_threshold"); },
         "EJSONError: JSON member \"float_threshold\" is missing"},
        {"crit_high a text", [](json &d) { d["limits"][0]["crit_high"] = "14.4"; },
         "EJSONError: JSON member \"crit_high\" is not a number"},
        {"string_state a boolean", [](json &d) { d["ohmic_limits"][0]["string_state"] = true; },
         "EJSONError: JSON member \"string_state\" is not a number"},
        {"float beyond a single", [](json &d) { d["string_state_thresholds"][0]["float_voltage"] = 1e39; },
         "EJSONError: JSON member \"float_voltage\" is out of range"},
        {"entry a list", [](json &d) { d["limits"][0] = json::array(); }, "EJSONError: JSON value is not an object"},
    };
    for (const TCase &c : cases) {
        // A new reader per case keeps records left by a failed parse out of the next one.
        TJSONToLimits reader(Edited("limits.json", c.Edit), Controller);
        EXPECT_EQ(ErrorOf([&] { reader.Parse(); }), c.Error) << c.Name;
    }
    // Construction accepts any text; the error comes from Parse(), which is why ErrorOf wraps that
    // call alone.
    TJSONToLimits notJson("version=7", Controller);
    EXPECT_EQ(ErrorOf([&] { notJson.Parse(); }), "EJSONError: The document is not JSON");
}

TEST(LimitsDocument, FieldReadersTellNullFromANumber)
{
    const json entry = json::parse(R"({"null": null, "value": 2.5, "big": 3e38, "text": "1"})");
    struct TFloatCase {
        const char *Name;
        bool Present;
        float Value;
    };
    // For null the reader returns false and still writes -1000000, so the output is set in both
    // cases. 3e38 lies just inside single precision and must pass.
    for (const TFloatCase &c : {TFloatCase{"null", false, -1000000.0f}, TFloatCase{"value", true, 2.5f},
                                TFloatCase{"big", true, 3e38f}}) {
        float value = 0;
        EXPECT_EQ(TJSONToLimits::ReadFloat(entry, c.Name, value), c.Present) << c.Name;
        EXPECT_EQ(value, c.Value) << c.Name;
    }
    struct TIntegerCase {
        const char *Name;
        bool Present;
        int Value;
    };
    // 2.5 becomes 2, because a half is rounded to the even neighbour.
    for (const TIntegerCase &c : {TIntegerCase{"null", false, -1000000}, TIntegerCase{"value", true, 2}}) {
        int value = 0;
        EXPECT_EQ(TJSONToLimits::ReadInteger(entry, c.Name, value), c.Present) << c.Name;
        EXPECT_EQ(value, c.Value) << c.Name;
    }
    // Receives nothing that is checked: a missing or mistyped member raises an error instead of
    // returning false.
    float unused = 0;
    EXPECT_EQ(ErrorOf([&] { TJSONToLimits::ReadFloat(entry, "absent", unused); }),
              "EJSONError: JSON member \"absent\" is missing");
    EXPECT_EQ(ErrorOf([&] { TJSONToLimits::ReadFloat(entry, "text", unused); }),
              "EJSONError: JSON member \"text\" is not a number");
}
