// The memory select dialog against the views world's server: the enabled
// systems it lists, and what it offers and returns by their models. North
// is an R3300 and South an R3302; East has no connection and is never
// listed.

#include "client/views/tests/ViewsWorld.h"

#include "KroShare/uIntegerList.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/views/uMemorySelectDialog.h"
#include "model/sites/uConnectionInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

std::vector<std::string> Entries(const QComboBox &box)
{
    std::vector<std::string> texts;
    for (int i = 0; i < box.count(); ++i)
        texts.push_back(box.itemText(i).toStdString());
    return texts;
}

std::vector<int> Types(const TMemorySelectDialog &dialog)
{
    std::vector<int> types;
    for (int i = 0; i < dialog.MemoryTypes().Count(); ++i)
        types.push_back(dialog.MemoryTypes().Get(i));
    return types;
}

// What the dialog offers: each box's state as "<caption>:<enabled><checked>"
// ("e"/"-", "x"/"-") for the boxes shown, and whether the note is.
struct TOffer {
    std::vector<std::string> Boxes;
    bool Note = false;
};

TOffer Offer(const TMemorySelectDialog &dialog)
{
    TOffer offer;
    for (const QCheckBox *box : {dialog.cbDeleteMemories, dialog.cbLimits, dialog.cbCharge, dialog.cbDischarge,
                                 dialog.cbLongTerm, dialog.cbOhmic, dialog.cbMapping})
        if (!box->isHidden())
            offer.Boxes.push_back(box->text().toStdString() + ":" + (box->isEnabled() ? "e" : "-") +
                                  (box->isChecked() ? "x" : "-"));
    offer.Note = !dialog.lbNote->isHidden();
    return offer;
}

class MemorySelectDialog : public ViewsWorld {
protected:
    void TearDown() override
    {
        for (const int link : {World().R3300Link(), World().R3302Link()})
            SetConnectionEnabled(link, true);
        ViewsWorld::TearDown();
    }

    // The connection enabled or disabled through the server, and the
    // client's cache told so.
    void SetConnectionEnabled(int link, bool enabled)
    {
        TCvR3300GuiMgr &controllers = Client->Controllers();
        const TConnectionInfo *info = controllers.GetConnectionInfo(link);
        ASSERT_NE(info, nullptr);
        if (info->GetEnabled() == enabled)
            return;
        std::unique_ptr<TItem> copy = info->ItemClass()->Create();
        copy->Assign(*info);
        auto &connection = static_cast<TConnectionInfo &>(*copy);
        connection.SetEnabled(enabled);
        ServerCalls().SaveConnectionInfo(connection);
        ASSERT_TRUE(Client->RunUntil([&] {
            const TConnectionInfo *now = controllers.GetConnectionInfo(link);
            return now && now->GetEnabled() == enabled;
        }));
    }
};

} // namespace

// Both models listed and "All" chosen: every kind and the delete option
// offered with the starred captions and the note. OK without touching the
// picker gives "All" and no string (the string list is still empty), the
// kinds in their fixed order and the delete flag.
TEST_F(MemorySelectDialog, BothModelsWithAllChosenShowTheStarredChoicesAndOkReturnsThePickersKey)
{
    TMemorySelectDialog dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Memory Download");
    EXPECT_EQ(dialog.Title(), "Memory download");
    EXPECT_EQ(Entries(*dialog.cbSites), (std::vector<std::string>{"All", "North", "South"}));
    EXPECT_EQ(dialog.cbSites->Selected(), TMemorySelectDialog::AllSystems);
    EXPECT_EQ(dialog.SingleMonitorType(), -2);
    EXPECT_EQ(dialog.cbStrings->count(), 0);
    const TOffer offer = Offer(dialog);
    EXPECT_EQ(offer.Boxes, (std::vector<std::string>{"Delete memory after downloading *:ex", "Monitor Limits:ex",
                                                     "Charge:ex", "Discharge:ex", "Long-term:ex",
                                                     "Ohmic long-term *:ex"}));
    EXPECT_TRUE(offer.Note);

    dialog.bnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.R3300ID(), TMemorySelectDialog::AllSystems);
    EXPECT_EQ(dialog.MBString(), TMemorySelectDialog::NoString);
    EXPECT_EQ(Types(dialog), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(dialog.DeleteMemoriesAfterDownload());
}

// Choosing a system lists its strings after "All" and offers what its model
// has; choosing "All" again leaves only "All", disabled. Cancel reads the
// result too.
TEST_F(MemorySelectDialog, ChoosingASystemOffersWhatItsModelHas)
{
    TMemorySelectDialog dialog;
    dialog.cbSites->setCurrentIndex(dialog.cbSites->findData(Seed().North));
    EXPECT_EQ(dialog.SelectedMonitorType(), 1);
    EXPECT_EQ(Entries(*dialog.cbStrings), (std::vector<std::string>{"All", "String 1", "String 2, Rack B"}));
    EXPECT_TRUE(dialog.cbStrings->isEnabled());
    EXPECT_EQ(dialog.cbStrings->currentIndex(), 0);
    TOffer offer = Offer(dialog);
    EXPECT_EQ(offer.Boxes, (std::vector<std::string>{"Delete memory after downloading:e-", "Monitor Limits:ex",
                                                     "Charge:ex", "Discharge:ex", "Long-term:ex",
                                                     "Ohmic long-term:ex"}));
    EXPECT_FALSE(offer.Note);
    dialog.cbStrings->setCurrentIndex(2);
    dialog.cbDeleteMemories->setChecked(true);
    dialog.bnOk->click();
    EXPECT_EQ(dialog.R3300ID(), Seed().North);
    EXPECT_EQ(dialog.MBString(), 2);
    EXPECT_EQ(Types(dialog), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(dialog.DeleteMemoriesAfterDownload());

    TMemorySelectDialog r3302;
    r3302.cbSites->setCurrentIndex(r3302.cbSites->findData(Seed().South));
    EXPECT_EQ(r3302.SelectedMonitorType(), 2);
    EXPECT_EQ(Entries(*r3302.cbStrings), (std::vector<std::string>{"All", "South String 1"}));
    offer = Offer(r3302);
    EXPECT_EQ(offer.Boxes,
              (std::vector<std::string>{"Monitor Limits:ex", "Charge:ex", "Discharge:ex", "Long-term:ex"}));
    EXPECT_FALSE(offer.Note);
    r3302.cbSites->setCurrentIndex(r3302.cbSites->findData(TMemorySelectDialog::AllSystems));
    EXPECT_EQ(Entries(*r3302.cbStrings), std::vector<std::string>{"All"});
    EXPECT_FALSE(r3302.cbStrings->isEnabled());
    r3302.cbSites->setCurrentIndex(r3302.cbSites->findData(Seed().South));
    r3302.bnCancel->click();
    EXPECT_EQ(r3302.result(), QDialog::Rejected);
    EXPECT_EQ(r3302.R3300ID(), Seed().South);
    EXPECT_EQ(r3302.MBString(), TMemorySelectDialog::AllStrings);
    EXPECT_EQ(Types(r3302), (std::vector<int>{0, 1, 2, 4})) << "no ohmic long-term";
    EXPECT_FALSE(r3302.DeleteMemoriesAfterDownload());
}

// Enabled systems of one model only: that model's choices from the start,
// whatever the picker shows.
TEST_F(MemorySelectDialog, OneModelListedOffersThatModelsChoicesFromTheStart)
{
    SetConnectionEnabled(World().R3300Link(), false);
    {
        TMemorySelectDialog dialog;
        EXPECT_EQ(Entries(*dialog.cbSites), (std::vector<std::string>{"All", "South"}));
        EXPECT_EQ(dialog.SingleMonitorType(), 2);
        const TOffer offer = Offer(dialog);
        EXPECT_EQ(offer.Boxes,
                  (std::vector<std::string>{"Monitor Limits:ex", "Charge:ex", "Discharge:ex", "Long-term:ex"}));
        EXPECT_FALSE(offer.Note);
        dialog.bnOk->click();
        EXPECT_EQ(Types(dialog), (std::vector<int>{0, 1, 2, 4}));
        EXPECT_FALSE(dialog.DeleteMemoriesAfterDownload());
    }
    SetConnectionEnabled(World().R3300Link(), true);
    SetConnectionEnabled(World().R3302Link(), false);
    {
        TMemorySelectDialog dialog;
        EXPECT_EQ(Entries(*dialog.cbSites), (std::vector<std::string>{"All", "North"}));
        EXPECT_EQ(dialog.SingleMonitorType(), 1);
        const TOffer offer = Offer(dialog);
        EXPECT_EQ(offer.Boxes, (std::vector<std::string>{"Delete memory after downloading:e-", "Monitor Limits:ex",
                                                         "Charge:ex", "Discharge:ex", "Long-term:ex",
                                                         "Ohmic long-term:ex"}));
        EXPECT_FALSE(offer.Note);
        dialog.bnOk->click();
        EXPECT_EQ(Types(dialog), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_FALSE(dialog.DeleteMemoriesAfterDownload());
    }
}
