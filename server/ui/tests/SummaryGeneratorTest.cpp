#include "qtplatform/tests/QtTestApplication.h"
#include "server/engine/tests/EngineDataDatabase.h"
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
        FForm = std::make_unique<TFormSummaryGenerator>(FDialogs, seed);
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
    static std::vector<TDeviceInputSummary *> Generated(TDeviceInputSummarys &into)
    {
        TVeltoServerEngine engine;
        engine.GetSummaryDatas(TIntegerList{}, into, DateTimeOf(SampleDay) + 1, EncodeDate(2030, 1, 1));
        std::vector<TDeviceInputSummary *> list;
        for (TDeviceInputSummary *summary : into.Records())
            list.push_back(summary);
        return list;
    }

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

} // namespace
