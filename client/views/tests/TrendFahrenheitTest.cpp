// The Graph by Trend page of a client set to Fahrenheit. The page switches
// temperatures to Fahrenheit for the whole process, which stays: the suite
// holds this one test, which ctest runs in a process of its own.

#include "client/views/tests/TrendWorld.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TrendFahrenheit = TrendWorld;

namespace {

constexpr int Temperature = 7;

double Fahrenheit(double celsius) { return celsius * 9 / 5 + 32; }

} // namespace

// Every kind of value of a temperature trace in degrees Fahrenheit, the
// instantaneous one included, and its limits too.
TEST_F(TrendFahrenheit, ATemperatureTraceShowsFahrenheitInEveryKindAndItsLimits)
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.TemperatureUnit = "f";
    SetVeltoClientIniConsts(settings);
    NewView();
    const struct TCase {
        int Entry;
        const char *Kind;
        float Offset;
    } cases[] = {{0, "Instantaneous", trend::InstantaneousAbove},
                 {1, "Average", 0},
                 {2, "Min", -trend::MinBelow},
                 {3, "Max", trend::MaxAbove}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        ShowBlocks(Temperature, {});
        SelectString(trend::String);
        ShowBlocks(Temperature, {trend::Block});
        // The R3300's blocks hide the choice; the drop-down still says what
        // the page plots.
        View->ComboBoxMonoblockOptionsMeasurment->setCurrentIndex(c.Entry);
        View->CheckBoxAutoClear->setChecked(true);
        View->ButtonAdd1->click();
        ASSERT_EQ(Traces(1).Count(), 1);
        const TGraphDetailRef &trace = *Traces(1).GetItem(0);
        EXPECT_EQ(trace.DataType(), c.Kind);
        std::vector<double> expected;
        for (int back = 29; back >= 0; --back)
            expected.push_back(Fahrenheit(trend::Degrees(back) + c.Offset));
        const std::vector<double> values = Values(trace.Series());
        ASSERT_EQ(values.size(), expected.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], expected[i], 1e-3) << i;
        EXPECT_EQ(View->LTermChart1->Chart->yAxis->label().toStdString(), "Temperature(°F)");
    }
    TTrendChart &chart = *View->LTermChart1;
    chart.SelectLegendRow(0);
    chart.ShowLimitsBox->click();
    ASSERT_EQ(chart.MaxLimit()->data()->size(), 2);
    EXPECT_NEAR(chart.MaxLimit()->data()->at(0)->value, Fahrenheit(trend::TemperatureLimits.High), 1e-3);
    EXPECT_NEAR(chart.MinLimit()->data()->at(0)->value, Fahrenheit(trend::TemperatureLimits.Low), 1e-3);
}
