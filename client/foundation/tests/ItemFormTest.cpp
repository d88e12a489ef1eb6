/*
 * Binds a generated record form to test records and checks the editors, captions, heights and
 * window title that come out. A test hands the form a record through SetItem, which borrows it, or
 * SetOwnedItem, which takes it over, and then reads the child widgets by object name. The two
 * flags after the record ask for Fahrenheit captions and for read-only editors. Field settings
 * such as captions and visibility live in a registry shared by the tests, so the fixture frees it
 * before and after each one. Listener widgets stand in as header and footer and keep the records
 * they are told about.
 */
#include "client/foundation/uItemForm.h"

#include "KroShare/uItemClass.h"
#include "KroShare/uItemFieldValues.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uTestRecords.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A cell reading as the alarm views show one: names that turn into words,
// a temperature with a registered caption, a date, a flag and a sub-record.
#define TFormTestCell_FIELDS(F) \
    F(Integer, FormTestCellID)  \
    F(String<20>, FirstName)    \
    F(Double, CapStd)           \
    F(Single, MBVoltage)        \
    F(Double, Temperature)      \
    F(DateTime, Installed)      \
    F(Boolean, Monitored)       \
    F(Item<TTestPart>, Spare)

using namespace kroshare;

class TFormTestCell : public TItem {
    KRO_ITEM(TFormTestCell, TItem, TFormTestCell_FIELDS)
public:
    ~TFormTestCell() override { ++Freed; }
    // Shared by the whole run and not reset between tests, so a test reads it first and compares
    // with that value plus an expected number.
    static inline int Freed = 0;
};
KRO_ITEM_RULES(TFormTestCell, TFormTestCell_FIELDS)
KRO_ITEM_IMPLEMENTATION(TFormTestCell, TFormTestCell_RulesBase, "FormTestCell", "FormTestCellID", 1,
                        TFormTestCell_FIELDS)

namespace {

// A header or footer that keeps the records its form sends it.
class TRecordListener : public QLabel, public IEventPipeProvider, public IEventSlot {
public:
    std::shared_ptr<IEventPipe> GetEventPipe() override
    {
        // Made on the first request and then kept, so that every caller gets the same pipe.
        if (!FPipe)
            FPipe = SignalSlot()->GetNewPipe(this);
        return FPipe;
    }
    void EventSlot(const std::shared_ptr<IEvent> &event) override
    {
        EXPECT_EQ(event->GetEventName(), ItemChangedEventName);
        // A record sent twice is kept twice: the header test counts on that to tell how often it
        // was told. The pointers are only compared, not followed.
        Heard.push_back(event->GetValue()->GetValue());
    }

    std::vector<TObject *> Heard;

private:
    std::shared_ptr<IEventPipe> FPipe;
};

// The bytes C2 B0 are the degree sign in UTF-8. The literal is split because a hex escape takes in
// every hex digit that follows, and C and F are hex digits: unsplit, the letter would become part
// of the escape.
const std::string Celsius = "Temperature (\xC2\xB0" "C)";
const std::string Fahrenheit = "Temperature (\xC2\xB0" "F)";

class ItemForms : public ::testing::Test {
protected:
    ItemForms()
    {
        RegisterTestRecordClasses();
        RegisterItemFieldEditors();
        FreeItemFieldValues();
        // The editors' texts depend on the locale. A fixed one with a decimal point makes "104.5"
        // come out the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Cell->SetFirstName("Ada");
        Cell->SetCapStd(104.5);
        // 12.75 is exact in binary, even in single precision, so the expected text "12.75" has no
        // rounding digits to allow for.
        Cell->SetMBVoltage(12.75f);
        Cell->SetTemperature(21.5);
        Cell->SetInstalled(EncodeDateTime(2026, 3, 14, 9, 26, 53, 0));
        Cell->SetMonitored(true);
    }
    ~ItemForms() override
    {
        FreeItemFieldValues();
        // Sets the C locale, whatever the default was before the fixture changed it.
        QLocale::setDefault(QLocale::c());
    }

    static QString Caption(const TItemForm &form, const char *field)
    {
        // Neither lookup is checked for null, so the field must have an editor on the form. Text
        // below asks the same and also needs an editor with a line edit.
        return form.EditorByFieldName(field)->Control()->findChild<QLabel *>(QStringLiteral("pLabel"))->text();
    }
    static QString Text(const TItemForm &form, const char *field)
    {
        return form.EditorByFieldName(field)->Control()->findChild<QLineEdit *>(QStringLiteral("eText"))->text();
    }
    // A QPointer turns null when its widget is destroyed. That tells kept editors from rebuilt
    // ones even if a new widget lands on an old address.
    static std::vector<QPointer<QWidget>> Editors(const TItemForm &form)
    {
        std::vector<QPointer<QWidget>> editors;
        for (int i = 0; i < form.EditorCount(); ++i)
            editors.emplace_back(form.Editor(i)->Control());
        return editors;
    }

    // Created before the constructor body fills it, and destroyed after the forms, which are local
    // to the test bodies. So a form that only borrows it does not outlive it.
    std::unique_ptr<TFormTestCell> Cell = TFormTestCell::Create();
};

TEST_F(ItemForms, OneEditorPerFieldWithItsCaptionInFieldOrder)
{
    ItemFieldValues("TFormTestCell.Temperature", 0).SetCaption(Celsius);
    TItemForm form;
    form.SetItem(Cell.get(), false, false);

    // Asserted, since the loop below indexes eight editors.
    ASSERT_EQ(form.EditorCount(), 8);
    const char *fields[] = {"FormTestCellID", "FirstName", "CapStd", "MBVoltage",
                            "Temperature",    "Installed", "Monitored", "Spare"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(form.Editor(i)->GetFieldName(), fields[i]);
    // Without a registered caption the field name is split before a capital that follows a small
    // letter, and a space is added at the end. The capitals in MBVoltage stay together. The
    // registered Temperature caption is taken as it is, without the extra space.
    EXPECT_EQ(Caption(form, "FirstName"), "First Name ");
    EXPECT_EQ(Caption(form, "CapStd"), "Cap Std ");
    EXPECT_EQ(Caption(form, "MBVoltage"), "MBVoltage ");
    EXPECT_EQ(Caption(form, "Temperature").toStdString(), Celsius);
    EXPECT_EQ(Text(form, "FirstName"), "Ada");
    EXPECT_EQ(Text(form, "CapStd"), "104.5");
    EXPECT_EQ(Text(form, "MBVoltage"), "12.75");
    EXPECT_EQ(form.windowTitle(), "FormTestCell");
    EXPECT_EQ(form.Item(), Cell.get());

    // 3 and the editors' heights: six of 44, the date's 47 and the sub-record's 44.
    EXPECT_EQ(form.height(), 3 + 7 * 44 + 47);
    // The caption column is as wide as the neediest editor asks, plus 4, so even the first editor,
    // whose own caption may be shorter, gets that width.
    int widest = 0;
    for (int i = 0; i < form.EditorCount(); ++i)
        widest = std::max(widest, form.Editor(i)->MinCaptionWidth());
    EXPECT_EQ(form.Editor(0)->Control()->findChild<QLabel *>()->minimumWidth(), widest + 4);
}

TEST_F(ItemForms, NoVisibleFieldLeavesClientHeightThree)
{
    for (const char *field : {"TTestPart.TestPartID", "TTestPart.Name", "TTestPart.Weight"})
        ItemFieldValues(field, 0).SetVisibleOnForm(false);
    const auto part = TTestPart::Create();
    TItemForm form;
    form.SetItem(part.get(), false, false);
    EXPECT_EQ(form.EditorCount(), 0);
    EXPECT_EQ(form.height(), 3);
    form.show();
    // Checked again after showing, as a layout that runs on show could impose a minimum height of
    // its own.
    EXPECT_EQ(form.height(), 3);
}

TEST_F(ItemForms, ADisplayTypeWithoutFactoryLeavesTheFieldOut)
{
    // The result is not needed: the call itself leaves an entry with display type 2, for which no
    // editor is made. The entry has to exist before SetItem builds the editors.
    ItemFieldValues("TFormTestCell.CapStd", 2);
    ItemFieldValues("TFormTestCell.MBVoltage", 0);
    TItemForm form;
    form.SetItem(Cell.get(), false, false);
    EXPECT_EQ(form.EditorCount(), 7);
    EXPECT_FALSE(form.EditorByFieldName("CapStd"));
    ASSERT_TRUE(form.EditorByFieldName("MBVoltage"));
    // typeid compares the exact class of the widget, so a subclass would not pass. The Single
    // field shares its editor class with Double.
    EXPECT_EQ(typeid(*form.EditorByFieldName("MBVoltage")->Control()), typeid(TItemFieldEditorDouble));
    // One editor of 44 fewer than the full form: 358 - 44 = 314.
    EXPECT_EQ(form.height(), 3 + 6 * 44 + 47);

    // Rebinding leaves it out as well.
    const auto other = TFormTestCell::Create();
    form.SetItem(other.get(), false, false);
    EXPECT_EQ(form.EditorCount(), 7);
}

TEST_F(ItemForms, SameClassKeepsTheEditorsAnotherClassRebuildsThem)
{
    TItemForm form;
    form.SetItem(Cell.get(), false, false);
    const std::vector<QPointer<QWidget>> first = Editors(form);

    const auto next = TFormTestCell::Create();
    next->SetFirstName("Grace");
    form.SetItem(next.get(), false, true);
    // Had the editors been rebuilt, the old pointers would now be null and the lists would differ.
    EXPECT_EQ(Editors(form), first);
    EXPECT_EQ(Text(form, "FirstName"), "Grace");
    // The read-only flag must reach editors that were built for an editable record.
    EXPECT_TRUE(form.EditorByFieldName("FirstName")->Control()->findChild<QLineEdit *>()->isReadOnly());

    const auto part = TTestPart::Create();
    form.SetItem(part.get(), false, false);
    EXPECT_EQ(form.EditorCount(), 3);
    // No event loop runs in between, so the old editors have to be destroyed inside SetItem
    // itself, not at some later turn.
    for (const QPointer<QWidget> &old : first)
        EXPECT_FALSE(old);
    EXPECT_EQ(form.height(), 3 + 3 * 44);
    EXPECT_EQ(form.windowTitle(), "TestPart");
}

TEST_F(ItemForms, RebindingDecidesTheSubRecordButtonAfresh)
{
    TItemForm form;
    form.SetItem(Cell.get(), false, false);
    auto *button = form.EditorByFieldName("Spare")->Control()->findChild<QPushButton *>(QStringLiteral("bExpand"));
    // Cell has no Spare set, so there is nothing to expand.
    EXPECT_FALSE(button->isEnabled());
    const auto withSpare = TFormTestCell::Create();
    withSpare->SetSpare(TTestPart::Create());
    form.SetItem(withSpare.get(), false, true);
    EXPECT_EQ(form.EditorByFieldName("Spare")->Control()->findChild<QPushButton *>(QStringLiteral("bExpand")), button);
    // Enabled although the record is bound read-only: what counts is that a sub-record is there.
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ItemForms, NoRecordUnbindsAndKeepsTheEditors)
{
    TItemForm form;
    form.show();
    form.SetItem(Cell.get(), false, false);
    EXPECT_TRUE(form.isVisible());
    const std::vector<QPointer<QWidget>> editors = Editors(form);
    form.SetItem(nullptr, false, false);
    EXPECT_EQ(form.Item(), nullptr);
    EXPECT_EQ(Editors(form), editors);
    EXPECT_TRUE(form.isVisible());

    // Typing with no record changes nothing.
    auto *name = form.EditorByFieldName("FirstName")->Control()->findChild<QLineEdit *>();
    name->setText("nobody");
    // Cell was the last record bound, so an editor still holding it would write "nobody" here.
    EXPECT_EQ(Cell->GetFirstName(), "Ada");
}

TEST_F(ItemForms, AnOwnedRecordGoesWithTheNextOneOrTheForm)
{
    const int freed = TFormTestCell::Freed;
    {
        TItemForm form;
        auto owned = TFormTestCell::Create();
        // Taken before the move, which leaves the unique_ptr empty.
        TFormTestCell *raw = owned.get();
        form.SetOwnedItem(std::move(owned), false, false);
        EXPECT_EQ(form.Item(), raw);
        EXPECT_EQ(TFormTestCell::Freed, freed);
        form.SetItem(Cell.get(), false, false);
        EXPECT_EQ(form.Item(), Cell.get());
        EXPECT_EQ(TFormTestCell::Freed, freed + 1);

        form.SetOwnedItem(TFormTestCell::Create(), false, false);
        // Replacing the borrowed Cell frees nothing, so the count stays at one.
        EXPECT_EQ(TFormTestCell::Freed, freed + 1);
    }
    // The second owned record goes with the form. A third count would mean that the borrowed Cell
    // had been freed too.
    EXPECT_EQ(TFormTestCell::Freed, freed + 2);
}

// The registry keeps its caption in °C: this form reads °F, a Celsius form
// beside it and later forms still read °C.
TEST_F(ItemForms, FahrenheitChangesOnlyThisFormsCaption)
{
    const TItemFieldValues &entry = ItemFieldValues("TFormTestCell.Temperature", 0);
    // The cast serves this one write. The checks below read through the same reference and would
    // see it if a form wrote its °F caption back.
    const_cast<TItemFieldValues &>(entry).SetCaption(Celsius);

    TItemForm fahrenheit;
    fahrenheit.SetItem(Cell.get(), true, true);
    EXPECT_EQ(Caption(fahrenheit, "Temperature").toStdString(), Fahrenheit);
    EXPECT_EQ(entry.Caption(), Celsius);

    TItemForm celsius;
    celsius.SetItem(Cell.get(), false, true);
    EXPECT_EQ(Caption(celsius, "Temperature").toStdString(), Celsius);

    // Bound to °F twice and then to °C on the same kept editors: the caption has to follow the
    // flag of each binding, not the text already on the label.
    fahrenheit.SetItem(Cell.get(), true, true);
    EXPECT_EQ(Caption(fahrenheit, "Temperature").toStdString(), Fahrenheit);
    fahrenheit.SetItem(Cell.get(), false, true);
    EXPECT_EQ(Caption(fahrenheit, "Temperature").toStdString(), Celsius);
    EXPECT_EQ(GetItemField(*Cell, "Temperature")->Caption(), Celsius);
    EXPECT_EQ(Caption(fahrenheit, "FirstName"), "First Name ");
}

TEST_F(ItemForms, HeaderAndFooterFrameTheEditorsAndHearOfTheRecord)
{
    TItemForm form;
    form.SetItem(Cell.get(), false, false);
    form.show();
    // Declared after the form, so the listeners are destroyed first and leave it while it still
    // exists.
    TRecordListener first;
    TRecordListener second;
    TRecordListener footer;

    form.BindHeader(&first);
    EXPECT_EQ(form.Header(), &first);
    EXPECT_EQ(first.parentWidget(), &form);
    EXPECT_EQ(first.Heard, std::vector<TObject *>{Cell.get()});

    form.BindHeader(&second);
    EXPECT_EQ(first.parentWidget(), nullptr);
    form.BindFooter(&footer);
    EXPECT_EQ(first.Heard.size(), 1u);
    // Told once when bound itself and again when the footer was bound, while the replaced first
    // header stays at one.
    EXPECT_EQ(second.Heard, (std::vector<TObject *>{Cell.get(), Cell.get()}));
    EXPECT_EQ(footer.Heard, std::vector<TObject *>{Cell.get()});

    // Much taller than the editors need, so the spare room shows whether the footer keeps to the
    // bottom edge.
    form.resize(form.width(), 800);
    QCoreApplication::processEvents();
    const QWidget *firstEditor = form.Editor(0)->Control();
    const QWidget *lastEditor = form.Editor(form.EditorCount() - 1)->Control();
    EXPECT_LE(second.geometry().bottom(), firstEditor->mapTo(&form, QPoint(0, 0)).y());
    EXPECT_GE(footer.geometry().top(), lastEditor->mapTo(&form, QPoint(0, lastEditor->height())).y());
    // QRect::bottom() is the last row inside the rectangle, hence the height less 1.
    EXPECT_EQ(footer.geometry().bottom(), form.height() - 1);

    form.BindFooter(nullptr);
    EXPECT_EQ(form.Footer(), nullptr);
    EXPECT_EQ(footer.parentWidget(), nullptr);
}

TEST_F(ItemForms, AFreedHeaderLeavesAndABoundOneOutlivesTheForm)
{
    // Outlives the form on purpose. A parent widget deletes its children, which for an object on
    // the stack would be fatal, so the form must release it first.
    TRecordListener kept;
    {
        TItemForm form;
        {
            TRecordListener gone;
            form.BindHeader(&gone);
        }
        EXPECT_EQ(form.Header(), nullptr);
        // A header still held after its end would be sent this record.
        form.SetItem(Cell.get(), false, false);
        form.BindFooter(&kept);
        EXPECT_EQ(kept.Heard, std::vector<TObject *>{Cell.get()});
    }
    EXPECT_EQ(kept.parentWidget(), nullptr);
}

TEST_F(ItemForms, FlatAndReadOnlyReachEveryEditor)
{
    TItemForm form;
    form.SetItem(Cell.get(), false, true);
    EXPECT_TRUE(form.ReadOnly());
    form.SetFlat(true);
    EXPECT_TRUE(form.Flat());
    for (int i = 0; i < form.EditorCount(); ++i) {
        // QLabel derives from QFrame, so the caption label is found as a frame.
        const auto *caption = form.Editor(i)->Control()->findChild<QFrame *>(QStringLiteral("pLabel"));
        EXPECT_EQ(caption->frameShape(), QFrame::NoFrame);
    }
    form.SetFlat(false);
    EXPECT_EQ(form.Editor(0)->Control()->findChild<QFrame *>(QStringLiteral("pEdit"))->frameShadow(), QFrame::Sunken);
}

TEST_F(ItemForms, ScreenshotOfAGeneratedForm)
{
    ItemFieldValues("TFormTestCell.Temperature", 0).SetCaption(Celsius);
    ItemFieldValues("TFormTestCell.CapStd", 0).SetCaption("Capacity (Ah)");
    TItemForm form;
    // Asks for Fahrenheit over a caption registered in Celsius, so the picture shows the changed
    // unit.
    form.SetItem(Cell.get(), true, false);
    form.show();
    QCoreApplication::processEvents();
    const QImage shot = form.grab().toImage();
    // The grabbed image is measured in device pixels, the form in logical ones.
    EXPECT_EQ(shot.height(), form.height() * shot.devicePixelRatio());
    SaveShot(shot, "item-form");

    TItemForm readOnly;
    readOnly.SetItem(Cell.get(), false, true);
    readOnly.show();
    QCoreApplication::processEvents();
    SaveWindowShot(readOnly, "item-form-read-only");
}

} // namespace
