/*
 * Pins down how TJSONUtils reads members and elements of a parsed JSON document. The lenient
 * readers return false or the caller's default when a value is missing, null or of the wrong kind,
 * whereas the strict ones raise an EJSONError naming the member or element. Parse() stands before
 * both: it gives an empty result for text it refuses, including text nested deeper than MaxDepth.
 * The reader tests share one constant sample, so a value changed there affects several of them.
 */
#include "server/controllers/r3302/uJSONUtils.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace server;

using json = nlohmann::json;

namespace {

// The numbers sit on the edges of int: 2147483647 is the largest that fits, 2147483648 and
// -2147483649 are one step outside. The halves 2.5, 3.5 and -2.5 tell rounding to even from
// rounding away from zero.
const json Sample = json::parse(R"({
    "text": "abc", "empty": "", "null": null, "number": 12, "numberText": "12",
    "half": 2.5, "halfUp": 3.5, "negativeHalf": -2.5, "fraction": 7.6,
    "big": 2147483647, "tooBig": 2147483648, "tooSmall": -2147483649, "huge": 1e300,
    "yes": true, "list": ["a", null, 3], "object": {}
})");

} // namespace

TEST(JSONFieldReaders, CheckFieldIsFalseForMissingAndNull)
{
    struct TCase {
        const char *Name;
        bool Expected;
    };
    // An empty string and an empty object count as present; null is treated like an absent member.
    for (const TCase &c : {TCase{"text", true}, TCase{"empty", true}, TCase{"number", true}, TCase{"yes", true},
                           TCase{"object", true}, TCase{"null", false}, TCase{"absent", false}}) {
        EXPECT_EQ(TJSONUtils::CheckJSONFieldByName(&Sample, c.Name), c.Expected) << c.Name;
    }
    EXPECT_FALSE(TJSONUtils::CheckJSONFieldByName(nullptr, "text"));
    // Members are read from objects only.
    EXPECT_FALSE(TJSONUtils::CheckJSONFieldByName(&Sample["list"], "0"));
    // A string value has no members, so asking it for one gives false instead of an error.
    EXPECT_FALSE(TJSONUtils::CheckJSONFieldByName(&Sample["text"], "text"));
}

TEST(JSONFieldReaders, CheckFieldByIndexStopsAtTheEndAndAtNull)
{
    // On a const json, operator[] inserts nothing and needs the key to exist. The reference points
    // into Sample, so its address can be handed to the readers.
    const json &list = Sample["list"];
    struct TCase {
        int Index;
        bool Expected;
    };
    // Index 1 holds null, 3 is one past the end and -1 lies before the start; all three give
    // false.
    for (const TCase &c : {TCase{0, true}, TCase{1, false}, TCase{2, true}, TCase{3, false}, TCase{-1, false}})
        EXPECT_EQ(TJSONUtils::CheckJSONFieldByIndex(&list, c.Index), c.Expected) << c.Index;
    EXPECT_FALSE(TJSONUtils::CheckJSONFieldByIndex(nullptr, 0));
    // An object is not read by position, even though it has members.
    EXPECT_FALSE(TJSONUtils::CheckJSONFieldByIndex(&Sample, 0));
}

TEST(JSONFieldReaders, StringReadersGiveTheDefaultForAnythingButAString)
{
    struct TCase {
        const char *Name;
        const char *Expected;
    };
    // Numbers and booleans are not turned into text. An empty string is still a string, so it is
    // returned as it is and the default is not used.
    for (const TCase &c : {TCase{"text", "abc"}, TCase{"empty", ""}, TCase{"null", "dflt"}, TCase{"absent", "dflt"},
                           TCase{"number", "dflt"}, TCase{"yes", "dflt"}, TCase{"object", "dflt"}}) {
        EXPECT_EQ(TJSONUtils::ReadJSONStringByName(&Sample, c.Name, "dflt"), c.Expected) << c.Name;
    }
    EXPECT_EQ(TJSONUtils::ReadJSONStringByName(nullptr, "text", "dflt"), "dflt");

    const json &list = Sample["list"];
    EXPECT_EQ(TJSONUtils::ReadJSONStringByIndex(&list, 0, "null"), "a");
    EXPECT_EQ(TJSONUtils::ReadJSONStringByIndex(&list, 1, "null"), "null");
    // Element 2 is the number 3, so the default is returned, the text "null", which is not a JSON
    // null.
    EXPECT_EQ(TJSONUtils::ReadJSONStringByIndex(&list, 2, "null"), "null");
    EXPECT_EQ(TJSONUtils::ReadJSONStringByIndex(&list, 3, "null"), "null");
    EXPECT_EQ(TJSONUtils::ReadJSONStringByIndex(nullptr, 0, "null"), "null");
}

TEST(JSONFieldReaders, NumberReaderRoundsHalvesToEvenAndRefusesWhatDoesNotFit)
{
    struct TCase {
        const char *Name;
        int Expected;
    };
    // 2.5 gives 2 and 3.5 gives 4, the even neighbour each time, while 7.6 simply goes to 8.
    // Values outside int are not clamped but give the default, and so does "12" in quotes.
    for (const TCase &c : {TCase{"number", 12}, TCase{"numberText", -1}, TCase{"half", 2}, TCase{"halfUp", 4},
                           TCase{"negativeHalf", -2}, TCase{"fraction", 8}, TCase{"big", 2147483647},
                           TCase{"tooBig", -1}, TCase{"tooSmall", -1}, TCase{"huge", -1}, TCase{"null", -1},
                           TCase{"absent", -1}, TCase{"yes", -1}}) {
        EXPECT_EQ(TJSONUtils::ReadJSONNumber(&Sample, c.Name, -1), c.Expected) << c.Name;
    }
    EXPECT_EQ(TJSONUtils::ReadJSONNumber(nullptr, "number", -1), -1);
}

TEST(JSONFieldReaders, StrictReadersNameWhatIsWrong)
{
    struct TCase {
        const char *Name;
        std::string Error;
    };
    // A missing member and a null one are told apart here, unlike in the lenient readers. 2.5 is
    // accepted, since a fraction is rounded and not refused.
    for (const TCase &c : {TCase{"absent", "EJSONError: JSON member \"absent\" is missing"},
                           TCase{"null", "EJSONError: JSON member \"null\" is not a number"},
                           TCase{"numberText", "EJSONError: JSON member \"numberText\" is not a number"},
                           TCase{"tooBig", "EJSONError: JSON member \"tooBig\" is out of range"},
                           TCase{"number", "no error"}, TCase{"half", "no error"}}) {
        EXPECT_EQ(ErrorOf([&] { TJSONUtils::IntegerMember(Sample, c.Name); }), c.Error) << c.Name;
    }
    EXPECT_EQ(TJSONUtils::IntegerMember(Sample, "fraction"), 8);
    // 1e300 is a valid double but exceeds single precision, so the limit checked is that of the
    // target type.
    EXPECT_EQ(ErrorOf([] { TJSONUtils::SingleMember(Sample, "huge"); }),
              "EJSONError: JSON member \"huge\" is out of range");
    EXPECT_EQ(ErrorOf([] { TJSONUtils::StringMember(Sample, "number"); }),
              "EJSONError: JSON member \"number\" is not a string");
    EXPECT_EQ(ErrorOf([] { TJSONUtils::BooleanMember(Sample, "text"); }),
              "EJSONError: JSON member \"text\" is not a boolean");
    EXPECT_EQ(ErrorOf([] { TJSONUtils::ListMember(Sample, "object"); }),
              "EJSONError: JSON member \"object\" is not a list");
    EXPECT_EQ(ErrorOf([] { TJSONUtils::ObjectMember(Sample, "list"); }),
              "EJSONError: JSON member \"list\" is not an object");
    // The container is checked before the name: a list is reported as not being an object, not as
    // lacking "a".
    EXPECT_EQ(ErrorOf([] { TJSONUtils::Member(Sample["list"], "a"); }), "EJSONError: JSON value is not an object");
    EXPECT_EQ(ErrorOf([] { TJSONUtils::Element(Sample["list"], 3); }), "EJSONError: JSON element 3 is missing");
    // AsObject reports a wrong kind and a null pointer with the same EConvertError, so a handler
    // for EJSONError alone would miss it.
    EXPECT_EQ(ErrorOf([] { TJSONUtils::AsObject(&Sample["list"]); }), "EConvertError: Invalid class typecast");
    EXPECT_EQ(ErrorOf([] { TJSONUtils::AsObject(nullptr); }), "EConvertError: Invalid class typecast");
}

TEST(JSONFieldReaders, ParseRefusesWhatIsNotJSONOrNestsTooDeep)
{
    EXPECT_TRUE(TJSONUtils::Parse(R"({"a": [1, {"b": null}]})").has_value());
    EXPECT_FALSE(TJSONUtils::Parse("").has_value());
    EXPECT_FALSE(TJSONUtils::Parse("<html>").has_value());
    // The whole text must be one JSON value; a valid object followed by other text is refused.
    EXPECT_FALSE(TJSONUtils::Parse(R"({"a": 1} trailing)").has_value());

    // Builds lists inside one another, so nested(3) is "[[[]]]", three levels deep.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(TJSONUtils::Parse(nested(TJSONUtils::MaxDepth)).has_value());
    // The outer list adds one level to MaxDepth - 1 and so just reaches the limit, and parsing
    // must carry on with the 1 after the deep part has closed.
    EXPECT_TRUE(TJSONUtils::Parse("[" + nested(TJSONUtils::MaxDepth - 1) + ", 1]").has_value());
    EXPECT_FALSE(TJSONUtils::Parse(nested(TJSONUtils::MaxDepth + 1)).has_value());
}
