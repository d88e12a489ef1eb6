#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/views/tests/ViewsWorld.h"
#include "client/views/uLongTermMemoryView.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "server/engine/uAltOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uReportDatabase.h"
#include "testing/uStoredRecord.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// The Graph by Trend page's world: the views world (ViewsWorld.h) with one
// more system whose daily summaries the page plots; no controller traffic.
//
// "Trend" (an R3300, monitor type 1, its connection disabled so the server
// never polls it) has 2 strings of 4 blocks, numbered 1-4 and 5-8 across
// the system, each string a string-voltage input, each block a block
// voltage, a block temperature and an ohmic input, all with float limits
// (Limits below). Block 5 of string 2 has daily summaries on each of the
// Days days up to today (one per day, early in the day): on ErrorDaysBack
// days back its voltage's average carries error code ErrorCode, on
// InvalidDaysBack days back every voltage value is missing. Its voltage
// input's name holds a comma and a quote. String 2's string voltage has
// summaries on the same days. Block 7's voltage has summaries on the fixed
// days GoldenFirst .. GoldenFirst + GoldenDays - 1 only (for a golden file).
//
// The summaries go in through the direct-SQL bulk path, before the daemon
// starts. The tests' clock is fixed at noon today (local time).
namespace trend {
inline constexpr int Days = 60;
inline constexpr int ErrorDaysBack = 10;
inline constexpr int InvalidDaysBack = 20;
inline constexpr int ErrorCode = 403; // "No response from sensor" in the shipped catalogue
inline constexpr float ErrorValue = -1000403.0F;
inline constexpr float Missing = -1000000.0F;
inline constexpr int Block = 5;
inline constexpr int String = 2;
inline constexpr int BlocksPerString = 4;
inline const std::string BlockName = "Rack \"B\", Block 5";
inline const std::string GoldenBlockName = "Rack \"C\", Block 7";
inline const TDateTime GoldenFirst = EncodeDate(2024, 1, 10);
inline constexpr int GoldenDays = 3;

struct TLimits {
    float Low, High;
};
inline constexpr TLimits VoltageLimits{13.0F, 13.6F};
inline constexpr TLimits TemperatureLimits{5.0F, 40.0F};
inline constexpr TLimits OhmicLimits{1.0F, 5.0F};

// The values of a day so many days back; min, max and instantaneous follow
// the average.
inline float Volts(int daysBack) { return 13.20F + 0.01F * static_cast<float>(daysBack % 10); }
inline float Degrees(int daysBack) { return 20.0F + 0.5F * static_cast<float>(daysBack % 4); }
// 2, 2.5, 3, 3.5 and 4.
inline float Ohms(int daysBack) { return 2.0F + 0.5F * static_cast<float>(daysBack % 5); }
inline float StringVolts(int daysBack) { return 53.0F + 0.1F * static_cast<float>(daysBack % 5); }
inline constexpr float MinBelow = 0.05F, MaxAbove = 0.05F, InstantaneousAbove = 0.02F;
inline float GoldenVolts(int day) { return 13.25F + 0.125F * static_cast<float>(day); }
} // namespace trend

struct TTrendSeed {
    int Site = 0;
    int Link = 0;
    TDateTime Today;  // midnight starting it
    TDateTime Noon;   // today's, the tests' clock
    // By string number from 1.
    std::vector<int> StringInputs{0, 0, 0};
    // By block number from 1.
    std::vector<int> Voltage = std::vector<int>(9);
    std::vector<int> Temperature = std::vector<int>(9);
    std::vector<int> Ohmic = std::vector<int>(9);
    // The summary time of the day so many days back.
    TDateTime SummaryTime(int daysBack) const { return TDateTime(Today.Value - daysBack + 1.0 / 24); }
};

class TrendWorld : public ViewsWorld {
protected:
    static void SetUpTestSuite()
    {
        SetUpViewsWorld([](TR3300HandlerWorld &world) { SeedTrend(world); });
    }

    void SetUp() override
    {
        ViewsWorld::SetUp();
        Clock.Set(ToSystemTime(FTrend.Noon));
        FSettings = VeltoClientIniConsts();
        NewView();
    }
    void TearDown() override
    {
        View.reset();
        SetVeltoClientIniConsts(FSettings);
        ViewsWorld::TearDown();
    }

    // A new page, shown, its trace colours from a seeded source.
    void NewView()
    {
        View.reset();
        View = std::make_unique<TLongTermMemoryView>();
        auto engine = std::make_shared<std::mt19937>(77);
        View->SetColourDraw([engine] { return std::uniform_int_distribution<int>(0, 255)(*engine); });
        View->resize(1400, 900);
        View->show();
        QCoreApplication::processEvents();
    }

    static const TTrendSeed &Trend() { return FTrend; }
    // The hyperlink's data text, the day numbers written with ".".
    static std::string Link(int monitor, int string, int monoblock, int level, int measurement, TDateTime start,
                            TDateTime end)
    {
        return "monitor=" + std::to_string(monitor) + ",string=" + std::to_string(string) +
               ",monoblock=" + std::to_string(monoblock) + ",level=" + std::to_string(level) +
               ",measurement=" + std::to_string(measurement) + ",start=" + KroFloatToExactStr(start.Value) +
               ",end=" + KroFloatToExactStr(end.Value);
    }

    // The page on the Trend system, the type's radio button clicked and
    // exactly the blocks checked on the "Block" tab.
    void ShowBlocks(int type, const std::vector<int> &blocks)
    {
        if (View->R3300ID() != FTrend.Site)
            View->SetID(FTrend.Site);
        View->PageControl->setCurrentWidget(View->TabSheetMonoblocks);
        SelectBlockType(type);
        ASSERT_GT(View->ListboxMonoblockOptionsMonoblocks->count(), 0);
        CheckBlocks(blocks);
    }
    void SelectBlockType(int type)
    {
        for (QRadioButton *button : View->MeasurementTypeButtons())
            if (button->property("tag").toInt() == type) {
                button->click();
                return;
            }
        FAIL() << "no radio button of type " << type;
    }
    // The string of the "String:" entry holding the block, as the operator
    // picks it.
    void SelectString(int string)
    {
        const int entry = View->ComboMonoblockOptionsString->findData(string);
        ASSERT_GE(entry, 0);
        View->ComboMonoblockOptionsString->setCurrentIndex(entry);
        View->MonoblockOptionsListMeasurementTypes();
        View->MonoblockOptionsListMonoblocks();
    }
    void CheckBlocks(const std::vector<int> &blocks)
    {
        QListWidget &list = *View->ListboxMonoblockOptionsMonoblocks;
        for (int row = 0; row < list.count(); ++row) {
            const int number = list.item(row)->text().toInt();
            const bool check = std::find(blocks.begin(), blocks.end(), number) != blocks.end();
            list.item(row)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Block 5 of string 2 (the block voltage unless said) on the chart.
    void PlotBlock5(int graph, int type = 1)
    {
        ShowBlocks(type, {});
        SelectString(trend::String);
        ShowBlocks(type, {trend::Block});
        (graph == 1 ? View->ButtonAdd1 : View->ButtonAdd2)->click();
    }
    TGraphDetailRefs &Traces(int graph) const { return View->Graph(graph).Traces(); }
    static std::vector<double> Values(const QCPGraph *series)
    {
        std::vector<double> values;
        for (const QCPGraphData &point : *series->data())
            values.push_back(point.value);
        return values;
    }
    static std::vector<double> Keys(const QCPGraph *series)
    {
        std::vector<double> keys;
        for (const QCPGraphData &point : *series->data())
            keys.push_back(point.key);
        return keys;
    }
    // Days back from today of the date panel's range, both ends included.
    static std::vector<int> StoredDaysIn(int firstBack, int lastBack)
    {
        std::vector<int> days;
        for (int back = firstBack; back >= lastBack; --back)
            days.push_back(back);
        return days;
    }

    std::unique_ptr<TLongTermMemoryView> View;

private:
    static std::chrono::system_clock::time_point ToSystemTime(TDateTime local)
    {
        return SystemFromUTCDateTime(TTimeZoneUtilities::LocalTimeToUTC(local));
    }

    static void AddRow(TDeviceInputSummarys &rows, int input, TDateTime time, float average, float min, float max,
                       float instantaneous)
    {
        TDeviceInputSummary &row = *rows.Add();
        row.SetDeviceInputID(input);
        row.SetInputTime(time);
        row.SetMin(min);
        row.SetMax(max);
        row.SetAverage(average);
        row.SetInstantaneous(instantaneous);
    }
    static void AddDay(TDeviceInputSummarys &rows, int input, TDateTime time, float value)
    {
        AddRow(rows, input, time, value, value - trend::MinBelow, value + trend::MaxAbove,
               value + trend::InstantaneousAbove);
    }

    static void SeedTrend(TR3300HandlerWorld &world)
    {
        using namespace trend;
        TReportDatabase db(world.Database());
        const double today = std::floor(LocalDateTimeFromSystem(std::chrono::system_clock::now()).Value);
        FTrend.Today = TDateTime(today);
        FTrend.Noon = TDateTime(today + 0.5);

        FTrend.Link = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &info) {
            info.SetHost("127.0.0.1");
            info.SetPort(1);
            info.SetEnabled(false);
            info.SetMonitorType(1);
        });
        FTrend.Site = Stored<TCvR3300>([](TCvR3300 &r3300) {
            r3300.SetSiteName("Trend");
            r3300.SetConnectionInfoID(FTrend.Link);
            r3300.SetMonitorType(1);
        });
        const int site = FTrend.Site;
        for (int string = 1; string <= 2; ++string) {
            FTrend.StringInputs[static_cast<std::size_t>(string)] =
                    db.AddInput(site, {.Kind = TReportInputKind::StringVoltage, .StringNumber = string,
                                       .Name = "Trend String " + std::to_string(string)});
            for (int block = (string - 1) * BlocksPerString + 1; block <= string * BlocksPerString; ++block) {
                const std::string name = block == Block       ? BlockName
                                         : block == 7         ? GoldenBlockName
                                                              : "Block " + std::to_string(block);
                const auto b = static_cast<std::size_t>(block);
                FTrend.Voltage[b] = db.AddInput(site, {.Kind = TReportInputKind::MonoblockVoltage,
                                                       .StringNumber = string, .Monoblock = block, .Name = name});
                FTrend.Temperature[b] = db.AddInput(site, {.Kind = TReportInputKind::PostTemperature,
                                                           .StringNumber = string, .Monoblock = block,
                                                           .Name = "Block " + std::to_string(block)});
                FTrend.Ohmic[b] = db.AddInput(site, {.Kind = TReportInputKind::Impedance, .StringNumber = string,
                                                     .Monoblock = block, .Name = "Block " + std::to_string(block)});
                db.SetFloatLimits(TReportInputKind::MonoblockVoltage, FTrend.Voltage[b], VoltageLimits.Low,
                                  VoltageLimits.High);
                db.SetFloatLimits(TReportInputKind::PostTemperature, FTrend.Temperature[b], TemperatureLimits.Low,
                                  TemperatureLimits.High);
                db.SetFloatLimits(TReportInputKind::Impedance, FTrend.Ohmic[b], OhmicLimits.Low, OhmicLimits.High);
            }
        }
        db.SetConnectionStrings(site);

        TDeviceInputSummarys rows;
        const auto b = static_cast<std::size_t>(Block);
        for (int back = 0; back < Days; ++back) {
            const TDateTime time = FTrend.SummaryTime(back);
            if (back == ErrorDaysBack)
                AddRow(rows, FTrend.Voltage[b], time, ErrorValue, Volts(back) - MinBelow, Volts(back) + MaxAbove,
                       Volts(back));
            else if (back == InvalidDaysBack)
                AddRow(rows, FTrend.Voltage[b], time, Missing, Missing, Missing, Missing);
            else
                AddDay(rows, FTrend.Voltage[b], time, Volts(back));
            AddDay(rows, FTrend.Temperature[b], time, Degrees(back));
            AddRow(rows, FTrend.Ohmic[b], time, Ohms(back), Ohms(back), Ohms(back), Ohms(back));
            AddDay(rows, FTrend.StringInputs[2], time, StringVolts(back));
        }
        for (int day = 0; day < GoldenDays; ++day)
            AddDay(rows, FTrend.Voltage[7], TDateTime(GoldenFirst.Value + day + 2.0 / 24), GoldenVolts(day));
        // The direct-SQL path of this process on the world's database.
        const TFbConnectionParams &params = world.Database().Params();
        const TServerServices services(ServerParameters());
        services.Database().Init(params.Database, params.User, params.Password);
        TAltOODB(services).SaveDeviceInputSummaries(rows);
    }

    static inline TTrendSeed FTrend;
    TVeltoClientIniConsts FSettings;
};
