#include "client/foundation/uCustomItemsComboBox.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestRecords.h"

#include <QAbstractItemView>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A record drop-down over a list of parts that announces its changes.
class RecordDropDown : public ::testing::Test {
protected:
    RecordDropDown()
    {
        SendSignalSlots(true);
        RegisterTestRecordClasses();
        for (const auto &[key, name] : std::vector<std::pair<int, std::string>>{{10, "ten"}, {20, "twenty"}, {30, "thirty"}})
            AddPart(key, name);
    }
    ~RecordDropDown() override { SendSignalSlots(Signalling); }

    TTestPart *AddPart(int key, const std::string &name)
    {
        TTestPart *part = Parts->Add();
        part->SetTestPartID(key);
        part->SetName(name);
        part->EndUpdate();
        return part;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (int index = 0; index < Box.count(); ++index)
            texts.push_back(Box.itemText(index).toStdString());
        return texts;
    }

    const bool Signalling = SignalSlotsEnabled();
    std::unique_ptr<TTestParts> Parts = std::make_unique<TTestParts>();
    TItemsComboBox Box;
};

TEST_F(RecordDropDown, EntriesHoldTheirRecordsKeysAndTheTextsOfTheDisplayField)
{
    Box.SetDisplayFieldName("Name");
    Box.SetKroItems(Parts.get());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ten", "twenty", "thirty"}));
    EXPECT_EQ(Box.currentIndex(), -1);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(Box.KroItem(index), Parts->GetItem(index));
        EXPECT_EQ(Box.itemData(index, ItemPrimaryKeyRole).toInt(), (index + 1) * 10);
    }

    Box.SetDisplayFieldName("Colour");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"", "", ""}));
    Box.SetDisplayFieldName("");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TestPart", "TestPart", "TestPart"}));
}

TEST_F(RecordDropDown, TheViewsEventMayReplaceEveryText)
{
    std::vector<std::string> asked;
    Box.SetOnGetDisplayData([&](TItemsComboBox &sender, const std::string &field, TItem *item, std::string &data) {
        asked.push_back(field + ":" + data);
        if (&sender == &Box)
            data += " #" + std::to_string(item->GetPrimaryKey());
    });
    Box.SetDisplayFieldName("Name");
    asked.clear();
    Box.SetKroItems(Parts.get());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ten #10", "twenty #20", "thirty #30"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"Name:ten", "Name:twenty", "Name:thirty"}));
}

TEST_F(RecordDropDown, RecordsAndKeysSelectTheFirstEntryWithTheKey)
{
    AddPart(0, "zero");
    AddPart(20, "again");
    Box.SetDisplayFieldName("Name");
    Box.SetKroItems(Parts.get());
    EXPECT_EQ(Box.CurrentPrimaryKey(), -1);
    EXPECT_EQ(Box.CurrentItem(), nullptr);

    Box.SetCurrentPrimaryKey(20);
    EXPECT_EQ(Box.currentText(), "twenty");
    EXPECT_EQ(Box.CurrentItem(), Parts->GetItem(1));
    // Key 0 selects nothing although a record has it.
    Box.SetCurrentPrimaryKey(0);
    EXPECT_EQ(Box.currentIndex(), -1);
    Box.SetCurrentPrimaryKey(30);
    Box.SetCurrentPrimaryKey(99);
    EXPECT_EQ(Box.currentIndex(), -1);

    Box.SetCurrentItem(Parts->GetItem(4));
    EXPECT_EQ(Box.currentText(), "twenty");
    Box.SetCurrentItem(nullptr);
    EXPECT_EQ(Box.CurrentPrimaryKey(), -1);
}

// A record added by another operator re-sorts the list: the drop-down keeps
// the record, not the position.
TEST_F(RecordDropDown, AChangeOfTheListKeepsTheSelectedRecordByItsKey)
{
    Box.SetDisplayFieldName("Name");
    Box.SetKroItems(Parts.get());
    Box.SetCurrentPrimaryKey(20);
    std::vector<int> shown;
    QObject::connect(&Box, &QComboBox::currentIndexChanged, [&](int index) { shown.push_back(index); });

    {
        TListUpdate bracket(*Parts);
        Parts->SetSortFields("Name");
        Parts->Sort();
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ten", "thirty", "twenty"}));
    EXPECT_EQ(Box.CurrentPrimaryKey(), 20);
    EXPECT_EQ(Box.currentText(), "twenty");
    {
        TListUpdate bracket(*Parts);
        AddPart(5, "five");
        Parts->Sort();
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{"five", "ten", "thirty", "twenty"}));
    EXPECT_EQ(Box.CurrentItem(), Parts->GetItem(3));

    Parts->Delete(3);
    EXPECT_EQ(Box.currentIndex(), -1);
    Parts->Delete(0);
    EXPECT_EQ(Box.currentIndex(), -1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ten", "thirty"}));
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), -1);
}

TEST_F(RecordDropDown, AFreedListLeavesTheDropDownEmptyAndWithoutAList)
{
    auto box = std::make_unique<TItemsComboBox>();
    TTestParts other;
    box->SetKroItems(Parts.get());
    box->SetCurrentPrimaryKey(10);
    Parts.reset();
    EXPECT_EQ(box->KroItems(), nullptr);
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(box->CurrentItem(), nullptr);

    // Another list's end is not this drop-down's business.
    box->SetKroItems(&other);
    {
        TTestParts passing;
        SignalIntoPipe(&passing, box.get());
    }
    EXPECT_EQ(box->KroItems(), &other);
    box.reset();
    other.Add()->EndUpdate();
}

TEST_F(RecordDropDown, ReadOnlyIgnoresTheMouseAndTheWheel)
{
    Box.SetKroItems(Parts.get());
    Box.SetCurrentPrimaryKey(10);
    Box.show();
    Box.SetReadOnly(true);
    QTest::mouseClick(&Box, Qt::LeftButton);
    EXPECT_FALSE(Box.view()->isVisible());
    QWheelEvent wheel(QPointF(5, 5), Box.mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&Box, &wheel);
    EXPECT_EQ(Box.CurrentPrimaryKey(), 10);

    Box.SetReadOnly(false);
    QCoreApplication::sendEvent(&Box, &wheel);
    EXPECT_EQ(Box.CurrentPrimaryKey(), 20);
}

} // namespace
