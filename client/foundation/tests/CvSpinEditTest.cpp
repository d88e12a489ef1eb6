/*
 * Drives the integer and float spin edits through real key events and focus changes, then checks
 * the text and value they end up with, followed by plain checks of two character helpers. Most
 * cases build a fresh SpinWindow, set bounds or precision on its edit, type or step, and compare
 * the text. Range checks on typed text show up after the focus has left the edit, so those cases
 * call Type and then Leave.
 */
#include "client/foundation/uCvFloatSpinEdit.h"
#include "client/foundation/uCvSpinEdit.h"
#include "client/foundation/uCvStringUtils.h"

#include "KroShare/uItem.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kroshare;

namespace {

// A shown window with the edit under test and a neighbour that takes the
// focus when the test leaves the edit.
template <class TEdit> class SpinWindow {
public:
    SpinWindow()
    {
        // The parent FWindow owns the layout and both edits, so the raw pointers stay valid as
        // long as this object and need no delete.
        auto *layout = new QVBoxLayout(&FWindow);
        Edit = new TEdit(&FWindow);
        FNeighbour = new QLineEdit(&FWindow);
        layout->addWidget(Edit);
        layout->addWidget(FNeighbour);
        FWindow.show();
        FWindow.activateWindow();
        // Qt gives a widget the keyboard focus only in an active window, so Type and Leave depend
        // on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&FWindow));
    }

    // Replaces the text as the operator does: focus, select all, type.
    void Type(const QString &text)
    {
        Edit->setFocus();
        Edit->selectAll();
        // The delete key is sent even when the new text is empty, which is how Type("") produces
        // an emptied edit.
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, text);
    }
    void Leave()
    {
        FNeighbour->setFocus();
        QCoreApplication::processEvents();
    }
    QString Text() const { return Edit->text(); }

    TEdit *Edit;

private:
    QWidget FWindow;
    QLineEdit *FNeighbour;
};

struct TLeaveCase {
    const char *Name;
    int Min, Max;
    QString Typed;
    QString Shown;
};

TEST(CvSpinEdit, LeavingKeepsATextInRangeAndClampsOneOutside)
{
    // Equal bounds mean no limit, so 0 and 0 let 123456 through. With 1 to 10, a typed 12 becomes
    // 10 and -3 becomes 1, while +7 is in range and is not rewritten as 7.
    const TLeaveCase cases[] = {
        {"equal bounds leave a large value", 0, 0, "123456", "123456"},
        {"equal bounds leave a negative value", 0, 0, "-42", "-42"},
        {"above the range", 1, 10, "12", "10"},
        {"below the range", 1, 10, "-3", "1"},
        {"in range", 1, 10, "7", "7"},
        {"leading plus in range kept as typed", 1, 10, "+7", "+7"},
        {"emptied text becomes the lower bound", 1, 10, "", "1"},
    };
    for (const TLeaveCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SpinWindow<TCvIntegerSpinEdit> window;
        window.Edit->SetMinValue(c.Min);
        window.Edit->SetMaxValue(c.Max);
        window.Type(c.Typed);
        window.Leave();
        EXPECT_EQ(window.Text(), c.Shown);
    }
}

TEST(CvSpinEdit, TypingTakesSignsAndDigitsOnly)
{
    SpinWindow<TCvIntegerSpinEdit> window;
    window.Type("1a2.3 x-");
    // The filter works on single characters, not on the number as a whole: a, the point, the space
    // and x are dropped, but the minus is kept even at the end.
    EXPECT_EQ(window.Text(), "123-");

    window.Edit->SetEditorEnabled(false);
    window.Type("9");
    EXPECT_EQ(window.Text(), "123-") << "neither erasing nor typing while the editor is off";
}

TEST(CvSpinEdit, StepsMoveByTheIncrementWithinTheRange)
{
    SpinWindow<TCvIntegerSpinEdit> window;
    window.Edit->SetMinValue(0);
    window.Edit->SetMaxValue(20);
    window.Edit->SetIncrement(5);
    // From 12 the steps give 17, then 22 cut to 20, then 15 on the way down.
    window.Edit->SetValue(12);
    window.Edit->setFocus();
    QTest::keyClick(window.Edit, Qt::Key_Up);
    EXPECT_EQ(window.Text(), "17");
    QTest::keyClick(window.Edit, Qt::Key_Up);
    EXPECT_EQ(window.Text(), "20");
    QTest::keyClick(window.Edit, Qt::Key_Down);
    EXPECT_EQ(window.Edit->Value(), 15);

    window.Edit->setReadOnly(true);
    QTest::keyClick(window.Edit, Qt::Key_Down);
    EXPECT_EQ(window.Edit->Value(), 15) << "a read-only edit does not step";

    // The bounds are left at their equal defaults here, so -7 less 3 reaches -10.
    SpinWindow<TCvIntegerSpinEdit> unbounded;
    unbounded.Edit->SetValue(-7);
    unbounded.Edit->stepBy(-3);
    EXPECT_EQ(unbounded.Text(), "-10") << "equal bounds step without a limit";
}

TEST(CvSpinEdit, AStepBeyondTheMaximumLengthFallsBackToTheTextBeforeIt)
{
    SpinWindow<TCvIntegerSpinEdit> window;
    window.Edit->SetMaxLength(3);
    window.Edit->SetValue(998);
    window.Edit->stepBy(1);
    EXPECT_EQ(window.Text(), "999");
    // 999 plus 1 would need four characters where three are allowed, so the step leaves 999 in
    // place.
    window.Edit->stepBy(1);
    EXPECT_EQ(window.Text(), "999");
    window.Type("12345");
    EXPECT_EQ(window.Text(), "123") << "typing stops at the length";
}

TEST(CvSpinEdit, ANegativeLengthOrPrecisionIsRefused)
{
    TCvIntegerSpinEdit integerEdit;
    // The refused value must not be stored: the property still reads 0 after the exception.
    EXPECT_THROW(integerEdit.SetMaxLength(-1), EPropertyError);
    EXPECT_EQ(integerEdit.MaxLength(), 0);
    TCvFloatSpinEdit floatEdit;
    EXPECT_THROW(floatEdit.SetPrecision(-1), EPropertyError);
    EXPECT_EQ(floatEdit.Precision(), 0);
}

TEST(CvFloatSpinEdit, StartsWithStepOneAndNoDecimals)
{
    TCvFloatSpinEdit edit;
    EXPECT_EQ(edit.Increment(), 1.0);
    EXPECT_EQ(edit.Precision(), 0);
    // With no decimals the text is rounded, not cut, so 2.6 shows as 3.
    edit.SetValue(2.6);
    EXPECT_EQ(edit.text(), "3");
}

TEST(CvFloatSpinEdit, TheUpButtonFrom499StopsAt500)
{
    SpinWindow<TCvFloatSpinEdit> window;
    window.Edit->SetPrecision(2);
    window.Edit->SetMaxValue(5);
    window.Edit->SetValue(4.99);
    ASSERT_EQ(window.Text(), "4.99");
    window.Edit->setFocus();
    // A step of 1 from 4.99 would give 5.99, which is cut to the maximum. The next step down
    // starts from 5.00 and so gives 4.00, not 3.99.
    QTest::keyClick(window.Edit, Qt::Key_Up);
    EXPECT_EQ(window.Text(), "5.00");
    QTest::keyClick(window.Edit, Qt::Key_Down);
    EXPECT_EQ(window.Text(), "4.00");
}

TEST(CvFloatSpinEdit, LeavingKeepsATypedValueInRangeAsTyped)
{
    struct TCase {
        const char *Name;
        QString Typed;
        QString Shown;
    };
    // The precision of 2 shapes the values the edit puts in itself when it clamps, such as 5.00
    // for 7.5, but not a typed value in range. An emptied text becomes a plain 0 without decimals.
    const TCase cases[] = {
        {"more decimals than the precision", "3.14159", "3.14159"},
        {"a cleared text", "", "0"},
        {"above the range", "7.5", "5.00"},
        {"below the range", "-0.5", "0.00"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SpinWindow<TCvFloatSpinEdit> window;
        window.Edit->SetPrecision(2);
        window.Edit->SetMaxValue(5);
        window.Type(c.Typed);
        window.Leave();
        EXPECT_EQ(window.Text(), c.Shown);
    }
}

TEST(CvFloatSpinEdit, ASecondDecimalPointIsRefused)
{
    SpinWindow<TCvFloatSpinEdit> window;
    // Only the second point is dropped and the 5 after it still arrives, giving 1.25. Value
    // returns both decimals although the precision is still 0.
    window.Type("1.2.5");
    EXPECT_EQ(window.Text(), "1.25");
    EXPECT_DOUBLE_EQ(window.Edit->Value(), 1.25);
    window.Type(",");
    EXPECT_EQ(window.Text(), "") << "the decimal point is '.' whatever the locale";
}

TEST(CvFloatSpinEdit, ATextThatIsNoNumberReadsAsTheMinimum)
{
    SpinWindow<TCvFloatSpinEdit> window;
    // A minimum other than zero tells a fallback to the minimum apart from a fallback to 0.
    window.Edit->SetMinValue(-2.5);
    window.Edit->SetMaxValue(5);
    window.Type("-");
    EXPECT_EQ(window.Edit->Value(), -2.5);
}

TEST(CvStringUtils, CharactersCompareWithAndWithoutCase)
{
    EXPECT_TRUE(CvCharEquals(u'a', u'A', false));
    EXPECT_FALSE(CvCharEquals(u'a', u'A', true));
    // Folding case has to work beyond ASCII too.
    EXPECT_TRUE(CvCharEquals(u'ä', u'Ä', false));
    EXPECT_EQ(CvCharOccurs(u'l', "Hello World", true), 3);
    EXPECT_EQ(CvCharOccurs(u'L', "Hello World", true), 0);
    EXPECT_EQ(CvCharOccurs(u'L', "Hello World", false), 3);
    EXPECT_EQ(CvCharOccurs(u'x', "", false), 0);
}

} // namespace
