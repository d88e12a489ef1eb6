#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/views/tests/ViewsWorld.h"
#include "client/views/uDailyDataView.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/sites/uCvR3300.h"
#include "testing/uReportDatabase.h"
#include "testing/uStoredRecord.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace kroshare;
using namespace model;

// The Graph by Day page's world: the views world (ViewsWorld.h) with daily
// summaries stored for the page to read; no controller traffic.
//
// North, string 2 (blocks 25-48, "String 2, Rack B"): summaries of its
// string voltage and of every block's voltage and temperature on yesterday
// (early in the day, so the page's time of day does not matter) and on
// three days ago (other values); none on the day between. Block voltages
// have a band per string state (StateBands below), temperatures a high
// limit and warning when floating. On yesterday block WarningBlock's voltage
// is in warning and AlarmBlock's in alarm when floating, ErrorBlock's
// voltage carries error code ErrorCode.
//
// South, the R3302, made a lithium system (sub-type 1): string 1 with
// LithiumBlocks block voltages, summaries on yesterday.
//
// West: an R3300 without inputs, so without strings.
//
// The tests' clock is fixed at noon today (local time), so "now minus one
// day" is noon yesterday whenever the tests run.
namespace daily {
inline constexpr int String = 2;
inline constexpr int FirstBlock = 25;
inline constexpr int LastBlock = 48;
inline constexpr int WarningBlock = 33;
inline constexpr int AlarmBlock = 40;
inline constexpr int ErrorBlock = 30;
inline constexpr int ErrorCode = 403;          // "No response from sensor"
inline constexpr float ErrorValue = -1000403.0F;
inline constexpr int LithiumBlocks = 16;

struct TStateBand {
    int State;
    float Low, High, WarnLow, WarnHigh;
};
// Float 2, Idle 1, Charge 3, Discharge 4.
inline constexpr TStateBand StateBands[] = {
    {2, 13.0F, 14.0F, 13.2F, 13.8F},
    {1, 12.6F, 13.6F, 12.8F, 13.4F},
    {3, 13.4F, 14.6F, 13.6F, 14.4F},
    {4, 10.5F, 13.0F, 11.0F, 12.8F},
};
inline constexpr float TemperatureHighLimit = 40.0F, TemperatureHighWarning = 35.0F;

// Yesterday's values; three days ago each is 0.2 lower.
inline float Volts(int block)
{
    if (block == WarningBlock)
        return 13.85F;
    if (block == AlarmBlock)
        return 14.2F;
    if (block == ErrorBlock)
        return ErrorValue;
    return 13.30F + 0.005F * static_cast<float>(block - FirstBlock);
}
inline float Degrees(int block) { return 22.0F + 0.1F * static_cast<float>(block - FirstBlock); }
inline constexpr float StringVolts = 320.0F;
inline constexpr float OlderOffset = -0.2F;
inline float LithiumVolts(int block) { return 3.30F + 0.004F * static_cast<float>(block); }
} // namespace daily

struct TDailySeed {
    TDateTime Yesterday;    // midnight starting it
    TDateTime ThreeDaysAgo;
    TDateTime Noon;         // today's, the tests' clock
    std::vector<int> SouthBlocks;
    int West = 0;
};

class DailyDataWorld : public ViewsWorld {
protected:
    static void SetUpTestSuite()
    {
        SetUpViewsWorld([](TR3300HandlerWorld &world) { SeedSummaries(world); });
    }

    void SetUp() override
    {
        ViewsWorld::SetUp();
        Clock.Set(ToSystemTime(FDaily.Noon));
        FSettings = VeltoClientIniConsts();
        NewView();
    }
    void TearDown() override
    {
        View.reset();
        SetVeltoClientIniConsts(FSettings);
        ViewsWorld::TearDown();
    }

    void NewView()
    {
        View.reset();
        View = std::make_unique<TDailyDataView>();
        View->resize(1400, 900);
        View->show();
        QCoreApplication::processEvents();
    }

    static const TDailySeed &Daily() { return FDaily; }
    static bool SameDay(TDateTime a, TDateTime b) { return std::floor(a.Value) == std::floor(b.Value); }
    // The hyperlink's data text for North's string on the day.
    static std::string Link(int monitor, int string, TDateTime date)
    {
        return "monitor=" + std::to_string(monitor) + ",string=" + std::to_string(string) +
               ",date=" + KroFloatToExactStr(date.Value);
    }

    std::unique_ptr<TDailyDataView> View;

private:
    static std::chrono::system_clock::time_point ToSystemTime(TDateTime local)
    {
        return SystemFromUTCDateTime(TTimeZoneUtilities::LocalTimeToUTC(local));
    }

    static void SeedSummaries(TR3300HandlerWorld &world)
    {
        using namespace daily;
        TReportDatabase db(world.Database());
        const double today = std::floor(LocalDateTimeFromSystem(std::chrono::system_clock::now()).Value);
        FDaily.Noon = TDateTime(today + 0.5);
        FDaily.Yesterday = TDateTime(today - 1);
        FDaily.ThreeDaysAgo = TDateTime(today - 3);
        const TEventSeedString &north = Seed().Strings[1];
        std::vector<TReportSummarySeed> summaries;
        const auto add = [&](int input, TDateTime day, float value) {
            // Early in the day: the page asks at its clock's time of day.
            summaries.push_back({.Input = input, .Time = TDateTime(day.Value + 0.5 / 24), .Min = value,
                                 .Max = value, .Average = value});
        };
        for (const TDateTime day : {FDaily.Yesterday, FDaily.ThreeDaysAgo}) {
            const float offset = day.Value == FDaily.Yesterday.Value ? 0.0F : OlderOffset;
            add(north.StringInput, day, StringVolts + offset);
            for (int block = FirstBlock; block <= LastBlock; ++block) {
                const bool error = block == ErrorBlock && offset == 0.0F;
                add(north.Block(block), day, error ? ErrorValue : Volts(block) + offset);
                add(north.Temperature(block), day, Degrees(block) + offset);
            }
        }
        for (int block = FirstBlock; block <= LastBlock; ++block) {
            Change<TDeviceInputMonoblockVoltage>(north.Block(block), [](TDeviceInputMonoblockVoltage &input) {
                input.SetIdleLimitLow(StateBands[1].Low);
                input.SetIdleLimitHigh(StateBands[1].High);
                input.SetWarnIdleLow(StateBands[1].WarnLow);
                input.SetWarnIdleHigh(StateBands[1].WarnHigh);
                input.SetFloatLimitLow(StateBands[0].Low);
                input.SetFloatLimitHigh(StateBands[0].High);
                input.SetWarnFloatLow(StateBands[0].WarnLow);
                input.SetWarnFloatHigh(StateBands[0].WarnHigh);
                input.SetChgLimitLow(StateBands[2].Low);
                input.SetChgLimitHigh(StateBands[2].High);
                input.SetWarnChgLow(StateBands[2].WarnLow);
                input.SetWarnChgHigh(StateBands[2].WarnHigh);
                input.SetDchgLimitLow(StateBands[3].Low);
                input.SetDchgLimitHigh(StateBands[3].High);
                input.SetWarnDchgLow(StateBands[3].WarnLow);
                input.SetWarnDchgHigh(StateBands[3].WarnHigh);
            });
            Change<TDeviceInputMBPostTemp>(north.Temperature(block), [](TDeviceInputMBPostTemp &input) {
                input.SetFloatLimitHigh(TemperatureHighLimit);
                input.SetWarnFloatHigh(TemperatureHighWarning);
            });
        }

        // South as a lithium system with block voltages.
        const int south = Seed().South;
        Change<TCvR3300>(south, [](TCvR3300 &controller) { controller.SetMonitorSubType(1); });
        for (int block = 1; block <= LithiumBlocks; ++block) {
            FDaily.SouthBlocks.push_back(db.AddInput(south, {.Kind = TReportInputKind::MonoblockVoltage,
                                                             .StringNumber = 1, .Monoblock = block,
                                                             .Name = "Cell " + std::to_string(block)}));
            add(FDaily.SouthBlocks.back(), FDaily.Yesterday, LithiumVolts(block));
        }
        add(Seed().SouthString, FDaily.Yesterday, 53.5F);
        db.SetConnectionStrings(south);
        db.AddSummaries(summaries);

        FDaily.West = Stored<TCvR3300>([](TCvR3300 &controller) {
            controller.SetSiteName("West");
            controller.SetMonitorType(1);
        });
    }

    static inline TDailySeed FDaily;
    TVeltoClientIniConsts FSettings;
};
