#include "client/foundation/uItemVCL.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uFakeClock.h"
#include "testing/uTestRecords.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLocale>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// On the box itself: a check box without text takes clicks on its indicator only.
void ClickBox(QCheckBox &box)
{
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
}

// A form of bound controls over one record of TTestDerived (a TTestRecord
// with an integer field Extra), whose rules refuse the name "bad".
class ItemBoundControls : public ::testing::Test {
protected:
    ItemBoundControls()
    {
        QLocale::setDefault(QLocale::c());
        SendSignalSlots(true);
        RegisterTestRecordClasses();
        RegisterControlProfiles();
        Record->SetTestRecordID(7);
        Record->SetName("first");
        Record->SetAmount(2.5);
        Record->SetExtra(42);
        Record->EndUpdate();
        Record->ForceState(isPersistent);
    }
    ~ItemBoundControls() override { SendSignalSlots(Signalling); }

    // A bound control of the form, attached in creation order.
    template <typename TControl>
    TControl &Bound(const std::string &fieldName)
    {
        auto *control = new TControl(&Form);
        control->ItemController().SetFieldName(fieldName);
        Form.layout()->addWidget(control);
        EXPECT_TRUE(Edit.AddControl(*control));
        return *control;
    }

    const bool Signalling = SignalSlotsEnabled();
    QWidget Form;
    QFormLayout *Layout = new QFormLayout(&Form);
    TItemActiveEdit Edit;
    std::unique_ptr<TTestDerived> Record = TTestDerived::Create();
};

TEST_F(ItemBoundControls, AnEmptiedIntegerBoxPostsNoValueAndShowsEmptyAgain)
{
    TEditItem &extra = Bound<TEditItem>("Extra");
    Edit.SetItem(Record.get());
    EXPECT_EQ(extra.text(), "42");

    Edit.Edit();
    extra.selectAll();
    QTest::keyClick(&extra, Qt::Key_Delete);
    Edit.Post();
    EXPECT_EQ(Record->GetExtra(), NoValue);

    extra.setText("junk");
    Edit.SetItem(Record.get());
    EXPECT_EQ(extra.text(), "");
}

TEST_F(ItemBoundControls, NumbersAndTextsShowAsTheFieldKindSays)
{
    struct TCase {
        const char *Field;
        TVariant Value;
        int Digits;
        const char *Shown;
    };
    const std::vector<TCase> cases = {
        {"Amount", 12.5, 2, "12.50"},
        {"Amount", 12.5, 5, "12.50000"},
        {"Ratio", 0.1f, 3, "0.100"},
        {"Amount", -0.125, 2, "-0.13"},
        {"Amount", 123456789.0, 2, "1.234568E8"},
        {"Amount", double{NoValue}, 2, ""},
        {"Extra", NoValue, 5, ""},
        {"Extra", -5, 5, "-5"},
        {"Name", "-1000000", 5, ""},
        {"Name", "-100000", 5, "-100000"},
    };
    for (const TCase &c : cases) {
        TEditItem box;
        if (c.Digits != 5)
            box.SetDigits(c.Digits);
        box.ItemController().SetFieldName(c.Field);
        box.ItemController().SetItem(Record.get());
        Record->SetFieldByName(c.Field, c.Value);
        box.ItemController().DoUpdateFromItem();
        EXPECT_EQ(box.text().toStdString(), c.Shown) << c.Field << " " << c.Value.AsString();
    }
}

TEST_F(ItemBoundControls, TheDefaultDigitsAreFiveAndFieldNamesAreTrimmed)
{
    TEditItem box;
    EXPECT_EQ(box.Digits(), 5);
    box.ItemController().SetFieldName("  Amount \t");
    EXPECT_EQ(box.ItemController().FieldName(), "Amount");
}

TEST_F(ItemBoundControls, ADatePickerWithItsCheckBoxShowsTodayUncheckedForTheInvalidDate)
{
    const TFakeClock clock(EncodeDateTime(2026, 3, 14, 15, 30, 0, 0));
    TDateEditItem &stamp = Bound<TDateEditItem>("Stamp");
    stamp.SetShowCheckBox(true);
    stamp.SetInvalidDate(EncodeDate(2000, 1, 1));

    // Within a tenth of a day of the invalid date counts as no date.
    Record->SetStamp(EncodeDate(2000, 1, 1) + 0.05);
    Edit.SetItem(Record.get());
    EXPECT_FALSE(stamp.Checked());
    EXPECT_EQ(stamp.Picker().date(), QDate(2026, 3, 14));
    Edit.Edit();
    Edit.Post();
    EXPECT_EQ(Record->GetStamp(), EncodeDate(2000, 1, 1));

    // A real date is shown; the box keeps its state until the operator ticks it.
    Record->SetStamp(EncodeDateTime(2025, 7, 1, 8, 0, 0, 0));
    Edit.SetItem(Record.get());
    EXPECT_EQ(stamp.Picker().dateTime(), QDateTime(QDate(2025, 7, 1), QTime(8, 0)));
    EXPECT_FALSE(stamp.Checked());
    Edit.Edit();
    Form.show();
    QTest::mouseClick(&stamp.CheckBox(), Qt::LeftButton);
    Edit.Post();
    EXPECT_EQ(Record->GetStamp(), EncodeDateTime(2025, 7, 1, 8, 0, 0, 0));
}

TEST_F(ItemBoundControls, ADatePickerWithoutCheckBoxShowsAndStoresTheFieldsValue)
{
    TDateEditItem &stamp = Bound<TDateEditItem>("Stamp");
    Record->SetStamp(TDateTime(0));
    Edit.SetItem(Record.get());
    EXPECT_EQ(stamp.Picker().date(), QDate(1899, 12, 30));
    Edit.Edit();
    stamp.SetDateTime(EncodeDate(2024, 2, 29));
    Edit.Post();
    EXPECT_EQ(Record->GetStamp(), EncodeDate(2024, 2, 29));
}

TEST_F(ItemBoundControls, SetItemIsIgnoredWhileEditingAndBindsAgainAfterCancel)
{
    TEditItem &name = Bound<TEditItem>("Name");
    auto other = TTestDerived::Create();
    other->SetName("second");
    other->EndUpdate();

    Edit.SetItem(Record.get());
    Edit.Edit();
    name.setText("typed");
    Edit.SetItem(other.get());
    EXPECT_EQ(Edit.Item(), Record.get());
    EXPECT_EQ(name.text(), "typed");
    EXPECT_EQ(name.ItemController().Item(), Record.get());

    Edit.Cancel();
    EXPECT_EQ(name.text(), "first");
    EXPECT_EQ(Record->GetName(), "first");
    Edit.SetItem(other.get());
    EXPECT_EQ(name.text(), "second");
    EXPECT_EQ(name.ItemController().Item(), other.get());
}

TEST_F(ItemBoundControls, EditPostAndCancelCallTheViewsEventsAndSwitchTheLook)
{
    TEditItem &name = Bound<TEditItem>("Name");
    std::vector<std::string> calls;
    Edit.SetOnEdit([&](TItemActiveEdit &sender) { calls.push_back(&sender == &Edit ? "edit" : "?"); });
    Edit.SetOnPost([&](TItemActiveEdit &) { calls.push_back("post:" + Record->GetName()); });
    Edit.SetOnCancel([&](TItemActiveEdit &) { calls.push_back("cancel"); });
    Edit.SetItem(Record.get());
    EXPECT_TRUE(name.isReadOnly());

    Edit.Edit();
    EXPECT_FALSE(name.isReadOnly());
    name.setText(" changed ");
    Edit.Post();
    EXPECT_TRUE(name.isReadOnly());
    Edit.Post();
    Edit.Cancel();
    Edit.Edit();
    Edit.Cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"edit", "post:changed", "edit", "cancel"}));
    EXPECT_FALSE(Edit.Active());
}

// Amount is stored before the name that the rules refuse, Active after it.
TEST_F(ItemBoundControls, AFailedPostLeavesEveryFieldAsBeforeAndStaysInEditMode)
{
    struct TCase {
        const char *Name;
        bool PostRaises;
    };
    for (const TCase &c : {TCase{"bad", false}, TCase{"fine", true}}) {
        SCOPED_TRACE(c.Name);
        QWidget form;
        TItemActiveEdit edit;
        auto *amount = new TEditItem(&form);
        auto *name = new TEditItem(&form);
        auto *active = new TCheckBoxItem(&form);
        amount->ItemController().SetFieldName("Amount");
        name->ItemController().SetFieldName("Name");
        active->ItemController().SetFieldName("Active");
        for (QWidget *control : std::initializer_list<QWidget *>{amount, name, active})
            edit.AddControl(*control);
        if (c.PostRaises)
            edit.SetOnPost([](TItemActiveEdit &) { throw EItemRuleException("refused by the view"); });
        edit.SetItem(Record.get());

        edit.Edit();
        amount->setText("99.5");
        name->setText(c.Name);
        active->setChecked(true);
        EXPECT_THROW(edit.Post(), EItemRuleException);

        EXPECT_EQ(Record->GetAmount(), 2.5);
        EXPECT_EQ(Record->GetName(), "first");
        EXPECT_FALSE(Record->GetActive());
        EXPECT_EQ(Record->State(), isPersistent);
        EXPECT_EQ(Record->ModifiedFlags(), TTestDerived::StaticClass().NoneModifiedFlags());
        EXPECT_TRUE(edit.Active());
        EXPECT_EQ(amount->text(), "99.5");
        EXPECT_EQ(name->text(), c.Name);
        EXPECT_FALSE(name->isReadOnly());
    }
}

TEST_F(ItemBoundControls, AConnectorWithoutFieldNameIsDrivenByBothEventsOrFallsBack)
{
    TEditItem &both = Bound<TEditItem>("");
    TEditItem &onlyUpdate = Bound<TEditItem>("");
    std::vector<std::string> calls;
    both.SetOnUpdateFromItem([&](QWidget &sender, TItem *item) {
        calls.push_back(&sender == &both ? "update" : "?");
        static_cast<QLineEdit &>(sender).setText(
            QString::fromStdString(static_cast<TTestDerived *>(item)->GetName() + "/" +
                                   std::to_string(static_cast<TTestDerived *>(item)->GetExtra())));
    });
    both.SetOnStoreInItem([&](QWidget &sender, TItem *item) {
        calls.push_back("store");
        item->SetFieldByName("Code", static_cast<QLineEdit &>(sender).text().toStdString());
    });
    onlyUpdate.SetOnUpdateFromItem([&](QWidget &, TItem *) { calls.push_back("only"); });
    onlyUpdate.setText("stale");

    Edit.SetItem(Record.get());
    EXPECT_EQ(both.text(), "first/42");
    EXPECT_EQ(onlyUpdate.text(), "");
    Edit.Edit();
    both.setText("ab");
    onlyUpdate.setText("kept out");
    Edit.Post();
    EXPECT_EQ(Record->GetCode(), "ab");
    EXPECT_EQ(Record->GetName(), "first");
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "update", "store"}));
}

TEST_F(ItemBoundControls, AnUnknownFieldStoresNothingAndResetsOnlyEditRadioAndDropDown)
{
    TEditItem &edit = Bound<TEditItem>("Missing");
    TRadioGroupItem &radio = Bound<TRadioGroupItem>("Missing");
    TItemsComboBoxItem &combo = Bound<TItemsComboBoxItem>("Missing");
    TCheckBoxItem &check = Bound<TCheckBoxItem>("Missing");
    TDateEditItem &date = Bound<TDateEditItem>("Missing");
    TTestParts parts;
    TTestPart *part = parts.Add();
    part->SetTestPartID(3);
    part->EndUpdate();
    combo.SetKroItems(&parts);
    combo.setCurrentIndex(0);
    radio.SetItems({"a", "b"});
    radio.SetItemIndex(1);
    edit.setText("x");
    check.setChecked(true);
    date.SetDateTime(EncodeDate(2020, 5, 5));

    Edit.SetItem(Record.get());
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(radio.ItemIndex(), -1);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(date.DateTime(), EncodeDate(2020, 5, 5));
    Edit.Edit();
    Edit.Post();
    EXPECT_EQ(Record->State(), isPersistent);
}

TEST_F(ItemBoundControls, CheckBoxRadioGroupAndDropDownTransferTheirValues)
{
    TCheckBoxItem &active = Bound<TCheckBoxItem>("Active");
    TRadioGroupItem &level = Bound<TRadioGroupItem>("Level");
    TItemsComboBoxItem &main = Bound<TItemsComboBoxItem>("Main");
    TItemsComboBoxItem &extra = Bound<TItemsComboBoxItem>("Extra");
    level.SetItems({"low", "middle", "high"});
    TTestParts parts;
    for (int key : {4, 9}) {
        TTestPart *part = parts.Add();
        part->SetTestPartID(key);
        part->SetName("part" + std::to_string(key));
        part->EndUpdate();
    }
    main.SetKroItems(&parts);
    main.SetDisplayFieldName("Name");
    extra.SetKroItems(&parts);
    auto sub = TTestPart::Create();
    sub->SetTestPartID(9);
    sub->EndUpdate();
    Record->SetMain(std::move(sub));
    Record->SetLevel(2);
    Record->SetExtra(4);
    Record->SetActive(true);

    Edit.SetItem(Record.get());
    EXPECT_TRUE(active.isChecked());
    EXPECT_EQ(level.ItemIndex(), 2);
    EXPECT_EQ(main.currentText(), "part9");
    EXPECT_EQ(extra.CurrentPrimaryKey(), 4);

    Edit.Edit();
    Form.show();
    ClickBox(active);
    QTest::mouseClick(&level.Button(0), Qt::LeftButton);
    main.setCurrentIndex(0);
    extra.setCurrentIndex(-1);
    Edit.Post();
    EXPECT_FALSE(Record->GetActive());
    EXPECT_EQ(Record->GetLevel(), 0);
    ASSERT_NE(Record->GetMain(), nullptr);
    EXPECT_EQ(Record->GetMain()->GetTestPartID(), 4);
    EXPECT_EQ(Record->GetMain()->GetName(), "part4");
    EXPECT_EQ(Record->GetExtra(), -1);

    Edit.Edit();
    main.setCurrentIndex(-1);
    Edit.Post();
    EXPECT_EQ(Record->GetMain(), nullptr);
}

TEST_F(ItemBoundControls, OnlyControlsWithAConnectorAreAccepted)
{
    QLineEdit plain(&Form);
    TKrEdit krEdit(&Form);
    EXPECT_FALSE(Edit.AcceptControl(plain));
    EXPECT_FALSE(Edit.AddControl(plain));
    EXPECT_FALSE(Edit.AddControl(krEdit));
    EXPECT_EQ(Edit.ControlCount(), 0);
    EXPECT_FALSE(plain.isReadOnly());

    TEditItem &bound = Bound<TEditItem>("Name");
    EXPECT_EQ(Edit.ControlCount(), 1);
    EXPECT_EQ(Edit.Control(0), &bound);
    delete &bound;
    EXPECT_EQ(Edit.ControlCount(), 0);
    Edit.SetItem(Record.get());
}

TEST_F(ItemBoundControls, ReadOnlyCheckBoxRadioGroupAndDropDownRefuseTheOperator)
{
    TCheckBoxItem check(&Form);
    TRadioGroupItem radio(&Form);
    TItemsComboBoxItem combo(&Form);
    radio.SetItems({"a", "b"});
    radio.SetItemIndex(0);
    TTestParts parts;
    for (int key : {1, 2}) {
        parts.Add()->SetTestPartID(key);
        parts.GetItem(key - 1)->EndUpdate();
    }
    combo.SetKroItems(&parts);
    combo.setCurrentIndex(0);
    for (QWidget *control : std::initializer_list<QWidget *>{&check, &radio, &combo})
        Layout->addRow(control);
    Form.show();

    check.SetReadOnly(true);
    radio.SetReadOnly(true);
    combo.SetReadOnly(true);
    ClickBox(check);
    QTest::keyClick(&check, Qt::Key_Space);
    QTest::mouseClick(&radio.Button(1), Qt::LeftButton);
    QTest::keyClick(&radio.Button(0), Qt::Key_Down);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_FALSE(check.isChecked());
    EXPECT_EQ(radio.ItemIndex(), 0);
    EXPECT_EQ(combo.currentIndex(), 0);

    // Disabled, the radio group refuses too; editable, all of them follow.
    radio.SetReadOnly(false);
    radio.setEnabled(false);
    QTest::mouseClick(&radio.Button(1), Qt::LeftButton);
    EXPECT_EQ(radio.ItemIndex(), 0);
    radio.setEnabled(true);
    check.SetReadOnly(false);
    combo.SetReadOnly(false);
    ClickBox(check);
    QTest::mouseClick(&radio.Button(1), Qt::LeftButton);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(radio.ItemIndex(), 1);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_F(ItemBoundControls, CheckBoxAndDropDownShowTheColourOfTheirEnabledState)
{
    Form.setPalette(QPalette(Qt::darkCyan));
    TCheckBoxItem check(&Form);
    TItemsComboBoxItem combo(&Form);
    for (QWidget *control : std::initializer_list<QWidget *>{&check, &combo}) {
        control->setProperty("color", QColor(Qt::yellow));
        control->setProperty("disabledColor", QColor(Qt::gray));
        EXPECT_EQ(control->palette().color(QPalette::Window), QColor(Qt::yellow));
        control->setEnabled(false);
        EXPECT_EQ(control->palette().color(QPalette::Window), QColor(Qt::gray));
        control->setEnabled(true);
        control->setProperty("parentColor", true);
        EXPECT_EQ(control->property("color").value<QColor>(), Form.palette().color(QPalette::Window));
        EXPECT_EQ(control->palette().color(QPalette::Base), Form.palette().color(QPalette::Window));
        control->setProperty("color", QColor(Qt::red));
        EXPECT_FALSE(control->property("parentColor").toBool());
    }
}

// What an operator sees of a record in edit mode, with one field shown
// read-only through a second active edit left browsing.
TEST_F(ItemBoundControls, ABoundFormLooksRight)
{
    const TFakeClock clock(EncodeDateTime(2026, 3, 14, 15, 30, 0, 0));
    TItemActiveEdit browse;
    auto row = [&](const char *caption, QWidget *control, TActiveEdit &edit) {
        Layout->addRow(caption, control);
        EXPECT_TRUE(edit.AddControl(*control));
    };
    auto *name = new TEditItem(&Form);
    auto *amount = new TEditItem(&Form);
    auto *extra = new TEditItem(&Form);
    auto *active = new TCheckBoxItem(&Form);
    auto *stamp = new TDateEditItem(&Form);
    auto *level = new TRadioGroupItem(&Form);
    auto *main = new TItemsComboBoxItem(&Form);
    name->ItemController().SetFieldName("Name");
    amount->ItemController().SetFieldName("Amount");
    amount->SetDigits(2);
    extra->ItemController().SetFieldName("Extra");
    active->setText("Active");
    active->ItemController().SetFieldName("Active");
    stamp->ItemController().SetFieldName("Stamp");
    stamp->SetShowCheckBox(true);
    level->setTitle("Level");
    level->SetItems({"Low", "Middle", "High"});
    level->ItemController().SetFieldName("Level");
    main->ItemController().SetFieldName("Main");
    main->SetDisplayFieldName("Name");
    TTestParts parts;
    for (int key : {1, 2, 3}) {
        TTestPart *part = parts.Add();
        part->SetTestPartID(key);
        part->SetName("Part " + std::to_string(key));
        part->EndUpdate();
    }
    main->SetKroItems(&parts);
    auto sub = TTestPart::Create();
    sub->SetTestPartID(2);
    sub->EndUpdate();
    Record->SetMain(std::move(sub));
    Record->SetActive(true);
    Record->SetLevel(1);
    Record->SetStamp(EncodeDateTime(2026, 3, 1, 9, 0, 0, 0));

    row("Name", name, browse);
    row("Amount", amount, Edit);
    row("Extra", extra, Edit);
    row("", active, Edit);
    row("Stamp", stamp, Edit);
    row("", level, Edit);
    row("Main", main, Edit);
    browse.SetItem(Record.get());
    Edit.SetItem(Record.get());
    Edit.Edit();
    Form.resize(320, 330);
    Form.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(name->palette().color(QPalette::Base), browse.ColorInActive());
    EXPECT_FALSE(amount->isReadOnly());
    EXPECT_EQ(amount->text(), "2.50");
    EXPECT_EQ(main->currentText(), "Part 2");
    EXPECT_TRUE(stamp->Picker().isEnabled());
    SaveWindowShot(Form, "bound-form");
}

} // namespace
