/*
 * These tests drive the dialog through its widgets, save with "OK" and read the site logs back
 * from the server to compare each stored field. The strings of the system "North" are stored when
 * the suite is set up, and the lists, blocks and keys expected below rest on them. New entries are
 * found by comparing log keys from before and after a save, so a test need not know how many
 * entries the system already has. The last tests cover the states of "OK", the layout of the
 * charger box and a save that the server refuses.
 */
#include "client/settings/uSiteLogEntryDialog.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uDateEdit.h"
#include "client/settings/tests/SettingsWorld.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uSiteLog.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <set>

using namespace model;

namespace {

// North's strings as its inputs define them: string 1 "Bank Z" with
// monoblocks 1 to 8, string 2 "Bank A" without monoblock inputs; the names
// sort the other way round from the numbers.
void StoreNorthStrings(TR3300HandlerWorld &world)
{
    // Each call stores one input for the world's system. A string's own input is level 2, type
    // "3", block 0; a monoblock's is level 3, type "1", with its number as the block.
    const auto input = [&](int stringNumber, int level, const char *type, int block, const std::string &name) {
        Stored<TDeviceInput>([&](TDeviceInput &in) {
            in.SetR3300ID(world.R3300());
            in.SetMBStringNum(stringNumber);
            in.SetDeviceLevel(level);
            in.SetDeviceType(type);
            in.SetMBNum(block);
            in.SetDeviceName(name);
        });
    };
    input(1, 2, "3", 0, "Bank Z");
    // The bounds are inclusive: blocks 1 to 8 make eight entries in the block list. Other tests
    // pick "5" and "8" and expect "7" for an existing entry, so a shorter range would break them.
    for (int block = 1; block <= 8; ++block)
        input(1, 3, "1", block, "MB" + std::to_string(block));
    // With no level 3 input, string 2 gives an empty block list. As "Bank A" also sorts first,
    // this is what the monoblock panel starts with.
    input(2, 2, "3", 0, "Bank A");
}

// Reads a list from top to bottom as text and key, so that one comparison covers order, wording
// and keys together. Item data that is no number reads as 0.
std::vector<std::pair<QString, int>> Entries(const QComboBox &list)
{
    std::vector<std::pair<QString, int>> entries;
    for (int i = 0; i < list.count(); ++i)
        entries.emplace_back(list.itemText(i), list.itemData(i).toInt());
    return entries;
}

// Selects an entry by its exact text. setCurrentIndex reports a changed index but does not emit
// activated, so a list that waits for the operator's own choice needs that signal as well, as in
// the picker test below.
void Choose(QComboBox &list, const QString &text)
{
    const int index = list.findText(text);
    // A failed ASSERT leaves just this helper; the test itself goes on with the selection
    // unchanged.
    ASSERT_GE(index, 0) << text.toStdString();
    list.setCurrentIndex(index);
}

} // namespace

// The helpers are static because they work on the server and seed that the whole suite shares, not
// on the state of one test.
class SiteLogEntryDialog : public SettingsWorld {
protected:
    // Runs once for the suite; StoreNorthStrings is handed over as the step that adds this suite's
    // own inputs to the world.
    static void SetUpTestSuite() { SetUpSettingsWorld({}, StoreNorthStrings); }

    static std::vector<std::unique_ptr<TSiteLog>> NorthLogs()
    {
        TSiteLogs logs;
        // The values count days, so the window reaches about ten years to either side of the
        // seeded log day. An entry dated outside it would be missing here and a test would take it
        // for not stored.
        ServerCalls().GetSiteLogs(North(), TDateTime(Seed().LogDay.Value - 3650), TDateTime(Seed().LogDay.Value + 3650),
                                  logs);
        std::vector<std::unique_ptr<TSiteLog>> copies;
        // The records are raw pointers out of the local `logs`, so each is assigned to an object
        // of its own that the caller can keep after this method returns.
        for (const TSiteLog *log : logs.Records()) {
            copies.push_back(TSiteLog::Create());
            copies.back()->Assign(*log);
        }
        return copies;
    }
    // The entries stored since `before` was read.
    static std::vector<std::unique_ptr<TSiteLog>> NewLogs(const std::set<int> &before)
    {
        std::vector<std::unique_ptr<TSiteLog>> added = NorthLogs();
        // Drops what was there before: with keys 4 and 5 in `before` and 4, 5 and 6 stored now,
        // the entry 6 is left. An entry changed under its old key does not count as new.
        std::erase_if(added, [&](const auto &log) { return before.count(log->GetSiteLogID()) > 0; });
        return added;
    }
    // A set serves both uses: the lookup in NewLogs and the comparison of the whole contents after
    // a refused save.
    static std::set<int> LogKeys()
    {
        std::set<int> keys;
        for (const auto &log : NorthLogs())
            keys.insert(log->GetSiteLogID());
        return keys;
    }
};

// Each kind saved through the dialog is stored as the fields say: "All"
// and "None" as -2 and -3, the replacements with their block, failure and
// battery types; the charger fields come from the system's site record.
TEST_F(SiteLogEntryDialog, SavesEachKindAsItsFieldsSay)
{
    // A null Block or FailureType means that the case leaves that list alone, and the matching
    // expected value is then 0. The name also goes into the comment that is saved, so each entry
    // can be told apart.
    struct TCase {
        const char *Name;
        TFailureTypeCatagory Kind;
        const char *String;
        const char *Block;
        const char *FailureType;
        int ExpectedString;
        int ExpectedBlock;
        int ExpectedFailure;
    };
    // The strings are chosen by name but stored by number: "Bank Z" must arrive as 1 and "Bank A"
    // as 2. The monoblock case, for example, picks "Bank Z", "5" and "Swollen case" and expects 1,
    // 5 and the seeded failure key.
    const TCase cases[] = {
        {"general on All", ftcGeneral, "All", nullptr, nullptr, -2, 0, 0},
        {"general on None", ftcGeneral, "None", nullptr, nullptr, -3, 0, 0},
        {"general on a string", ftcGeneral, "Bank Z", nullptr, nullptr, 1, 0, 0},
        {"monoblock", ftcMonoblock, "Bank Z", "5", "Swollen case", 1, 5, Seed().MonoblockFailure},
        {"string", ftcString, "Bank A", nullptr, "String open", 2, 0, Seed().StringFailure},
    };
    for (const TCase &c : cases) {
        // Taken anew for each case, since each one stores an entry. With a single snapshot before
        // the loop, the second case would find two added entries instead of one.
        const std::set<int> before = LogKeys();
        TSiteLogEntryDialog dialog(nullptr, nullptr, nullptr, nullptr);
        dialog.PrepareNew(North());
        dialog.show();
        // A system given to PrepareNew fixes the picker; without one it stays open for a choice,
        // as a later test shows.
        EXPECT_FALSE(dialog.cbSystem->isEnabled()) << c.Name;
        EXPECT_EQ(dialog.cbSystem->Selected(), North()) << c.Name;
        EXPECT_EQ(dialog.edUpsManufacturer->text(), "Chargetec") << c.Name;
        // This holds in the later cases too, although the earlier ones saved "CT-North II": the
        // text edited in an entry must not change the system's own record.
        EXPECT_EQ(dialog.edUpsModel->text(), "CT-North") << c.Name;
        const TDateTime when = EncodeDateTime(2026, 3, 14, 9, 30, 0, 0);
        dialog.dtpDate->SetDateTime(when);
        (c.Kind == ftcGeneral    ? dialog.rbGeneral
         : c.Kind == ftcMonoblock ? dialog.rbMonoblock
                                  : dialog.rbString)
            ->click();
        // The click goes through the radio button as the operator's would. The rest of the case
        // fills the panel of this kind, so it makes no sense to go on if the type did not follow.
        ASSERT_EQ(dialog.EntryType(), c.Kind) << c.Name;
        QPlainTextEdit *memo = c.Kind == ftcGeneral    ? dialog.mmGeneralComment
                               : c.Kind == ftcMonoblock ? dialog.mmMonoblockComment
                                                        : dialog.mmStringComment;
        // The line break and the comma check that the text survives the way to the server and back
        // as one field.
        memo->setPlainText(QStringLiteral("Entry: %1\nsecond line, with a comma").arg(QString::fromLatin1(c.Name)));
        Choose(c.Kind == ftcGeneral    ? *dialog.cbGeneralString
               : c.Kind == ftcMonoblock ? *dialog.cbMonoblockString
                                        : *dialog.cbStringString,
               QString::fromLatin1(c.String));
        // The block comes after the string, because choosing the string fills the block list.
        // Before that it belongs to "Bank A" and has no "5" to find.
        if (c.Block)
            Choose(*dialog.cbBlock, QString::fromLatin1(c.Block));
        if (c.FailureType)
            Choose(c.Kind == ftcMonoblock ? *dialog.cbMonoblockFailureType : *dialog.cbStringFailureType,
                   QString::fromLatin1(c.FailureType));
        // Battery type, batch code and warranty are set for every kind, so the checks after the
        // save are the same for each case.
        Choose(*dialog.cbBatteryType, QStringLiteral("Ampera - AX-200"));
        dialog.edBatchCode->setText(QStringLiteral("BC-9"));
        dialog.chkWarranty->setChecked(false);
        dialog.edUpsModel->setText(QStringLiteral("CT-North II"));
        ASSERT_TRUE(dialog.bnOk->isEnabled()) << c.Name;
        // The events are handled before mouseClick returns, and the save runs within the click, so
        // the result can be read on the next line.
        QTest::mouseClick(dialog.bnOk, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.Name;
        EXPECT_TRUE(Dialogs->Messages().empty()) << c.Name;

        const auto added = NewLogs(before);
        // Must stop the test on failure: front() on an empty vector is undefined.
        ASSERT_EQ(added.size(), 1u) << c.Name;
        const TSiteLog &log = *added.front();
        EXPECT_EQ(log.GetR3300ID(), North()) << c.Name;
        EXPECT_EQ(log.GetLogType(), c.Kind) << c.Name;
        // The memo's "\n" is stored as "\r\n".
        EXPECT_EQ(log.GetComment(), "Entry: " + std::string(c.Name) + "\r\nsecond line, with a comma") << c.Name;
        EXPECT_EQ(log.GetStringNumber(), c.ExpectedString) << c.Name;
        EXPECT_EQ(log.GetMonoblockNumber(), c.ExpectedBlock) << c.Name;
        EXPECT_EQ(log.GetFailureTypeId(), c.ExpectedFailure) << c.Name;
        // A general comment saves the hidden battery fields as they stand.
        EXPECT_EQ(log.GetBatteryTypeId(), Seed().BatteryTypes[1]) << c.Name;
        EXPECT_EQ(log.GetBatchCode(), "BC-9") << c.Name;
        EXPECT_FALSE(log.GetWarranty()) << c.Name;
        EXPECT_EQ(log.GetUpsManufacturer(), "Chargetec") << c.Name;
        EXPECT_EQ(log.GetUpsModel(), "CT-North II") << c.Name;
        // One second, as a fraction of a day of 86400 seconds, allows for rounding in the stored
        // time.
        EXPECT_NEAR(log.GetTimestamp().Value, when.Value, 1.0 / 86400) << c.Name;
    }
}

// The strings by name, the general list headed by "All" and "None"; the
// blocks of the monoblock panel's string; the failure types alphabetical.
TEST_F(SiteLogEntryDialog, ListsTheSystemsStringsBlocksAndTypes)
{
    TSiteLogEntryDialog dialog(nullptr, nullptr, nullptr, nullptr);
    dialog.PrepareNew(North());
    using TEntries = std::vector<std::pair<QString, int>>;
    // Sorting by number would put "Bank Z" (1) before "Bank A" (2), so this order proves the sort
    // by name. The keys of "All" and "None" are negative and cannot be mistaken for a string
    // number.
    EXPECT_EQ(Entries(*dialog.cbGeneralString), (TEntries{{"All", -2}, {"None", -3}, {"Bank A", 2}, {"Bank Z", 1}}));
    EXPECT_EQ(Entries(*dialog.cbMonoblockString), (TEntries{{"Bank A", 2}, {"Bank Z", 1}}));
    EXPECT_EQ(Entries(*dialog.cbStringString), (TEntries{{"Bank A", 2}, {"Bank Z", 1}}));
    EXPECT_EQ(dialog.cbGeneralString->currentText(), "All");
    // The server's own battery and failure types come with the seeded ones.
    const TEntries batteryTypes = Entries(*dialog.cbBatteryType);
    // Looks for text and key as a pair, wherever it stands: position and total count are left open
    // because the server brings entries of its own.
    const auto listed = [](const TEntries &entries, const char *text, int key) {
        return std::find(entries.begin(), entries.end(), std::pair(QString::fromLatin1(text), key)) != entries.end();
    };
    EXPECT_TRUE(listed(batteryTypes, "Ampera - AX-100", Seed().BatteryTypes[0]));
    EXPECT_TRUE(listed(batteryTypes, "Ampera - AX-200", Seed().BatteryTypes[1]));
    EXPECT_EQ(dialog.cbBatteryType->currentIndex(), 0);
    EXPECT_EQ(dialog.gbEntry->title(), " General ");
    // The dialog is not shown in this test, so isVisible would be false for any widget.
    // isVisibleTo asks whether the panel would appear if the dialog did.
    EXPECT_FALSE(dialog.pnBattery->isVisibleTo(&dialog));

    dialog.SetEntryType(ftcMonoblock);
    EXPECT_EQ(dialog.gbEntry->title(), " Monoblock replacement ");
    EXPECT_TRUE(dialog.pnBattery->isVisibleTo(&dialog));
    // "Bank A" comes first and has no monoblock inputs; "Bank Z" has 1 to 8.
    EXPECT_EQ(dialog.cbBlock->count(), 0);
    // Changing the string refills the blocks: from none for "Bank A" to eight for "Bank Z".
    Choose(*dialog.cbMonoblockString, QStringLiteral("Bank Z"));
    ASSERT_EQ(dialog.cbBlock->count(), 8);
    EXPECT_EQ(dialog.cbBlock->itemText(0), "1");
    EXPECT_EQ(dialog.cbBlock->itemText(7), "8");
    const TEntries failureTypes = Entries(*dialog.cbMonoblockFailureType);
    EXPECT_TRUE(listed(failureTypes, "Fuse blown", Seed().GeneralFailure));
    EXPECT_TRUE(listed(failureTypes, "String open", Seed().StringFailure));
    EXPECT_TRUE(listed(failureTypes, "Swollen case", Seed().MonoblockFailure));
    // Equal neighbours pass, since the comparison is a plain less-than on the text; the keys play
    // no part in it.
    EXPECT_TRUE(std::is_sorted(failureTypes.begin(), failureTypes.end(),
                               [](const auto &a, const auto &b) { return a.first < b.first; }));
    EXPECT_EQ(dialog.cbMonoblockFailureType->currentIndex(), 0);
    dialog.SetEntryType(ftcString);
    EXPECT_EQ(dialog.gbEntry->title(), " String replacement ");
    // Both replacement panels must offer the same failure types with the same keys in the same
    // order.
    EXPECT_EQ(Entries(*dialog.cbStringFailureType), failureTypes);
}

// An existing entry fills every field; changed, it is stored under its own
// key.
TEST_F(SiteLogEntryDialog, ChangesAnExistingEntry)
{
    const auto logs = NorthLogs();
    // Takes the first monoblock entry the server returns. The checks below need it to be the
    // seeded one about monoblock 7.
    const auto at = std::find_if(logs.begin(), logs.end(), [](const auto &log) { return log->GetLogType() == ftcMonoblock; });
    ASSERT_NE(at, logs.end());
    // Refers into `logs`, which therefore has to live to the end of the test. It keeps the values
    // from before the change.
    const TSiteLog &stored = **at;

    TSiteLogEntryDialog dialog(nullptr, nullptr, nullptr, nullptr);
    dialog.PrepareExisting(&stored);
    dialog.show();
    EXPECT_FALSE(dialog.cbSystem->isEnabled());
    EXPECT_EQ(dialog.SiteLogID(), stored.GetSiteLogID());
    EXPECT_TRUE(dialog.rbMonoblock->isChecked());
    EXPECT_EQ(dialog.mmMonoblockComment->toPlainText(), "Monoblock 7 replaced");
    EXPECT_EQ(dialog.cbMonoblockString->currentText(), "Bank Z");
    EXPECT_EQ(dialog.cbBlock->currentText(), "7");
    EXPECT_EQ(dialog.cbMonoblockFailureType->currentText(), "Swollen case");
    EXPECT_EQ(dialog.cbBatteryType->currentText(), "Ampera - AX-100");
    EXPECT_EQ(dialog.edBatchCode->text(), "B-2026-07");
    EXPECT_TRUE(dialog.chkWarranty->isChecked());
    EXPECT_NEAR(dialog.dtpDate->DateTime().Value, stored.GetTimestamp().Value, 1.0 / 86400);

    // Just the comment and the block are edited. The failure type is left alone and must come back
    // unchanged after the save.
    dialog.mmMonoblockComment->setPlainText(QStringLiteral("Monoblock 7 replaced again"));
    Choose(*dialog.cbBlock, QStringLiteral("8"));
    QTest::mouseClick(dialog.bnOk, Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    const auto after = NorthLogs();
    // The same count together with the same key shows that the entry was replaced and not stored a
    // second time.
    EXPECT_EQ(after.size(), logs.size());
    const auto changed = std::find_if(after.begin(), after.end(),
                                      [&](const auto &log) { return log->GetSiteLogID() == stored.GetSiteLogID(); });
    ASSERT_NE(changed, after.end());
    EXPECT_EQ((*changed)->GetComment(), "Monoblock 7 replaced again");
    EXPECT_EQ((*changed)->GetMonoblockNumber(), 8);
    EXPECT_EQ((*changed)->GetFailureTypeId(), Seed().MonoblockFailure);
}

// "OK" needs a system, and a comment for a general entry only; an entry
// whose failure type is gone shows none; a string without monoblock inputs
// stores no block.
TEST_F(SiteLogEntryDialog, EdgeCasesOfSavingAndViewing)
{
    {
        SCOPED_TRACE("a general comment needs a comment, a replacement does not");
        TSiteLogEntryDialog dialog(nullptr, nullptr, nullptr, nullptr);
        dialog.PrepareNew(North());
        EXPECT_FALSE(dialog.bnOk->isEnabled());
        dialog.mmGeneralComment->setPlainText(QStringLiteral("x"));
        EXPECT_TRUE(dialog.bnOk->isEnabled());
        // "OK" follows the text in both directions: "x" enables it and clearing the memo disables
        // it again.
        dialog.mmGeneralComment->clear();
        EXPECT_FALSE(dialog.bnOk->isEnabled());

        const std::set<int> before = LogKeys();
        dialog.show();
        dialog.SetEntryType(ftcMonoblock);
        // The same empty dialog may be saved once its type is a replacement, so the rule depends
        // on the type and is applied again when that changes.
        EXPECT_TRUE(dialog.bnOk->isEnabled());
        // "Bank A" is selected: it has no monoblock inputs.
        EXPECT_EQ(dialog.cbMonoblockString->currentText(), "Bank A");
        EXPECT_EQ(dialog.cbBlock->count(), 0);
        QTest::mouseClick(dialog.bnOk, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const auto added = NewLogs(before);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added.front()->GetComment(), "");
        EXPECT_EQ(added.front()->GetStringNumber(), 2);
        // With an empty block list there is no selection to read; 0 stands for no block, as in the
        // general entries.
        EXPECT_EQ(added.front()->GetMonoblockNumber(), 0);
    }
    {
        SCOPED_TRACE("a failure type that no longer exists");
        // This entry exists in memory alone and is not saved. It borrows the key of the third
        // seeded log, and at() throws if there are fewer than three.
        auto entry = TSiteLog::Create();
        entry->SetSiteLogID(Seed().NorthLogs.at(2));
        entry->SetR3300ID(North());
        entry->SetLogType(ftcString);
        entry->SetStringNumber(1);
        // The test needs a key that neither the failure types nor the battery types contain.
        entry->SetFailureTypeId(987654);
        entry->SetBatteryTypeId(987654);
        entry->EndUpdate();
        TSiteLogEntryDialog dialog(nullptr, nullptr, nullptr, nullptr);
        dialog.PrepareExisting(entry.get());
        // -1 is Qt's index for no selection. Falling back to the first row would show a type that
        // the entry does not have.
        EXPECT_EQ(dialog.cbStringFailureType->currentIndex(), -1);
        EXPECT_EQ(dialog.cbBatteryType->currentIndex(), -1);
        EXPECT_EQ(dialog.cbStringString->currentText(), "Bank Z");
    }
    {
        SCOPED_TRACE("the system chosen in the picker");
        TSiteLogEntryDialog dialog(nullptr, nullptr, nullptr, nullptr);
        dialog.PrepareNew();
        dialog.show();
        EXPECT_TRUE(dialog.cbSystem->isEnabled());
        EXPECT_EQ(dialog.cbSystem->currentText(), "Select System...");
        dialog.mmGeneralComment->setPlainText(QStringLiteral("typed first"));
        EXPECT_FALSE(dialog.bnOk->isEnabled());
        // Without a system even "All" and "None" are absent, and the typed comment alone does not
        // enable "OK".
        EXPECT_EQ(dialog.cbGeneralString->count(), 0);

        // Plays the operator's choice in two steps, because Qt emits activated for a user's pick
        // but not for setCurrentIndex.
        const auto pick = [&](const QString &name) {
            const int index = dialog.cbSystem->findText(name);
            ASSERT_GE(index, 0) << name.toStdString();
            dialog.cbSystem->setCurrentIndex(index);
            emit dialog.cbSystem->activated(index);
        };
        pick(QStringLiteral("North"));
        EXPECT_EQ(dialog.R3300ID(), North());
        // "All", "None", "Bank A" and "Bank Z".
        EXPECT_EQ(dialog.cbGeneralString->count(), 4);
        EXPECT_EQ(dialog.edUpsModel->text(), "CT-North");
        // The comment typed before the choice is still there, so picking a system was all that was
        // lacking.
        EXPECT_TRUE(dialog.bnOk->isEnabled());
        pick(QStringLiteral("West"));
        EXPECT_EQ(dialog.edUpsModel->text(), "CT-West");
        pick(QStringLiteral("Select System..."));
        // The placeholder row counts as no system, key 0, and takes "OK" away again.
        EXPECT_EQ(dialog.R3300ID(), 0);
        EXPECT_FALSE(dialog.bnOk->isEnabled());
    }
    {
        SCOPED_TRACE("the charger box");
        TSiteLogEntryDialog dialog(nullptr, nullptr, nullptr, nullptr);
        dialog.PrepareNew(North());
        dialog.show();
        // The geometry compared below has to be that of a window already on the screen, hence the
        // wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_FALSE(dialog.gbCharger->isVisible());
        const QRect closed = dialog.geometry();
        QTest::mouseClick(dialog.bnChargerToggle, Qt::LeftButton);
        EXPECT_TRUE(dialog.gbCharger->isVisible());
        EXPECT_EQ(dialog.bnChargerToggle->text(), "Hide Charger Info");
        const int growth = dialog.geometry().height() - closed.height();
        EXPECT_GT(growth, 0);
        // The dialog moves up by half of what it grows, so it stays centred: growing by 120 from y
        // 200 puts it at 140.
        EXPECT_EQ(dialog.geometry().y(), closed.y() - growth / 2);
        dialog.mmGeneralComment->setPlainText(QStringLiteral("Charger checked,\nfloat voltage set"));
        SaveWindowShot(dialog, "site-log-entry-dialog");
        QTest::mouseClick(dialog.bnChargerToggle, Qt::LeftButton);
        EXPECT_FALSE(dialog.gbCharger->isVisible());
        EXPECT_EQ(dialog.bnChargerToggle->text(), "Show Charger Info");
        // Closing must undo the exact move. With a growth of 121 the dialog goes up by 60, so it
        // has to come down by 60 too.
        EXPECT_EQ(dialog.geometry(), closed);
    }
}

// A save the server refuses is shown; the dialog stays open with the entry
// for another try or Cancel, and nothing is stored.
TEST_F(SiteLogEntryDialog, RefusedSaveKeepsTheDialogOpenWithItsEntry)
{
    // Read before the guest logs in and compared after the admin is back, so both readings are
    // made outside the guest's session.
    const std::set<int> before = LogKeys();
    LogInAs(Guest());
    {
        TSiteLogEntryDialog dialog(nullptr, nullptr, nullptr, nullptr);
        dialog.PrepareNew(North());
        dialog.show();
        dialog.mmGeneralComment->setPlainText(QStringLiteral("Typed by the guest"));
        ASSERT_TRUE(dialog.bnOk->isEnabled());
        QTest::mouseClick(dialog.bnOk, Qt::LeftButton);

        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.mmGeneralComment->toPlainText(), "Typed by the guest");
        // Comparing the whole list also shows that the refusal is reported once and with nothing
        // else.
        EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Access denied: RPC_SAVE_SITE_LOG"});
    }
    // The dialog goes before the log-out that frees its picker's list.
    LogInAs(Admin());
    EXPECT_EQ(LogKeys(), before);
}
