#include "qtplatform/tests/QtTestApplication.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/ui/uFormSummaryGenerator.h"
#include "testing/uScriptedDialogs.h"

#include "KroShare/uKroDateTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

using namespace kroshare;
using namespace server;

namespace {

const QDate SampleDay(2026, 3, 14);
const QDate StartDay(2026, 4, 1);

TDateTime DateTimeOf(const QDate &date)
{
    return EncodeDate(date.year(), date.month(), date.day());
}

// A site with inputs on the server's database, and the form on it, its
// dialogs answered by a script.
class SummaryGenerator : public EngineDataDatabase {
protected:
    SummaryGenerator() : EngineDataDatabase(TScratchDatabase::TKind::Server) {}

    static int AddSummary(int deviceInputId, TDateTime time, float min, float average, float max)
    {
        return Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
            summary.SetDeviceInputID(deviceInputId);
            summary.SetInputTime(time);
            summary.SetMin(min);
            summary.SetAverage(average);
            summary.SetMax(max);
        });
    }

    void MakeForm(std::uint32_t seed = 27)
    {
        FForm = std::make_unique<TFormSummaryGenerator>(FServices, FDialogs, seed);
    }

    template <typename T>
    T &Child(const char *name) const
    {
        T *child = FForm->findChild<T *>(name);
        EXPECT_NE(child, nullptr) << name;
        return *child;
    }

    void Click(const char *button) { Child<QPushButton>(button).click(); }

    void SetDays(const QDate &sample, const QDate &start, int count)
    {
        Child<QDateEdit>("dtSampleDate").setDate(sample);
        Child<QDateEdit>("dtStartDate").setDate(start);
        Child<QSpinBox>("edCount").setValue(count);
    }

    QStringList StatusLines() const
    {
        return Child<QPlainTextEdit>("mStatus").toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    QTreeWidgetItem *Row(int deviceInputId) const
    {
        const QTreeWidget &list = Child<QTreeWidget>("lvInputs");
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            if (list.topLevelItem(i)->text(0) == QString::number(deviceInputId))
                return list.topLevelItem(i);
        return nullptr;
    }

    // The stored summaries after the sample day, by input and day.
    std::vector<TDeviceInputSummary *> Generated(TDeviceInputSummarys &into) const
    {
        TVeltoServerEngine engine(FServices);
        engine.Measurements().GetSummaryDatas(TIntegerList{}, into, DateTimeOf(SampleDay) + 1, EncodeDate(2030, 1, 1));
        std::vector<TDeviceInputSummary *> list;
        for (TDeviceInputSummary *summary : into.Records())
            list.push_back(summary);
        return list;
    }

    const TServerServices FServices{ServerParameters()};
    TScriptedDialogs FDialogs;
    std::unique_ptr<TFormSummaryGenerator> FForm;
};

TEST_F(SummaryGenerator, TheSiteListHoldsEveryStoredController)
{
    const int first = Stored<TCvR3300>([](TCvR3300 &c) { c.SetSiteName("North"); });
    const int second = Stored<TCvR3300>([](TCvR3300 &c) { c.SetSiteName("South"); });
    MakeForm();
    const QComboBox &sites = Child<QComboBox>("cbSites");
    ASSERT_EQ(sites.count(), 2);
    EXPECT_EQ(sites.currentIndex(), 0);
    std::map<QString, int> listed;
    for (int i = 0; i < sites.count(); ++i)
        listed[sites.itemText(i)] = sites.itemData(i).toInt();
    EXPECT_EQ(listed, (std::map<QString, int>{{"North", first}, {"South", second}}));
}

TEST_F(SummaryGenerator, GoWithoutLoadSavesNoSummaries)
{
    StoreController();
    MakeForm();
    Click("ButtonGo");
    EXPECT_EQ(StatusLines(), (QStringList{"Generating Summaries...", "Saving Summaries...", "Saved:0 Summaries"}));
    TDeviceInputSummarys stored;
    EXPECT_TRUE(Generated(stored).empty());
}

// A site also has inputs of kinds the form does not generate (humidity,
// ripple): they load, named by their kind's number where the kind has no
// description, and get summaries with only time and input.
TEST_F(SummaryGenerator, InputsOfOtherKindsLoadAndGetEmptySummaries)
{
    const int site = StoreController();
    const int humidity = AddInput(site, 1, 0, 2, 10);
    const int ripple = AddInput(site, 1, 3, 3, 8);
    AddSummary(humidity, DateTimeOf(SampleDay), 40, 45, 50);
    MakeForm();
    SetDays(SampleDay, StartDay, 2);
    Click("ButtonLoad");
    EXPECT_TRUE(FDialogs.Shown().empty());
    ASSERT_TRUE(Row(humidity) && Row(ripple));
    EXPECT_EQ(Row(humidity)->text(1), "10");
    EXPECT_EQ(Row(ripple)->text(1), "8");
    Click("ButtonGo");
    EXPECT_EQ(StatusLines().back(), "Saved:4 Summaries");
    TDeviceInputSummarys stored;
    for (const TDeviceInputSummary *summary : Generated(stored))
        EXPECT_EQ(std::make_tuple(summary->GetMin(), summary->GetAverage(), summary->GetMax()),
                  std::make_tuple(0.0F, 0.0F, 0.0F));
}

// A voltage input with a summary on the sample day and an impedance input
// without one, loaded into the form.
class LoadedSite : public SummaryGenerator {
protected:
    void SetUp() override
    {
        FSite = StoreController();
        FVoltage = AddInput(FSite, 2, 5, 3, 1);
        FImpedance = AddInput(FSite, 2, 5, 3, 5);
        AddSummary(FVoltage, DateTimeOf(SampleDay) + 0.5, 12.0F, 12.5F, 13.0F);
        AddSummary(FVoltage, DateTimeOf(SampleDay) - 1, 1, 1, 1);  // another day
        MakeForm();
        SetDays(SampleDay, StartDay, 3);
        Click("ButtonLoad");
    }

    int FSite = 0;
    int FVoltage = 0;
    int FImpedance = 0;
};

// The list shows each input with its base; the input without one gets a
// base of zeros, a status line and a red row.
TEST_F(LoadedSite, LoadShowsEachInputWithItsBaseAndMarksAMissingOne)
{
    EXPECT_EQ(StatusLines(), QStringList{"missing summary for device input id:" + QString::number(FImpedance)});
    const QTreeWidgetItem *voltage = Row(FVoltage);
    const QTreeWidgetItem *impedance = Row(FImpedance);
    ASSERT_TRUE(voltage && impedance);
    EXPECT_EQ(voltage->text(1), "String 2 Monoblock 5 voltage");
    EXPECT_EQ((QStringList{voltage->text(2), voltage->text(3), voltage->text(4)}), (QStringList{"12", "12.5", "13"}));
    EXPECT_EQ((QStringList{impedance->text(2), impedance->text(3), impedance->text(4)}), (QStringList{"0", "0", "0"}));
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(impedance->background(column).color(), QColor(Qt::red)) << column;
        EXPECT_NE(voltage->background(column).color(), QColor(Qt::red)) << column;
    }
    EXPECT_TRUE(FDialogs.Shown().empty());
}

// Count 3 over two inputs: six summaries, one per input on each of the
// three days after the start, each value its base plus an offset within its
// group's bounds (the missing base counts as zeros).
TEST_F(LoadedSite, GoStoresOneSummaryPerInputAndDayWithinTheOffsets)
{
    Click("ButtonGo");
    EXPECT_EQ(StatusLines(), (QStringList{"Generating Summaries...", "Saving Summaries...", "Saved:6 Summaries"}));
    TDeviceInputSummarys stored;
    const std::vector<TDeviceInputSummary *> generated = Generated(stored);
    ASSERT_EQ(generated.size(), 6U);
    std::map<std::pair<int, double>, int> perInputAndDay;
    for (const TDeviceInputSummary *summary : generated) {
        ++perInputAndDay[{summary->GetDeviceInputID(), summary->GetInputTime().Value}];
        const bool voltage = summary->GetDeviceInputID() == FVoltage;
        const double spread = voltage ? 0.1 + 1e-5 : 100 + 1e-3;
        const float values[] = {summary->GetMin(), summary->GetAverage(), summary->GetMax()};
        const double bases[] = {voltage ? 12.0 : 0, voltage ? 12.5 : 0, voltage ? 13.0 : 0};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(values[i], bases[i], spread) << summary->GetDeviceInputID();
    }
    std::map<std::pair<int, double>, int> expected;
    for (int day = 1; day <= 3; ++day)
        for (const int input : {FVoltage, FImpedance})
            expected[{input, (DateTimeOf(StartDay) + day).Value}] = 1;
    EXPECT_EQ(perInputAndDay, expected);
    EXPECT_TRUE(FDialogs.Shown().empty());
}

// With "Generate Impedance" off the impedance input still gets a summary a
// day, holding only its time and input.
TEST_F(LoadedSite, AnUncheckedKindGetsSummariesWithOnlyTimeAndInput)
{
    Child<QLineEdit>("edMinImpedance").setText("50");
    Child<QLineEdit>("edMaxImpedance").setText("60");
    Child<QCheckBox>("cbImpedance").setChecked(false);
    Click("ButtonGo");
    TDeviceInputSummarys stored;
    int impedance = 0;
    for (const TDeviceInputSummary *summary : Generated(stored)) {
        if (summary->GetDeviceInputID() != FImpedance)
            continue;
        ++impedance;
        EXPECT_EQ(std::make_tuple(summary->GetMin(), summary->GetAverage(), summary->GetMax()),
                  std::make_tuple(0.0F, 0.0F, 0.0F));
    }
    EXPECT_EQ(impedance, 3);
}

// An offset that is no number shows the conversion error and stores
// nothing; so does one that is no finite number, which would otherwise be
// stored as a value.
TEST_F(LoadedSite, AnOffsetThatIsNoNumberShowsTheErrorAndStoresNothing)
{
    const struct {
        const char *Field;
        const char *Text;
    } cases[] = {
        {"edMinVoltage", "abc"}, {"edMaxVoltage", ""},  {"edMinImpedance", "1,5"},
        {"edMaxImpedance", "nan"}, {"edMinVoltage", "inf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        QLineEdit &field = Child<QLineEdit>(c.Field);
        const QString before = field.text();
        field.setText(c.Text);
        FDialogs.Clear();
        Click("ButtonGo");
        const auto shown = FDialogs.Shown();
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0].Text, "'" + std::string(c.Text) + "' is not a valid floating point value");
        EXPECT_EQ(shown[0].Type, platform::TMsgDlgType::Error);
        TDeviceInputSummarys stored;
        EXPECT_TRUE(Generated(stored).empty());
        field.setText(before);
    }
}

// Update sets the selected row's base from the edit fields, which the next
// run starts from; a value that is no number changes nothing.
TEST_F(LoadedSite, UpdateChangesTheSelectedBase)
{
    Child<QTreeWidget>("lvInputs").setCurrentItem(Row(FImpedance));
    EXPECT_EQ(Child<QLineEdit>("edID").text(), QString::number(FImpedance));
    EXPECT_EQ(Child<QLineEdit>("edAverage").text(), "0");

    Child<QLineEdit>("edMin").setText("400");
    Child<QLineEdit>("edAverage").setText("x");
    Child<QLineEdit>("edMax").setText("600");
    Click("ButtonUpdate");
    EXPECT_EQ(FDialogs.Messages(), std::vector<std::string>{"'x' is not a valid floating point value"});
    EXPECT_EQ(Row(FImpedance)->text(2), "0");

    Child<QLineEdit>("edAverage").setText("500");
    Click("ButtonUpdate");
    const QTreeWidgetItem *impedance = Row(FImpedance);
    EXPECT_EQ((QStringList{impedance->text(2), impedance->text(3), impedance->text(4)}),
              (QStringList{"400", "500", "600"}));
    EXPECT_NE(impedance->background(0).color(), QColor(Qt::red));

    Child<QSpinBox>("edCount").setValue(1);
    Click("ButtonGo");
    TDeviceInputSummarys stored;
    for (const TDeviceInputSummary *summary : Generated(stored)) {
        if (summary->GetDeviceInputID() == FImpedance) {
            EXPECT_NEAR(summary->GetAverage(), 500, 100.001);
        }
    }
}

} // namespace
