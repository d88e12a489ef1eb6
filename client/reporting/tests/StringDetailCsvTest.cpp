#include "client/reporting/tests/StringDetailWorld.h"
#include "client/reporting/uDataPointWithLimitCSVWriter.h"

#include "model/inputs/uMeasurementTypes.h"

#include <fstream>
#include <sstream>

using namespace model;

// The CSV writers on the readings of the string-detail world, against
// golden files written by hand (tests/golden/StringDetail*.csv). Each case
// runs in a test program run of its own, so the Fahrenheit switch of one
// never reaches another.
namespace {

std::string Golden(const std::string &name)
{
    const std::filesystem::path path =
            std::filesystem::path(std::getenv("VELTO_SOURCE_DIR")) / "client/reporting/tests/golden" / name;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Line by line, so that a failure names the line; then the whole text.
void ExpectGolden(const TDataPointWithLimitCSVWriter &writer, const std::string &name)
{
    const std::string expected = Golden(name);
    ASSERT_FALSE(expected.empty()) << name;
    const std::vector<std::string> want = SplitLines(expected), got = SplitLines(writer.Text());
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i)
        EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < want.size() ? want[i] : "<none>")
                << name << " line " << i + 1;
    EXPECT_EQ(writer.Text(), expected) << name;
}

using namespace stringdetail;

TEST_F(StringDetailWorld, TheLeadAcidCsvInFloatAndOfflineEqualsItsGoldenFiles)
{
    for (const auto &[state, golden] : {std::pair{2, "StringDetailFloat.csv"}, std::pair{8, "StringDetailOffline.csv"}}) {
        TStringDetailReadings readings;
        ReadLeadAcid(readings, state);
        TDataPointWithLimitCSVWriter writer(Seed().LeadAcid, "C");
        writer.AddStringData("String 1", String, readings.Types, state, readings.All);
        ExpectGolden(writer, golden);
    }
}

TEST_F(StringDetailWorld, WithUnitFTheLeadAcidTemperaturesAndCaptionsFollowFahrenheit)
{
    TStringDetailReadings readings;
    ReadLeadAcid(readings);
    {
        TDataPointWithLimitCSVWriter writer(Seed().LeadAcid, "f");
        writer.AddStringData("String 1", String, readings.Types, FloatState, readings.All);
        ExpectGolden(writer, "StringDetailFahrenheit.csv");
    }
    // The switch is the process's, and stays.
    EXPECT_EQ(GetMeasurementSymbol(7), "°F");
}

TEST_F(StringDetailWorld, TheLithiumCsvWithoutStateAndInFahrenheitEqualsItsGoldenFile)
{
    TStringDetailReadings readings;
    ReadLithium(readings);
    TLithiumDataPointWithLimitCSVWriter writer(Seed().Lithium, "f");
    writer.AddStringData("Rack 1", String, readings.Types, -3, readings.All);
    ExpectGolden(writer, "StringDetailLithium.csv");
}

} // namespace
