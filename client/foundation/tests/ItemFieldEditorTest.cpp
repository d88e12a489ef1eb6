/*
 * Drives the field editors as a user would, through key presses, pastes, clicks and picker
 * changes, and compares the widget with the record after each step. Bound creates an editor by its
 * type number and ties it to a field of the fixture's record; the tests then find the inner
 * widgets by object name. Edits go from the widget to the record, and the box then shows what the
 * record made of them. Captions, hints, read-only flags and display types can also come from a
 * registry shared by the process, which the fixture empties before and after each test.
 */
#include "client/foundation/uItemFieldEditor.h"
#include "client/foundation/uItemForm.h"

#include "KroShare/uItemFieldValues.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestRecords.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace kroshare;

namespace {

// Editors on a shown host, over the test records, with the client's
// editors registered, an empty caption registry and British dates.
class ItemFieldEditors : public ::testing::Test {
protected:
    // The locale is set before any editor exists, since it decides how dates are written. The
    // record is already there, made by its member initialiser.
    ItemFieldEditors()
    {
        RegisterTestRecordClasses();
        RegisterItemFieldEditors();
        FreeItemFieldValues();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Record->SetName("first");
        Record->SetAmount(7.25);
        Record->SetLevel(7);
        // A day above 12 and an hour after noon, so that swapped day and month or a 12-hour clock
        // would show in the text.
        Record->SetStamp(EncodeDateTime(2026, 12, 31, 13, 45, 30, 0));
        // The host owns the layout it is passed to, so nothing has to delete it.
        new QVBoxLayout(&Host);
        Host.resize(600, 300);
        // Qt reports a child as visible only while its parents are shown too, so the visibility
        // checks depend on this call.
        Host.show();
    }
    // The registry and the default locale outlive the fixture, so both are put back for the tests
    // that follow.
    ~ItemFieldEditors() override
    {
        FreeItemFieldValues();
        QLocale::setDefault(QLocale::c());
    }

    // The numbers used in this file go with the fields as follows: 1 with the date, 3 with
    // floating-point fields, 4 with text, 5 with the check box, 6 with integers and 7 with the
    // sub-record. The field name is set last, when the record and the read-only flag are in place.
    TItemPropertyEditorRef Bound(int typeNumber, const std::string &field, bool readOnly = false)
    {
        TItemPropertyEditorRef editor = Editor(typeNumber);
        editor->SetParent(&Host);
        editor->SetAlign(TEditorAlign::Top);
        editor->SetItem(Record.get());
        editor->SetReadOnly(readOnly);
        editor->SetFieldName(field);
        return editor;
    }
    // Works just for editors with a box named eText, here those for text, integers and
    // floating-point numbers. The search result is used without a test for null.
    static QLineEdit &Text(IItemPropertyEditor &editor)
    {
        return *editor.Control()->findChild<QLineEdit *>(QStringLiteral("eText"));
    }
    static QString Caption(IItemPropertyEditor &editor)
    {
        return editor.Control()->findChild<QLabel *>(QStringLiteral("pLabel"))->text();
    }
    // Clears the box, then types the keys one by one.
    static void Type(QLineEdit &edit, const QString &keys)
    {
        // The editor can react after every key, and the next key lands in whatever the box then
        // shows.
        edit.clear();
        QTest::keyClicks(&edit, keys);
    }
    // Replaces the box's text at once, as a paste does.
    static void Paste(QLineEdit &edit, const QString &text)
    {
        // The inserted text replaces the selection, so the editor sees the whole new text without
        // the steps in between.
        edit.selectAll();
        edit.insert(text);
    }

    QWidget Host;
    std::unique_ptr<TTestRecord> Record = TTestRecord::Create();
};

TEST_F(ItemFieldEditors, FieldNamesBecomeWordsWithATrailingBlank)
{
    // A blank goes between a small letter and the capital after it, so a run of capitals stays
    // together: MBVoltage is not split, and TestRecordID ends in ID. The trailing blank is added
    // even to an empty name.
    const struct {
        const char *Name;
        const char *Caption;
    } cases[] = {
        {"FirstName", "First Name "}, {"CapStd", "Cap Std "},       {"MBVoltage", "MBVoltage "},
        {"TestRecordID", "Test Record ID "}, {"name", "name "}, {"ABC", "ABC "}, {"", " "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FieldNameAsCaption(c.Name), c.Caption) << c.Name;
}

TEST_F(ItemFieldEditors, CelsiusCaptionsReadFahrenheit)
{
    // The degree sign and the similar ordinal sign are both accepted, with a large or small C, and
    // come out as a degree sign with F. A C without the sign, or a sign without a letter, is left
    // alone. The literals are split after the sign because C, c and F are hex digits and would
    // otherwise become part of the escape.
    const struct {
        const char *Caption;
        const char *Fahrenheit;
    } cases[] = {
        {"Temperature (\xC2\xB0" "C)", "Temperature (\xC2\xB0" "F)"},
        {"Low \xC2\xBA" "c, high \xC2\xB0" "c", "Low \xC2\xB0" "F, high \xC2\xB0" "F"},
        {"Temperature (\xC2\xB0" "F)", "Temperature (\xC2\xB0" "F)"},
        {"Cells C", "Cells C"},
        {"Ends in \xC2\xB0", "Ends in \xC2\xB0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CelsiusCaptionAsFahrenheit(c.Caption), c.Fahrenheit) << c.Caption;
}

TEST_F(ItemFieldEditors, EditorFollowsTheValueUnlessTheRegistryNamesADisplayType)
{
    const struct {
        const char *Field;
        // Held by reference because type_info objects cannot be copied.
        const std::type_info &Kind;
    } byValue[] = {
        {"TestRecordID", typeid(TItemFieldEditorInteger)}, {"Active", typeid(TItemFieldEditorBoolean)},
        {"Count", typeid(TItemFieldEditorInteger)},        {"Ratio", typeid(TItemFieldEditorDouble)},
        {"Amount", typeid(TItemFieldEditorDouble)},        {"Stamp", typeid(TItemFieldEditorDate)},
        {"Name", typeid(TItemFieldEditorString)},          {"Main", typeid(TItemFieldEditorObject)},
        {"Parts", typeid(TItemFieldEditorObject)},
    };
    for (const auto &c : byValue) {
        const TItemPropertyEditorRef editor = GetEditor(*Record, c.Field);
        ASSERT_TRUE(editor) << c.Field;
        // Dereferencing the control makes typeid give the class of the actual widget and not the
        // declared type of the pointer.
        EXPECT_EQ(typeid(*editor->Control()), c.Kind) << c.Field;
    }

    // A number in the registry overrides the type of the value, so the integer Count gets a text
    // editor. Zero leaves the choice to the value. No factory is registered for 2, and the result
    // is then empty instead of falling back to the editor for the value.
    ItemFieldValues("TTestRecord.Count", 4);
    ItemFieldValues("TTestRecord.Level", 0);
    ItemFieldValues("TTestRecord.Note", 2);
    EXPECT_EQ(typeid(*GetEditor(*Record, "Count")->Control()), typeid(TItemFieldEditorString));
    EXPECT_EQ(typeid(*GetEditor(*Record, "Level")->Control()), typeid(TItemFieldEditorInteger));
    EXPECT_FALSE(GetEditor(*Record, "Note"));
    EXPECT_FALSE(Editor(2));
}

TEST_F(ItemFieldEditors, RegisteringANumberAgainReplacesItsFactory)
{
    // Returns an editor that clearly does not fit a text field, so the replacement can be seen
    // from the widget's class.
    struct TBooleanFactory : IItemProperyEditorFactory {
        TItemPropertyEditorRef NewEditor() override { return std::make_shared<TItemFieldEditorBoolean>(); }
    };
    RegisterItemFieldTypeEditor(4, std::make_shared<TBooleanFactory>());
    EXPECT_EQ(typeid(*GetEditor(*Record, "Name")->Control()), typeid(TItemFieldEditorBoolean));
    // Registering the client's editors once more puts the usual factory back under number 4.
    RegisterItemFieldEditors();
    EXPECT_EQ(typeid(*GetEditor(*Record, "Name")->Control()), typeid(TItemFieldEditorString));
}

TEST_F(ItemFieldEditors, CaptionAndHintComeFromTheRegistry)
{
    // Bound while the registry is still empty, so the caption is made from the field name, with
    // its trailing blank.
    const TItemPropertyEditorRef generated = Bound(4, "Name");
    EXPECT_EQ(Caption(*generated), "Name ");
    EXPECT_EQ(Text(*generated).toolTip(), "");

    ItemFieldValues("TTestRecord.Name", 0).SetCaption("Site name");
    ItemFieldValues("TTestRecord.Amount", 0).SetHint("Ampere-hours drawn");
    // A caption from the registry is used as it stands, without an added blank. Amount has just a
    // hint there, so its caption is still made from the field name.
    const TItemPropertyEditorRef registered = Bound(4, "Name");
    const TItemPropertyEditorRef hinted = Bound(3, "Amount");
    EXPECT_EQ(Caption(*registered), "Site name");
    EXPECT_EQ(Caption(*hinted), "Amount ");
    EXPECT_EQ(Text(*hinted).toolTip(), "Ampere-hours drawn");
    // The width is measured in the label's own font, so the expected number is computed here and
    // not written down.
    EXPECT_EQ(registered->MinCaptionWidth(),
              registered->Control()->findChild<QLabel *>()->fontMetrics().horizontalAdvance("Site name"));
}

TEST_F(ItemFieldEditors, EditorsHaveTheirHeights)
{
    EXPECT_EQ(Bound(4, "Name")->GetHeight(), 44);
    EXPECT_EQ(Bound(6, "Level")->GetHeight(), 44);
    EXPECT_EQ(Bound(3, "Amount")->GetHeight(), 44);
    EXPECT_EQ(Bound(7, "Main")->GetHeight(), 44);
    EXPECT_EQ(Bound(1, "Stamp")->GetHeight(), 47);
    EXPECT_EQ(Bound(5, "Active")->GetHeight(), 44);
}

TEST_F(ItemFieldEditors, TextShowsWhatTheRecordMadeOfIt)
{
    const TItemPropertyEditorRef editor = Bound(4, "Name");
    QLineEdit &text = Text(*editor);
    EXPECT_EQ(text.text(), "first");

    // The record changes this text to capitals, and the box must follow the record and not the
    // keys.
    Type(text, "lower");
    EXPECT_EQ(Record->GetName(), "LOWER");
    EXPECT_EQ(text.text(), "LOWER");

    // "bad" is refused: the record keeps "ba", and so does the box.
    Type(text, "bad");
    EXPECT_EQ(Record->GetName(), "ba");
    EXPECT_EQ(text.text(), "ba");

    // Twelve characters typed into a field that keeps ten; the last two disappear from the box as
    // well.
    Type(text, "twelve chars");
    EXPECT_EQ(Record->GetName(), "twelve cha");
    EXPECT_EQ(text.text(), "twelve cha");
}

// Whatever is pasted, the box and the record end as the table says; the
// record starts at 7. The beginning of a number stays as typed and leaves
// the record alone until the number is complete.
TEST_F(ItemFieldEditors, IntegerTextsAreKeptWhileTheyCanStillBecomeANumber)
{
    // There are three outcomes. A complete number is stored and its text left as typed, so 007
    // stays 007. An empty box or a lone sign may still become a number and leaves the 7 in place.
    // Anything else, including 99999999999, which does not fit an int, turns both box and record
    // to 0.
    const struct {
        const char *Typed;
        const char *Shown;
        int Stored;
    } cases[] = {
        {"12", "12", 12}, {"12a", "0", 0}, {"007", "007", 7}, {"abc", "0", 0}, {"-", "-", 7},   {"-5", "-5", -5},
        {"", "", 7},      {"+", "+", 7},   {"+8", "+8", 8}, {"1-", "0", 0},  {"99999999999", "0", 0},
    };
    for (const auto &c : cases) {
        // Reset for every row, so a stored 7 after an unfinished text means that the record was
        // left alone.
        Record->SetTestRecordID(7);
        const TItemPropertyEditorRef editor = Bound(6, "TestRecordID");
        Paste(Text(*editor), c.Typed);
        EXPECT_EQ(Text(*editor).text(), c.Shown) << c.Typed;
        EXPECT_EQ(Record->GetTestRecordID(), c.Stored) << c.Typed;
    }
}

// Key by key, as an operator types a negative value or a fraction: every
// step keeps its text, and the record follows each complete number.
TEST_F(ItemFieldEditors, NegativeValuesAndFractionsCanBeTyped)
{
    const struct {
        int Number;
        const char *Field;
        const char *Keys;
        // The value expected after each key, so there must be as many numbers as keys.
        std::vector<double> Stored;
    } cases[] = {
        {6, "TestRecordID", "-42", {7, -4, -42}},
        {3, "Amount", "-0.5", {7, 0, 0, -0.5}},
        {3, "Amount", "0.05", {0, 0, 0, 0.05}},
        {3, "Ratio", "-2.25", {7, -2, -2, -2.2f, -2.25}},
    };
    for (const auto &c : cases) {
        Record->SetTestRecordID(7);
        Record->SetAmount(7);
        Record->SetRatio(7);
        const TItemPropertyEditorRef editor = Bound(c.Number, c.Field);
        QLineEdit &text = Text(*editor);
        // An empty box does not touch the record, so it still holds the 7 when the first key
        // arrives.
        text.clear();
        const QString keys = QString::fromLatin1(c.Keys);
        for (int i = 0; i < keys.size(); ++i) {
            QTest::keyClick(&text, keys[i].toLatin1());
            EXPECT_EQ(text.text(), keys.left(i + 1)) << c.Keys;
            // Reading through the generic field as a double lets one table serve the integer,
            // double and float fields.
            EXPECT_EQ(Record->GetFieldByName(c.Field).AsDouble(), c.Stored[static_cast<std::size_t>(i)])
                << c.Keys << " after " << i + 1 << " keys";
        }
    }
}

TEST_F(ItemFieldEditors, IntegerTheFieldRefusesShowsTheStoredValue)
{
    const TItemPropertyEditorRef editor = Bound(6, "Level");
    // The minus alone is kept as an unfinished number. The 3 completes a value the field refuses,
    // and the box returns to the stored 7.
    Type(Text(*editor), "-3");
    EXPECT_EQ(Record->GetLevel(), 7);
    EXPECT_EQ(Text(*editor).text(), "7");
}

TEST_F(ItemFieldEditors, FloatTextsAreKeptWhileTheyCanStillBecomeANumber)
{
    // Unfinished texts such as 0. and 1e leave the 7.25 alone, while 1e3 is complete and stores
    // 1000. Pasting 0. differs from typing it, where the 0 before the point has already been
    // stored. Texts that cannot become a number, such as 1.2.3, give 0.
    const struct {
        const char *Typed;
        const char *Shown;
        double Stored;
    } cases[] = {
        {"2.5", "2.5", 2.5},         {"0.", "0.", 7.25},        {"0.5", "0.5", 0.5},
        {"-", "-", 7.25},            {"-0.0", "-0.0", 0.0},     {"-0.05", "-0.05", -0.05},
        {"3.14159", "3.14159", 3.14159}, {"abc", "0", 0.0},     {"12a", "0", 0.0},
        {"", "", 7.25},              {".", ".", 7.25},          {"1e", "1e", 7.25},
        {"1e3", "1e3", 1000.0},      {"1.2.3", "0", 0.0},
    };
    for (const auto &c : cases) {
        Record->SetAmount(7.25);
        const TItemPropertyEditorRef editor = Bound(3, "Amount");
        Paste(Text(*editor), c.Typed);
        EXPECT_EQ(Text(*editor).text(), c.Shown) << c.Typed;
        EXPECT_EQ(Record->GetAmount(), c.Stored) << c.Typed;
    }
}

TEST_F(ItemFieldEditors, FloatsShowFourDecimalsWithoutChangingTheRecord)
{
    // Rounded to four places with trailing zeros dropped, and without exponent or digit grouping
    // for large values. A value that rounds to zero loses its minus sign too.
    const struct {
        double Value;
        const char *Shown;
    } cases[] = {
        {3.14159265, "3.1416"}, {2.0, "2"}, {1234567.5, "1234567.5"}, {-0.00004, "0"}, {-1000000, "-1000000"},
    };
    for (const auto &c : cases) {
        Record->SetAmount(c.Value);
        const TItemPropertyEditorRef editor = Bound(3, "Amount");
        EXPECT_EQ(Text(*editor).text(), c.Shown) << c.Value;
        // Showing a value must not write the rounded text back: 3.14159265 stays in the record
        // although the box reads 3.1416.
        EXPECT_EQ(Record->GetAmount(), c.Value) << c.Value;
    }
}

TEST_F(ItemFieldEditors, ReadOnlyFromTheFormOrTheRegistry)
{
    const TItemPropertyEditorRef byForm = Bound(4, "Name", true);
    EXPECT_TRUE(Text(*byForm).isReadOnly());
    QTest::keyClicks(&Text(*byForm), "xyz");
    EXPECT_EQ(Record->GetName(), "first");

    ItemFieldValues("TTestRecord.Name", 0).SetReadOnly(true);
    // The form asks for an editable field, but the registry says read-only; either of the two is
    // enough to lock the box.
    const TItemPropertyEditorRef byRegistry = Bound(4, "Name", false);
    EXPECT_TRUE(Text(*byRegistry).isReadOnly());

    // The check box is disabled instead, and it is enabled again as soon as the flag is cleared.
    const TItemPropertyEditorRef check = Bound(5, "Active", true);
    EXPECT_FALSE(check->Control()->findChild<QCheckBox *>()->isEnabled());
    check->SetReadOnly(false);
    EXPECT_TRUE(check->Control()->findChild<QCheckBox *>()->isEnabled());
}

TEST_F(ItemFieldEditors, DateReadOnlyShowsShortDateAndLongTime)
{
    const TItemPropertyEditorRef editor = Bound(1, "Stamp", true);
    QWidget &panel = *editor->Control();
    auto *text = panel.findChild<QLineEdit *>(QStringLiteral("eReadOnly"));
    auto *date = panel.findChild<QDateEdit *>(QStringLiteral("eDate"));
    auto *time = panel.findChild<QTimeEdit *>(QStringLiteral("eTime"));
    // Read-only mode puts date and time into one text box in place of the two pickers. The day
    // comes first because of the British locale set by the fixture.
    EXPECT_EQ(text->text(), "31/12/2026 13:45:30");
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(date->isVisible());
    EXPECT_FALSE(date->isEnabled());
    EXPECT_FALSE(time->isVisible());

    // The same editor changes over in place, without being bound again.
    editor->SetReadOnly(false);
    EXPECT_FALSE(text->isVisible());
    EXPECT_TRUE(date->isVisible());
    EXPECT_TRUE(time->isVisible());
}

TEST_F(ItemFieldEditors, DatePickersSplitAndJoinTheValue)
{
    ItemFieldValues("TTestRecord.Stamp", 0).SetHint("When it was seen");
    const TItemPropertyEditorRef editor = Bound(1, "Stamp");
    auto *date = editor->Control()->findChild<QDateEdit *>(QStringLiteral("eDate"));
    auto *time = editor->Control()->findChild<QTimeEdit *>(QStringLiteral("eTime"));
    EXPECT_EQ(date->date(), QDate(2026, 12, 31));
    EXPECT_EQ(time->time(), QTime(13, 45, 30));
    EXPECT_EQ(date->toolTip(), "When it was seen");
    EXPECT_EQ(Record->GetStamp(), EncodeDateTime(2026, 12, 31, 13, 45, 30, 0));

    // Changing one picker keeps the other half of the value, here 13:45:30. The comparison allows
    // a millisecond because a date and time is a floating-point number of days, and joining its
    // parts may round.
    date->setDate(QDate(2027, 1, 2));
    EXPECT_NEAR(Record->GetStamp().Value, EncodeDateTime(2027, 1, 2, 13, 45, 30, 0).Value, OneMillisecond);
    time->setTime(QTime(6, 0, 0));
    EXPECT_NEAR(Record->GetStamp().Value, EncodeDateTime(2027, 1, 2, 6, 0, 0, 0).Value, OneMillisecond);

    // The pickers take no typed input; their arrows still step.
    for (const auto &[picker, typed] : {std::pair<QWidget *, const char *>{date, "05/01/2030"}, {time, "08:30:00"}}) {
        // Selects the whole text first, so the keys would replace it if the picker accepted them;
        // Enter would then confirm the entry.
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(picker, typed);
        QTest::keyClick(picker, Qt::Key_Enter);
    }
    EXPECT_EQ(date->date(), QDate(2027, 1, 2));
    EXPECT_EQ(time->time(), QTime(6, 0, 0));
    QTest::keyClick(date, Qt::Key_Up);
    // Tests just for a change, because the step depends on which part of the date is current.
    EXPECT_NE(date->date(), QDate(2027, 1, 2));

    // Before day zero the time still counts forward from the day's midnight.
    Record->SetStamp(TDateTime(-1.25));
    // Handing over the same record again makes the editor read the value that was changed behind
    // its back.
    editor->SetItem(Record.get());
    // Day zero is 30 December 1899, so -1.25 is the day before it, and the fraction .25 counts as
    // a quarter of a day after midnight, 06:00.
    EXPECT_EQ(date->date(), QDate(1899, 12, 29));
    EXPECT_EQ(time->time(), QTime(6, 0));
    time->setTime(QTime(12, 0));
    // At noon the half day is taken away from -1, which gives -1.5. Simply adding it would give
    // -0.5, a time on another day.
    EXPECT_DOUBLE_EQ(Record->GetStamp().Value, -1.5);
}

TEST_F(ItemFieldEditors, CheckBoxClickStoresItsState)
{
    const TItemPropertyEditorRef editor = Bound(5, "Active");
    auto *check = editor->Control()->findChild<QCheckBox *>(QStringLiteral("eCheck"));
    EXPECT_FALSE(check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(Record->GetActive());
    Record->SetActive(false);
    // The record was changed directly, so it is passed in again to bring the box up to date.
    editor->SetItem(Record.get());
    EXPECT_FALSE(check->isChecked());
}

// The button of one record without a sub-record must not stay dead for the
// next record that has one.
TEST_F(ItemFieldEditors, SubRecordButtonFollowsEveryRecord)
{
    // The fixture's record has no sub-record, so the button starts disabled.
    const TItemPropertyEditorRef editor = Bound(7, "Main");
    auto *button = editor->Control()->findChild<QPushButton *>(QStringLiteral("bExpand"));
    EXPECT_EQ(button->text(), "Expand ...");
    EXPECT_FALSE(button->isEnabled());

    const std::unique_ptr<TTestRecord> withMain = TTestRecord::Create();
    withMain->SetMain(TTestPart::Create());
    editor->SetItem(withMain.get());
    EXPECT_TRUE(button->isEnabled());
    // Goes back to the first record, which checks the way to disabled as well and takes the editor
    // off withMain before that record is destroyed.
    editor->SetItem(Record.get());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(ItemFieldEditors, SubRecordOpensAFloatingFormNamedByBothTags)
{
    auto part = TTestPart::Create();
    part->SetName("spare");
    part->SetWeight(1.5);
    // The record takes over the part. This happens before the editor is bound, so the button is
    // enabled from the start.
    Record->SetMain(std::move(part));
    const TItemPropertyEditorRef editor = Bound(7, "Main", true);
    auto *button = editor->Control()->findChild<QPushButton *>(QStringLiteral("bExpand"));
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);

    TItemForm *form = nullptr;
    // The form is a window of its own but still a child of the editor's control, so a search
    // through the children finds it.
    for (QWidget *child : editor->Control()->findChildren<QWidget *>())
        if (auto *opened = dynamic_cast<TItemForm *>(child))
            form = opened;
    ASSERT_TRUE(form);
    // A QPointer turns null when its object is destroyed, so it can be tested after the form may
    // be gone.
    const QPointer<TItemForm> alive(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->windowTitle(), "TestRecord.TestPart");
    // The form works on the record's own part and not on a copy. Its read-only state comes from
    // the editor that opened it and reaches the text box inside, as checked below.
    EXPECT_EQ(form->Item(), Record->GetMain());
    EXPECT_TRUE(form->ReadOnly());
    EXPECT_EQ(form->EditorCount(), 3);
    // The form opens with its top left corner at the lower left corner of the button, in screen
    // coordinates.
    EXPECT_EQ(form->pos(), button->mapToGlobal(QPoint(0, button->height())));
    auto *name = form->EditorByFieldName("Name")->Control()->findChild<QLineEdit *>(QStringLiteral("eText"));
    EXPECT_EQ(name->text(), "spare");
    EXPECT_TRUE(name->isReadOnly());

    form->close();
    // Closing leaves the deletion to a posted event. No event loop runs here, so the event is sent
    // by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

} // namespace
