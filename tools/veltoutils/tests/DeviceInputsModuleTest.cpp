#include "tools/veltoutils/uDeviceInputsToCSV.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "testing/uMaintenanceDatabase.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestSupport.h"
#include "tools/veltoutils/tests/VeltoUtilsConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using namespace kroshare;
using namespace model;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using TLines = std::vector<std::string>;

constexpr float Unset = -1000000;

std::string Key(int key)
{
    return std::to_string(key);
}

// The limits every kind has, in the order of the column lines.
struct TLimits {
    float FloatLow = 0, FloatHigh = 0, ChgLow = 0, ChgHigh = 0, DchgLow = 0, DchgHigh = 0;
};

void SetLimits(TDeviceInput &input, int r3300Id, int string, int monoblock, const TLimits &limits)
{
    input.SetR3300ID(r3300Id);
    input.SetMBStringNum(string);
    input.SetMBNum(monoblock);
    input.SetFloatLimitLow(limits.FloatLow);
    input.SetFloatLimitHigh(limits.FloatHigh);
    input.SetChgLimitLow(limits.ChgLow);
    input.SetChgLimitHigh(limits.ChgHigh);
    input.SetDchgLimitLow(limits.DchgLow);
    input.SetDchgLimitHigh(limits.DchgHigh);
}

template <class T, class TFill>
void AddInput(TDeviceInputs &inputs, TFill fill)
{
    auto *input = static_cast<T *>(inputs.Add(&T::StaticClass()));
    fill(*input);
    input->EndUpdate();
}

// The strings in the order they first appear, not sorted; a site-level
// input (string 0) is left out; kinds without inputs keep their header.
TEST(DeviceInputsToCSV, WritesSixTablesPerStringInOrderOfFirstAppearance)
{
    TDeviceInputs inputs;
    AddInput<TDeviceInputMonoblockVoltage>(inputs, [](auto &input) {
        SetLimits(input, 7, 2, 3, {13.6f, Unset, 1, 2, 3, 4});
    });
    AddInput<TDeviceInputStringVoltage>(inputs, [](auto &input) {
        SetLimits(input, 7, 2, 0, {13.6f, Unset, 0.3f, -1.5f, 100, 0});
        input.SetMBVariationLimit(0.5f);
    });
    AddInput<TDeviceInputAmbientTemperature>(inputs,
                                             [](auto &input) { SetLimits(input, 7, 0, 0, {1, 2, 3, 4, 5, 6}); });
    AddInput<TDeviceInputImpedance>(inputs, [](auto &input) {
        SetLimits(input, 7, 1, 12, {Unset, 0.1f, 0, 0, 0, 0});
        input.SetBaseline(4.5f);
        input.SetLimitPercent(20);
        input.SetLimit(Unset);
    });
    AddInput<TDeviceInputCurrent>(inputs, [](auto &input) {
        SetLimits(input, 7, 2, 0, {-10, 10, -20, 20, -30, 30});
        input.SetDischargeThreshold(-2.75);
    });
    AddInput<TDeviceInputMBPostTemp>(inputs, [](auto &input) { SetLimits(input, 7, 1, 1, {5, 40, 5, 40, 5, 40}); });

    const std::string expected = R"(North Depot (time)
String Voltage (1)
FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh,MBVariationLimit
13.6,-1000000.0,0.3,-1.5,100.0,0.0,0.5

String Current (1)
FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh,DischargeThreshold
-10.0,10.0,-20.0,20.0,-30.0,30.0,-2.8

String Temperature (0)
FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh

Monoblock Voltage (1)
MBNum,FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh
3,13.6000003814697,null,1,2,3,4

Monoblock Impedance (0)
MBNum,FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh,Baseline,LimitPercent,Limit

Monoblock Post Temperature (0)
MBNum,FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh

String Voltage (0)
FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh,MBVariationLimit

String Current (0)
FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh,DischargeThreshold

String Temperature (0)
FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh

Monoblock Voltage (0)
MBNum,FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh

Monoblock Impedance (1)
MBNum,FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh,Baseline,LimitPercent,Limit
12,null,0.100000001490116,0,0,0,0,4.5,20,null

Monoblock Post Temperature (1)
MBNum,FloatLimitLow,FloatLimitHigh,ChgLimitLow,ChgLimitHigh,DchgLimitLow,DchgLimitHigh
1,5,40,5,40,5,40

)";
    EXPECT_EQ(veltoutils::TDeviceInputsToCSV().ToText("North Depot (time)", inputs), expected);
}

TEST(DeviceInputsToCSV, AFileThatCannotBeWrittenRaises)
{
    TTempFolder folder;
    TDeviceInputs inputs;
    EXPECT_THROW(veltoutils::TDeviceInputsToCSV().WriteHtml(folder.File("missing/inputs.csv"), "T", inputs),
                 EInOutError);
}

// VeltoUtils as a child process against a server-kind database holding a
// monitor of two strings, its account in the credentials store beside it.
class DeviceInputsProgram : public MaintenanceDatabase {
protected:
    // Monitor "North Depot": per string a string voltage, a current and two
    // monoblock voltages; a site-level temperature. The store tells the kinds
    // apart by their device type.
    int StoreSite()
    {
        const int site = StoreMonitor("North Depot");
        Stored<TDeviceInputAmbientTemperature>([&](auto &input) {
            SetLimits(input, site, 0, 0, {});
            input.SetDeviceType("2");
        });
        for (int string = 1; string <= 2; ++string) {
            Stored<TDeviceInputStringVoltage>([&](auto &input) {
                SetLimits(input, site, string, 0, {Unset, 2.0f * string, 0, 0, 0, 0});
                input.SetDeviceType("3");
            });
            Stored<TDeviceInputCurrent>([&](auto &input) {
                SetLimits(input, site, string, 0, {});
                input.SetDeviceType("4");
            });
            for (int monoblock = 1; monoblock <= 2; ++monoblock)
                Stored<TDeviceInputMonoblockVoltage>([&](auto &input) {
                    SetLimits(input, site, string, monoblock, {13.6f, Unset, 0, 0, 0, 0});
                    input.SetDeviceType("1");
                });
        }
        return site;
    }

    TConsoleRun Run(const TLines &arguments) const { return FHome.Run(arguments); }
    std::string File(const std::string &name) const { return FHome.Folder().File(name); }
    std::string Database() const { return FDatabase.Database().FilePath().string(); }

    const TConsoleHome FHome{Params()};
};

TEST_F(DeviceInputsProgram, WritesTwelveTablesForTwoStringsAndListsEveryInputsClass)
{
    const int site = StoreSite();
    const TConsoleRun run =
        Run({"-DeviceInputs", "-Database", Database(), "-R3300ID", Key(site), "-Output", File("i.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_THAT(run.Output, HasSubstr("\n[DeviceInputs]\nR3300ID=" + Key(site) +
                                              "\nList DeviceInputs\nTDeviceInputAmbientTemperature\n"
                                              "TDeviceInputStringVoltage\nTDeviceInputCurrent\n"
                                              "TDeviceInputMonoblockVoltage\nTDeviceInputMonoblockVoltage\n"
                                              "TDeviceInputStringVoltage\n"));

    const TLines lines = ReadLines(File("i.csv"));
    ASSERT_FALSE(lines.empty());
    // The short date and long time of en_GB.
    const std::regex title(R"(North Depot \(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\))");
    EXPECT_TRUE(std::regex_match(lines[0], title)) << lines[0];
    TLines headers;
    for (const std::string &line : lines)
        if (line.ends_with(")") && line.find('(') != std::string::npos && &line != &lines[0])
            headers.push_back(line);
    EXPECT_EQ(headers, (TLines{"String Voltage (1)", "String Current (1)", "String Temperature (0)",
                               "Monoblock Voltage (2)", "Monoblock Impedance (0)", "Monoblock Post Temperature (0)",
                               "String Voltage (1)", "String Current (1)", "String Temperature (0)",
                               "Monoblock Voltage (2)", "Monoblock Impedance (0)", "Monoblock Post Temperature (0)"}));
    EXPECT_THAT(lines, ::testing::Contains("-1000000.0,4.0,0.0,0.0,0.0,0.0,0.0"));
    EXPECT_THAT(lines, ::testing::Contains("2,13.6000003814697,null,0,0,0,0"));
}

TEST_F(DeviceInputsProgram, AKeyNoMonitorHasWritesTheTitleAlone)
{
    StoreSite();
    const TConsoleRun run =
        Run({"-DeviceInputs", "-Database", Database(), "-R3300ID", "999", "-Output", File("i.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const TLines lines = ReadLines(File("i.csv"));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].starts_with("Unknown system (")) << lines[0];
    EXPECT_THAT(run.Output, HasSubstr("List DeviceInputs\nComplete\n"));
}

TEST_F(DeviceInputsProgram, RefusesWhatItCannotRun)
{
    const std::string missing = File("none.fdb");
    struct Case {
        TLines arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"-DeviceInputs", "-Database", Database(), "-R3300ID", "1"}, "Nothing to do. No task was specified"},
        {{"-DeviceInputs", "-Database", Database(), "-Output", "o.csv"}, "Nothing to do. No task was specified"},
        {{"-DeviceInputs", "-Database", Database(), "-R3300ID", "x1", "-Output", "o.csv"},
         "Connect:Invalid R3300ID:x1"},
        {{"-DeviceInputs", "-Database", missing, "-R3300ID", "x1", "-Output", "o.csv"}, "Missing database:" + missing},
    };
    for (const Case &c : cases) {
        const TConsoleRun run = Run(c.arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.error;
        EXPECT_THAT(run.Output, HasSubstr("[DeviceInputs Error]\n" + c.error + "\n")) << run.Output;
        EXPECT_FALSE(std::filesystem::exists(File("o.csv")));
    }
    // Errors while it runs end with the error line: a file that cannot be
    // written, an account the database refuses.
    const TConsoleRun run =
        Run({"-DeviceInputs", "-Database", Database(), "-R3300ID", "1", "-Output", File("no/such/o.csv")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_THAT(run.Output, HasSubstr("Complete\nEInOutError: Cannot write the file "));

    FHome.StoreCredentials(Params().User, "not-the-password");
    const TConsoleRun refused =
        Run({"-DeviceInputs", "-Database", Database(), "-R3300ID", "1", "-Output", File("o.csv")});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_THAT(refused.Output,
                HasSubstr("[DeviceInputs]\nComplete\nEFbError: Your user name and password are not defined."))
        << refused.Output;
    EXPECT_FALSE(std::filesystem::exists(File("o.csv")));
}

// The monitoring server builds the tables: on a database without them the
// console builds none and ends at once with the error saying so.
TEST_F(DeviceInputsProgram, ADatabaseWithoutTablesIsRefusedAndLeftAsItIs)
{
    const TScratchDatabase empty(TScratchDatabase::TKind::Server);
    const TConsoleRun run = Run({"-DeviceInputs", "-Database", empty.FilePath().string(), "-R3300ID", "1", "-Output",
                                 File("o.csv")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_THAT(run.Output, HasSubstr("are not built (missing: table META_): the monitoring server CvMonitorServer "
                                      "builds them at its first start on a new database"))
        << run.Output;
    EXPECT_FALSE(std::filesystem::exists(File("o.csv")));
    TFbAttachment attachment = TFbAttachment::Attach(empty.Params());
    TFbTransaction transaction(attachment);
    TFbStatement tables(transaction, "select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0");
    tables.Open(transaction);
    EXPECT_EQ(tables.Column(0).AsInteger(), 0);
}

} // namespace
