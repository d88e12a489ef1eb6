/*
 * Tests the battery type view from its edit fields and tables down to the records the server
 * stores. Most tests make a view, start or select an item, fill in fields, save through the items
 * panel and read the stored type back by model or key. Dialogs->Messages() collects the messages
 * shown, while the parameter warning is a modal window that a handler must be ready for before the
 * save. The seeded types are shared by the tests, so TearDown compares them with snapshots taken
 * in SetUp.
 */
#include "client/settings/uBatteryTypeView.h"

#include "client/foundation/uItemVCL.h"
#include "client/foundation/uItemsPanel.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoButtons.h"
#include "client/settings/tests/SettingsWorld.h"
#include "client/settings/uBatteryWarning.h"
#include "client/settings/uClientBatteryTypeList.h"
#include "model/topology/uBatteryType.h"
#include "qtplatform/tests/WindowShot.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTableWidget>

#include <clocale>
#include <map>
#include <string>
#include <vector>

using namespace model;

namespace {

// The Battery Types view against the settings world. TearDown deletes the
// types a test added and puts back the two seeded ones.
class BatteryTypeView : public SettingsWorld {
protected:
    void SetUp() override
    {
        SettingsWorld::SetUp();
        // Kept as text rather than as objects, so a snapshot cannot change with a record and
        // compares with a plain string test.
        for (const int key : Seed().BatteryTypes)
            FSeeded[key] = Xml(*StoredType(key));
    }
    void TearDown() override
    {
        // The view goes first, so none is open while the login changes and the records are put
        // back.
        View.reset();
        // The guest test ends with a login that may not write.
        LogInAs(Admin());
        TBatteryTypes types;
        ServerCalls().GetBatteryTypes(types);
        // Walks what the server holds now: a type without a snapshot was added by the test and is
        // deleted, and a seeded one is saved back only if its text differs. A test must therefore
        // leave both seeded types in place.
        for (const TBatteryType *type : types.Records()) {
            const auto seeded = FSeeded.find(type->GetBatteryTypeID());
            if (seeded == FSeeded.end())
                ServerCalls().DeleteBatteryType(type->GetBatteryTypeID());
            else if (Xml(*type) != seeded->second)
                ServerCalls().SaveBatteryType(*FromXml(seeded->second));
        }
        SettingsWorld::TearDown();
    }

    static std::string Xml(const TBatteryType &type) { return TItemPersistence_XML::AsString(&type); }
    // Takes ownership out of the returned pointer and casts without a check, so the text must
    // describe a battery type.
    static std::unique_ptr<TBatteryType> FromXml(const std::string &text)
    {
        return std::unique_ptr<TBatteryType>(static_cast<TBatteryType *>(TItemPersistence_XML::AsItem(text).release()));
    }
    // Reads one type fresh from the server, past the view and its list. The result is null when
    // the server reports no such key, so a caller must check it unless the type is sure to exist.
    static std::unique_ptr<TBatteryType> StoredType(int key)
    {
        auto type = TBatteryType::Create();
        type->EndUpdate();
        if (!ServerCalls().GetBatteryType(key, *type))
            return nullptr;
        return type;
    }
    // The stored type of that model, none when the server has none.
    static std::unique_ptr<TBatteryType> StoredModel(const std::string &model)
    {
        TBatteryTypes types;
        ServerCalls().GetBatteryTypes(types);
        // The list is local to this method, so the match is read again by its key and handed over
        // as a record of its own.
        for (const TBatteryType *type : types.Records())
            if (type->GetModel() == model)
                return StoredType(type->GetBatteryTypeID());
        return nullptr;
    }
    static int StoredCount()
    {
        TBatteryTypes types;
        ServerCalls().GetBatteryTypes(types);
        return types.Count();
    }

    // The assignment builds the new view before it destroys the old one, so a test that wants a
    // second view resets View first.
    void MakeView()
    {
        View = std::make_unique<TBatteryTypeView>();
        View->resize(900, 560);
        View->show();
        UpdateSecureActions(*View);
    }
    TGridItemsPanel &Panel() const { return *View->pnItems; }
    void Select(int key) { Panel().SetCurrentItem(View->BatteryTypes().GetITemByPKey(key)); }
    // A new type with every parameter given, so that no warning shows.
    void NewCompleteType(const std::string &model)
    {
        Panel().NewItem();
        // Only four fields are filled; the design life, rate hours and temperature values come
        // from the defaults of a new item.
        View->edManufacturer->setText("Volta");
        View->edModel->setText(QString::fromStdString(model));
        View->edCapacity->setText("100");
        View->edVoltage->setText("12");
    }
    // A cell without an item reads as an empty string, so a check fails on the text instead of
    // crashing on a null pointer.
    static std::string Cell(const QTableWidget &table, int row, int column)
    {
        const QTableWidgetItem *cell = table.item(row, column);
        return cell ? cell->text().toStdString() : std::string();
    }
    // Writes into existing items, so the row must have been added first. It goes past the cell
    // editor, which is how a test can enter "12.5" although typed keys are limited to digits.
    static void SetRow(QTableWidget &table, int row, const std::vector<std::pair<int, const char *>> &cells)
    {
        for (const auto &[column, text] : cells)
            table.item(row, column)->setText(QString::fromUtf8(text));
    }
    // The capacity table's data rows as (current, hours, minutes).
    std::vector<std::vector<std::string>> CapacityRows() const
    {
        std::vector<std::vector<std::string>> rows;
        // Starts at 1 to pass over the title row. Columns 0 and 2 are the leading column and the
        // spacer and hold no data.
        for (int row = 1; row < View->sgCapacity->rowCount(); ++row)
            rows.push_back({Cell(*View->sgCapacity, row, 1), Cell(*View->sgCapacity, row, 3),
                            Cell(*View->sgCapacity, row, 4)});
        return rows;
    }

    std::unique_ptr<TBatteryTypeView> View;

private:
    // The XML text of each seeded type before the test, by key.
    std::map<int, std::string> FSeeded;
};

TEST_F(BatteryTypeView, ANewTypeStartsWithTheDefaultsAndStoresZeroCoefficientsAsNoValueAfterTheWarning)
{
    MakeView();
    Panel().NewItem();
    ASSERT_TRUE(Panel().NewItemMode());
    EXPECT_EQ(View->edDesignLife->text().toStdString(), "10.0");
    EXPECT_EQ(View->edRateHours->text().toStdString(), "10");
    EXPECT_EQ(View->edDesignTemperature->text().toStdString(), "25.0");
    EXPECT_EQ(View->edTemperatureCoefficient->text().toStdString(), "0.010");
    EXPECT_TRUE(View->sgCapacity->isEnabled());
    EXPECT_TRUE(View->bnAddLifeTime->isEnabled());
    View->edManufacturer->setText("Volta");
    View->edModel->setText("V-0");
    // Zero is entered on purpose: it must bring up the warning just as a missing value does, and
    // be stored as no value.
    View->edCapacity->setText("0");

    std::string warning;
    // Set up before the save is triggered, because the save does not return until the warning has
    // been answered.
    OnNextModal([&](QWidget &modal) {
        // A cast to a reference throws if some other window opens, so the test cannot mistake it
        // for the warning.
        auto &dialog = dynamic_cast<TBatteryWarning &>(modal);
        warning = dialog.windowTitle().toStdString() + "|" + dialog.Title() + "|" +
                  dialog.lbWarning->text().toStdString();
        EXPECT_EQ(StoredModel("V-0"), nullptr) << "the warning comes before the save";
        dialog.bnOk->click();
    });
    UpdateSecureActions(*View);
    Panel().ActionSave().trigger();
    EXPECT_EQ(warning, "Warning !|Warning!|For Battery Capacity Estimations and Battery Life Predictions all of the "
                       "battery parameters are required.");
    EXPECT_TRUE(Dialogs->Messages().empty());
    EXPECT_FALSE(Panel().ActiveEdit().Active());
    EXPECT_FALSE(View->sgCapacity->isEnabled());

    const std::unique_ptr<TBatteryType> stored = StoredModel("V-0");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetManufacturer(), "Volta");
    EXPECT_EQ(stored->GetK1(), 10);
    EXPECT_EQ(stored->GetK2(), 10);
    EXPECT_EQ(stored->GetTempStd(), 25);
    EXPECT_EQ(stored->GetTcompn(), 0.01);
    // The capacity was typed as 0 and the test filled in none of the other five, yet all six must
    // come back as the no-value number.
    for (const double zero : {stored->GetCapStd(), stored->GetVm(), stored->GetRio(), stored->GetRic(),
                              stored->GetIstd(), stored->GetKstd()})
        EXPECT_EQ(zero, -1000000);
}

TEST_F(BatteryTypeView, AnEmptyParameterShowsTheWarningBeforeTheSaveWhichThenStoresNoValue)
{
    MakeView();
    // Pairs each edit field with the getter of the value it is stored in, which shows for instance
    // that the design life ends up in K1 and the rate hours in K2.
    const struct {
        const char *Name;
        TEditItem *TBatteryTypeView::*Edit;
        double (TBatteryType::*Stored)() const;
    } cases[] = {
        {"capacity", &TBatteryTypeView::edCapacity, &TBatteryType::GetCapStd},
        {"rate hours", &TBatteryTypeView::edRateHours, &TBatteryType::GetK2},
        {"temperature coefficient", &TBatteryTypeView::edTemperatureCoefficient, &TBatteryType::GetTcompn},
        {"design temperature", &TBatteryTypeView::edDesignTemperature, &TBatteryType::GetTempStd},
        {"design life", &TBatteryTypeView::edDesignLife, &TBatteryType::GetK1},
        {"battery voltage", &TBatteryTypeView::edVoltage, &TBatteryType::GetVm},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case has its own model name, so StoredModel cannot find the record saved by an
        // earlier case.
        const std::string model = std::string("V-E ") + c.Name;
        NewCompleteType(model);
        ((*View).*c.Edit)->setText("  ");
        // The field was just set to two spaces, so a blank text must count as empty too.
        bool warned = false;
        OnNextModal([&](QWidget &modal) {
            EXPECT_EQ(StoredModel(model), nullptr) << "the warning comes before the save";
            if (auto *warning = dynamic_cast<TBatteryWarning *>(&modal)) {
                warned = true;
                warning->bnOk->click();
            } else {
                // Some other window is closed so that the save can go on; warned then stays false
                // and the case fails below.
                modal.close();
            }
        });
        Panel().SaveCurrentItem();
        EXPECT_TRUE(warned);
        EXPECT_TRUE(Dialogs->Messages().empty());
        const std::unique_ptr<TBatteryType> stored = StoredModel(model);
        ASSERT_NE(stored, nullptr);
        // Pressing OK in the warning does not stop the save: the type is stored, with the blank
        // field as no value.
        EXPECT_EQ(((*stored).*c.Stored)(), -1000000);
    }
}

TEST_F(BatteryTypeView, TablesAreSavedInMinutesByDecreasingValueAndShownAgainInHoursAndMinutes)
{
    MakeView();
    NewCompleteType("V-T");
    struct TRow {
        const char *Current, *Hours, *Minutes;
    };
    // 1 h 90 min, whole hours with the minutes cleared, and two equal
    // currents that keep their order.
    for (const TRow &row : {TRow{"12.5", "1", "90"}, TRow{"1.5", "10", ""}, TRow{"55", "0", "60"},
                            TRow{"12.5", "2", "0"}}) {
        // The new row is the last one, so it is addressed as rowCount() - 1.
        View->AddCapacityRow();
        SetRow(*View->sgCapacity, View->sgCapacity->rowCount() - 1,
               {{1, row.Current}, {3, row.Hours}, {4, row.Minutes}});
    }
    for (const auto &[depth, cycles] : {std::pair{"80", "300"}, std::pair{"20", "2000"}, std::pair{"50", "300"}}) {
        View->AddLifeTimeRow();
        SetRow(*View->sgLifeTime, View->sgLifeTime->rowCount() - 1, {{1, depth}, {2, cycles}});
    }
    Panel().SaveCurrentItem();
    EXPECT_TRUE(Dialogs->Messages().empty());

    const std::unique_ptr<TBatteryType> stored = StoredModel("V-T");
    ASSERT_NE(stored, nullptr);
    // Entries are minutes=current by falling current: 1 h 90 min gives 150, 2 h gives 120 and 10 h
    // gives 600. The two rows at 12.5 stay in the order entered, 150 before 120.
    EXPECT_EQ(stored->GetCapacityTable(), "60=55,150=12.5,120=12.5,600=1.5");
    // Entries are depth=cycles by falling cycles. Depths 80 and 50 share 300 cycles and keep their
    // order of entry.
    EXPECT_EQ(stored->GetLifetimeCyclesTable(), "20=2000,80=300,50=300");

    // Shown again from the server's record.
    View.reset();
    MakeView();
    Select(stored->GetBatteryTypeID());
    // The stored minutes are split again, so the row entered as 1 h 90 min comes back as 2 h 30
    // min.
    EXPECT_EQ(CapacityRows(), (std::vector<std::vector<std::string>>{
                                  {"55", "1", "0"}, {"12.5", "2", "30"}, {"12.5", "2", "0"}, {"1.5", "10", "0"}}));
    // The title row and three data rows.
    ASSERT_EQ(View->sgLifeTime->rowCount(), 4);
    EXPECT_EQ(Cell(*View->sgLifeTime, 1, 1) + "=" + Cell(*View->sgLifeTime, 1, 2), "20=2000");
    EXPECT_EQ(Cell(*View->sgCapacity, 0, 1), " Current(A)");
    EXPECT_EQ(Cell(*View->sgLifeTime, 0, 2), " Number of Cycles");

    // A type with empty tables: the title rows only.
    Select(Seed().BatteryTypes[0]);
    EXPECT_EQ(View->sgCapacity->rowCount(), 1);
    EXPECT_EQ(View->sgLifeTime->rowCount(), 1);
}

TEST_F(BatteryTypeView, TheTablesShowTheirColumnsAtTheirWidths)
{
    MakeView();
    // The leading column, then the titled ones; the capacity table's empty
    // 4-pixel spacer between the current and the hours.
    const struct {
        QTableWidget *TBatteryTypeView::*Table;
        std::vector<std::pair<std::string, int>> Columns;
    } cases[] = {
        {&TBatteryTypeView::sgCapacity, {{"", 10}, {" Current(A)", 85}, {"", 4}, {" Hrs", 40}, {" Min", 40}}},
        {&TBatteryTypeView::sgLifeTime, {{"", 10}, {" Depth of Discharge (%)", 200}, {" Number of Cycles", 200}}},
    };
    for (const auto &c : cases) {
        const QTableWidget &table = *((*View).*c.Table);
        SCOPED_TRACE(table.objectName().toStdString());
        std::vector<std::pair<std::string, int>> shown;
        for (int column = 0; column < table.columnCount(); ++column)
            shown.emplace_back(Cell(table, 0, column), table.columnWidth(column));
        // Whole lists are compared, so a missing, added or moved column fails as well as a wrong
        // title or width.
        EXPECT_EQ(shown, c.Columns);
    }
}

TEST_F(BatteryTypeView, CellsTakeDigitsOnlyAndRowsComeAndGoBelowTheTitleRow)
{
    MakeView();
    NewCompleteType("V-K");
    View->AddCapacityRow();
    View->AddCapacityRow();
    View->AddLifeTimeRow();
    QTableWidget &table = *View->sgCapacity;
    EXPECT_FALSE(table.item(0, 1)->flags() & Qt::ItemIsEditable) << "the title row takes no keys";

    table.setCurrentCell(1, 1);
    // Opens the cell's editor, which exists as a child of the table only while the cell is being
    // edited; the search below needs it.
    table.editItem(table.item(1, 1));
    auto *editor = table.findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // Of these keys only 4, 2 and 5 are taken, giving "425", and Backspace then leaves "42". The
    // letter, the minus, the point and the space are refused.
    QTest::keyClicks(editor, "4a-2.5 ");
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text().toStdString(), "42");

    // Delete drops the cursor's row, none in the title row.
    table.item(2, 1)->setText("7");
    // With the cursor in the title row the delete must do nothing, so the title and both data rows
    // remain.
    table.setCurrentCell(0, 1);
    View->DeleteCapacityRow();
    EXPECT_EQ(table.rowCount(), 3);
    // Now the first data row goes and the second, marked with 7 above, moves up into row 1.
    table.setCurrentCell(1, 3);
    View->DeleteCapacityRow();
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(Cell(table, 1, 1), "7");
    // An added row starts with zeros in its cells.
    EXPECT_EQ(Cell(*View->sgLifeTime, 1, 1) + "/" + Cell(*View->sgLifeTime, 1, 2), "0/0");
    // Ends the edit without a save, so this type never reaches the server.
    Panel().CancelCurrentItem();
}

TEST_F(BatteryTypeView, ATableTextPassesUnchangedUnderACommaDecimalLocale)
{
    // Both numbers matter: 12.5 has the decimal point that a comma locale could turn into a comma,
    // and the comma already separates the entries.
    const char *const example = "60=55,600=12.5";
    auto type = StoredType(Seed().BatteryTypes[1]);
    {
        // The bracket is destroyed at the end of this block, before the record is sent to the
        // server.
        TItemUpdate bracket(*type);
        type->SetCapacityTable(example);
        type->SetLifetimeCyclesTable("30=1200.5");
        // Gives each of the six parameters a fraction, so that every one of them has a decimal
        // sign to pass through its edit field.
        for (const auto set : {&TBatteryType::SetCapStd, &TBatteryType::SetVm, &TBatteryType::SetK1,
                               &TBatteryType::SetK2, &TBatteryType::SetTempStd, &TBatteryType::SetTcompn})
            ((*type).*set)(2.5);
    }
    ServerCalls().SaveBatteryType(*type);

    // Copied into a string, because a later setlocale call may overwrite the text that the
    // returned pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The result is null where this locale is not installed; the test then fails here instead of
    // passing under the old locale.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MakeView();
    Select(type->GetBatteryTypeID());
    EXPECT_EQ(CapacityRows(), (std::vector<std::vector<std::string>>{{"55", "1", "0"}, {"12.5", "10", "0"}}));
    // An edit and save with nothing changed still sends the shown texts back through the
    // conversion, which is what this test is after.
    Panel().EditCurrentItem();
    Panel().SaveCurrentItem();
    // Restored before the checks, so the C locale is back even if one of them fails.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(Dialogs->Messages().empty());
    const std::unique_ptr<TBatteryType> stored = StoredType(type->GetBatteryTypeID());
    EXPECT_EQ(stored->GetCapacityTable(), example);
    EXPECT_EQ(stored->GetLifetimeCyclesTable(), "30=1200.5");
}

TEST_F(BatteryTypeView, RefusedSavesAndDeletesAreShownAndKeepThePanelEditing)
{
    MakeView();
    // Taken before the first attempt, so that a type stored by mistake in any case shows up as a
    // higher count.
    const int count = StoredCount();
    struct TCase {
        const char *Name;
        std::function<void()> Fill;
        const char *Reason;
    };
    // Each case spoils an otherwise complete type, so the refusal can only come from that one
    // change. Reason is a piece of text the message must contain.
    const TCase cases[] = {
        {"a parameter that is not a number", [&] { View->edCapacity->setText("lots"); }, "lots"},
        {"a table over its column", [&] {
             // Each row is stored as "100=1000", so 150 rows with their commas make 150 * 9 - 1 =
             // 1349 characters.
             for (int row = 0; row < 150; ++row) {
                 View->AddLifeTimeRow();
                 SetRow(*View->sgLifeTime, View->sgLifeTime->rowCount() - 1, {{1, "100"}, {2, "1000"}});
             }
         }, "LifetimeCyclesTable"},
        {"a model that exists", [&] {
             // This manufacturer and model belong to a seeded type, so the new one would be a
             // duplicate.
             View->edManufacturer->setText("Ampera");
             View->edModel->setText("AX-100");
         }, "Battery type already exists"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the messages of the case before, so that exactly one message means one from this
        // save.
        Dialogs->Clear();
        NewCompleteType("V-R");
        c.Fill();
        Panel().SaveCurrentItem();
        ASSERT_EQ(Dialogs->Messages().size(), 1u);
        // A result of 0 from rfind with start 0 means that the message begins with this text.
        EXPECT_EQ(Dialogs->Messages()[0].rfind("Unable to save.\n", 0), 0u) << Dialogs->Messages()[0];
        EXPECT_NE(Dialogs->Messages()[0].find(c.Reason), std::string::npos) << Dialogs->Messages()[0];
        EXPECT_TRUE(Panel().ActiveEdit().Active());
        EXPECT_EQ(StoredCount(), count) << "nothing stored";
        // The refused item is still being edited, so it must be dropped before the next case can
        // start a new one.
        Panel().CancelCurrentItem();
    }

    Dialogs->Clear();
    // This type is in use by a system, which is the reason the server gives for refusing the
    // delete.
    Select(Seed().BatteryTypes[0]);
    Panel().DeleteCurrentItem();
    ASSERT_EQ(Dialogs->Messages().size(), 1u);
    EXPECT_EQ(Dialogs->Messages()[0].rfind("Unable to delete\n", 0), 0u) << Dialogs->Messages()[0];
    EXPECT_NE(Dialogs->Messages()[0].find("Cannot delete battery \"Ampera\" model \"AX-100\" because it is used in "
                                          "system "),
              std::string::npos)
        << Dialogs->Messages()[0];
    EXPECT_NE(StoredType(Seed().BatteryTypes[0]), nullptr);
}

TEST_F(BatteryTypeView, ADeletedTypeLeavesTheServerAndTheListOnTheServersMessage)
{
    MakeView();
    NewCompleteType("V-D");
    Panel().SaveCurrentItem();
    ASSERT_TRUE(Dialogs->Messages().empty());
    const std::unique_ptr<TBatteryType> stored = StoredModel("V-D");
    ASSERT_NE(stored, nullptr);
    const int key = stored->GetBatteryTypeID();
    // The list may still be in add mode when the save returns, so the client runs until that has
    // ended before the new type is selected.
    ASSERT_TRUE(Client->RunUntil([&] { return !View->BatteryTypes().AddItemMode(); }));

    Select(key);
    Panel().DeleteCurrentItem();
    EXPECT_TRUE(Dialogs->Messages().empty());
    // The server has dropped the type by the time the delete returns, so this needs no waiting.
    EXPECT_EQ(StoredType(key), nullptr);
    // The view's list follows later, when the server's message is handled, so the client has to
    // run until the entry is gone.
    EXPECT_TRUE(Client->RunUntil([&] { return View->BatteryTypes().GetITemByPKey(key) == nullptr; }));
}

TEST_F(BatteryTypeView, AGuestBrowsesWithTheFiveButtonsOffAndTheServerRefusesItsWrites)
{
    LogInAs(Guest());
    MakeView();
    Select(Seed().BatteryTypes[1]);
    UpdateSecureActions(*View);
    EXPECT_EQ(View->edModel->text().toStdString(), "AX-200");
    // All five actions carry the same action ID, so one right governs them together.
    for (TSecureAction *action : {&Panel().ActionAdd(), &Panel().ActionDelete(), &Panel().ActionEdit(),
                                  &Panel().ActionSave(), &Panel().ActionCancel()}) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_EQ(action->ActionID(), 1301);
        EXPECT_FALSE(action->isEnabled());
    }
    EXPECT_EQ(View->bnNew->text().toStdString(), "New");

    // A changed copy held by the test only; the server has not seen the new model name yet.
    auto changed = StoredType(Seed().BatteryTypes[1]);
    {
        TItemUpdate bracket(*changed);
        changed->SetModel("AX-201");
    }
    // Gives the text of the exception, or "accepted" when the call goes through, so a write that
    // is wrongly allowed fails the comparison with a readable word.
    const auto refusal = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    // Calls the server directly, past the disabled buttons, to show that the refusal does not
    // depend on the view.
    EXPECT_EQ(refusal([&] { ServerCalls().SaveBatteryType(*changed); }), "Access denied: SAVEBATTERYTYPE");
    EXPECT_EQ(refusal([&] { ServerCalls().DeleteBatteryType(Seed().BatteryTypes[1]); }),
              "Access denied: DELETEBATTERYTYPE");
    // The old model name shows that neither the save nor the delete took effect.
    EXPECT_EQ(StoredType(Seed().BatteryTypes[1])->GetModel(), "AX-200");
}

TEST_F(BatteryTypeView, Screenshot)
{
    // The tables are stored on the server before the view is made, so that the picture has rows to
    // show; TearDown puts the seeded type back.
    auto type = StoredType(Seed().BatteryTypes[1]);
    {
        TItemUpdate bracket(*type);
        type->SetCapacityTable("60=55,150=12.5,600=1.5");
        type->SetLifetimeCyclesTable("20=2000,80=300");
    }
    ServerCalls().SaveBatteryType(*type);
    MakeView();
    Select(type->GetBatteryTypeID());
    UpdateSecureActions(*View);
    // The design temperature and the temperature coefficient are kept but
    // not offered.
    EXPECT_TRUE(View->edCapacity->isVisible());
    EXPECT_FALSE(View->edDesignTemperature->isVisible());
    EXPECT_FALSE(View->edTemperatureCoefficient->isVisible());
    SaveWindowShot(*View, "battery-types-view");
    Panel().EditCurrentItem();
    // Refreshes the buttons for the edit mode, so that the second picture shows them as they are
    // while editing.
    UpdateSecureActions(*View);
    // Brings the second tab to the front, so that the two pictures can show different tables.
    View->pcTables->setCurrentIndex(1);
    SaveWindowShot(*View, "battery-types-view-editing");
    // Leaves the edit without a save; the second picture needed only the editing state.
    Panel().CancelCurrentItem();
}

} // namespace
