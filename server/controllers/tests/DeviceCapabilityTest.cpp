#include "server/controllers/uCvDeviceCapability.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

std::string VersionOf(const std::string &text)
{
    std::string result;
    const std::string error = ErrorOf([&] { result = TVersion(text).AsString(); });
    return error == "no error" ? result : error;
}

TEST(VersionTest, ReadsItsOwnTextAndNothingElse)
{
    const struct {
        const char *Text;
        const char *Expected;
    } cases[] = {
        {"v5.4.2", "v5.4.2"},
        {"v10.20.300", "v10.20.300"},
        {"v5.4.2.9", "v5.4.2"},  // what follows a third dot is not looked at
        {"v5.4", "v0.0.0"},      // too short
        {"v5.42", "v0.0.0"},     // 5 characters: still too short
        {"v1.2.3", "v1.2.3"},    // 6: long enough
        {"", "v0.0.0"},
        {"V5.4.2", "v0.0.0"},
        {"x5.4.2", "v0.0.0"},
        {" v5.4.2", "v0.0.0"},
        {"vX.4.2", "EConvertError: 'X' is not a valid integer value"},
        {"v5.4.x", "EConvertError: 'x' is not a valid integer value"},
        {"v5.4.2 ", "EConvertError: '2 ' is not a valid integer value"},
        {"v5.40.", "EConvertError: '' is not a valid integer value"},
        {"v12345", "EConvertError: '' is not a valid integer value"}, // no dots
        {"v54.2x", "EConvertError: '2x' is not a valid integer value"},
        {"v65535.0.1", "v65535.0.1"},
        {"v65536.0.1", "ERangeError: Version number 65536 is out of range"},
        {"v5.-1.0", "ERangeError: Version number -1 is out of range"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VersionOf(c.Text), c.Expected) << c.Text;
}

TEST(VersionTest, ComparesNumbersMajorFirst)
{
    const TVersion v542(5, 4, 2);
    const struct {
        TVersion Other;
        bool After, Before, Equal, EqualorAfter; // of the other against 5.4.2
    } cases[] = {
        {TVersion(5, 4, 2), false, false, true, true},
        {TVersion(5, 10, 0), true, false, false, true}, // numbers, not text
        {TVersion(5, 4, 3), true, false, false, true},
        {TVersion(5, 4, 1), false, true, false, false},
        {TVersion(5, 3, 255), false, true, false, false},
        {TVersion(4, 15, 255), false, true, false, false},
        {TVersion(6, 0, 0), true, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Other.AsString());
        EXPECT_EQ(c.Other.After(v542), c.After);
        EXPECT_EQ(c.Other.After(5, 4, 2), c.After);
        EXPECT_EQ(c.Other.Before(v542), c.Before);
        EXPECT_EQ(c.Other.Before(5, 4, 2), c.Before);
        EXPECT_EQ(c.Other.Equal(v542), c.Equal);
        EXPECT_EQ(c.Other.EqualorAfter(5, 4, 2), c.EqualorAfter);
    }
}

// The capability in one line: hardware type, sensor and input counts, and
// the features it has.
std::string Describe(const TDeviceCapability &capability)
{
    std::string text = capability.IsR3300() ? "R3300" : "R3301";
    EXPECT_EQ(capability.HardwareType(), capability.IsR3300() ? HARDWARE_R3300 : HARDWARE_R3301);
    text += " " + std::to_string(capability.TemperatureSensors()) + "/" + std::to_string(capability.CurrentSensor()) +
            "/" + std::to_string(capability.MaxInputs()) + "/" + std::to_string(capability.MaxInputAlarms());
    const std::pair<bool, const char *> features[] = {
        {capability.HasSuperCapDelete(), "SuperCapDelete"},
        {capability.HasInputAlarms(), "InputAlarms"},
        {capability.HasExtraTestLimits(), "ExtraTestLimits"},
        {capability.ClearMemoryAlarmFixed(), "ClearMemoryAlarmFixed"},
        {capability.BBusII(), "BBusII"},
        {capability.HasIntermittentCharging(), "IntermittentCharging"},
        {capability.HasPostTemperature(), "PostTemperature"},
        {capability.HasExtendedStatsStructure(), "ExtendedStats"},
        {capability.HasExtendedMBCfgStructure(), "ExtendedMBCfg"},
        {capability.HasMinMaxOhmicStringMeas(), "MinMaxOhmic"},
    };
    for (const auto &[has, name] : features)
        if (has)
            text += std::string(" ") + name;
    return text;
}

TEST(DeviceCapabilityTest, FollowsHardwareAndFirmwareAtEachEdge)
{
    const struct {
        TVersion Hardware, Software;
        const char *Expected;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, "R3300 4/4/1/16"},
        {{2, 15, 255}, {2, 5, 16}, "R3300 4/4/1/16"},
        {{3, 0, 0}, {2, 5, 15}, "R3301 5/5/4/64"},
        {{3, 0, 0}, {2, 5, 16}, "R3301 5/5/4/64 SuperCapDelete"},
        {{3, 0, 0}, {2, 5, 27}, "R3301 5/5/4/64 SuperCapDelete"},
        {{3, 0, 0}, {2, 5, 28}, "R3301 5/5/4/64 SuperCapDelete ClearMemoryAlarmFixed"},
        {{3, 0, 0}, {3, 0, 255}, "R3301 5/5/4/64 SuperCapDelete ClearMemoryAlarmFixed"},
        {{3, 0, 0}, {3, 1, 0}, "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed"},
        {{3, 0, 0}, {4, 15, 255}, "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed"},
        {{3, 0, 0},
         {5, 0, 0},
         "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed BBusII"},
        {{2, 15, 255}, {5, 0, 0}, "R3300 4/4/1/16 InputAlarms ExtraTestLimits ClearMemoryAlarmFixed"},
        {{3, 0, 0},
         {5, 2, 35},
         "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed BBusII"},
        {{3, 0, 0},
         {5, 2, 36},
         "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed BBusII "
         "IntermittentCharging"},
        {{3, 0, 0},
         {5, 3, 255},
         "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed BBusII "
         "IntermittentCharging"},
        {{3, 0, 0},
         {5, 4, 0},
         "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed BBusII "
         "IntermittentCharging PostTemperature ExtendedMBCfg MinMaxOhmic"},
        {{3, 0, 0},
         {5, 4, 1},
         "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed BBusII "
         "IntermittentCharging PostTemperature ExtendedMBCfg MinMaxOhmic"},
        {{3, 0, 0},
         {5, 4, 2},
         "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed BBusII "
         "IntermittentCharging PostTemperature ExtendedStats ExtendedMBCfg MinMaxOhmic"},
        {{3, 0, 0},
         {5, 10, 0},
         "R3301 5/5/4/64 SuperCapDelete InputAlarms ExtraTestLimits ClearMemoryAlarmFixed BBusII "
         "IntermittentCharging PostTemperature ExtendedStats ExtendedMBCfg MinMaxOhmic"},
        {{2, 9, 9},
         {5, 4, 2},
         "R3300 4/4/1/16 InputAlarms ExtraTestLimits ClearMemoryAlarmFixed IntermittentCharging PostTemperature "
         "ExtendedStats ExtendedMBCfg MinMaxOhmic"},
    };
    for (const auto &c : cases) {
        const TDeviceCapability capability(c.Hardware, c.Software);
        EXPECT_EQ(Describe(capability), c.Expected)
            << "hardware " << c.Hardware.AsString() << ", software " << c.Software.AsString();
        EXPECT_EQ(capability.HardwareVersion(), c.Hardware);
        EXPECT_EQ(capability.SoftwareVersion(), c.Software);
    }
}

} // namespace
