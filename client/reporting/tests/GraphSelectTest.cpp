/*
 * Drives the modal chart picker without a user. OnNextModal stores an action for the next modal
 * window; GetGraph then opens the dialog and returns only once that action has ended it. The tests
 * compare the returned chart number, the contents noted while the dialog was open, and the moment
 * the dialog is freed, which comes after GetGraph has returned and events have been processed.
 */
#include "client/reporting/uGraphSelect.h"

#include "qtplatform/tests/QtTestApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// The chosen chart comes back on "Ok"; any other way out gives -1. Each
// time the dialog offers the charts with the first chosen, and is freed
// once the modal loop is over.
TEST(GraphSelect, AnswersTheChosenChartOrMinusOne)
{
    // Act has to end the dialog in some way, as GetGraph waits for that. Expected counts charts
    // from 1 while the drop-down counts from 0, so index 2 gives chart 3.
    struct TCase {
        const char *Name;
        int Count;
        std::function<void(TGraphSelect &)> Act;
        int Expected;
    };
    // Cancelling and closing the window first move the choice to chart 2, so -1 shows that the
    // choice is dropped and not returned.
    const TCase cases[] = {
        {"Ok at once", 2, [](TGraphSelect &d) { QTest::mouseClick(d.Button1, Qt::LeftButton); }, 1},
        {"Chart 2 then Ok", 2,
         [](TGraphSelect &d) {
             d.ComboBoxChartNumber->setCurrentIndex(1);
             QTest::mouseClick(d.Button1, Qt::LeftButton);
         },
         2},
        {"Chart 3 of 3 then Ok", 3,
         [](TGraphSelect &d) {
             d.ComboBoxChartNumber->setCurrentIndex(2);
             QTest::mouseClick(d.Button1, Qt::LeftButton);
         },
         3},
        {"Cancel", 2,
         [](TGraphSelect &d) {
             d.ComboBoxChartNumber->setCurrentIndex(1);
             QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
         },
         -1},
        {"window closed", 2,
         [](TGraphSelect &d) {
             d.ComboBoxChartNumber->setCurrentIndex(1);
             d.close();
         },
         -1},
        {"Escape", 2, [](TGraphSelect &d) { QTest::keyClick(&d, Qt::Key_Escape); }, -1},
    };
    for (const TCase &c : cases) {
        // A QPointer turns null when its widget is destroyed, which lets the test watch the
        // dialog's end without owning it.
        QPointer<QWidget> shown;
        QStringList entries;
        // Neither a real index nor the -1 Qt uses for no selection, so an action that never ran
        // cannot pass for a first entry chosen.
        int chosenAtOpening = -2;
        QString caption;
        std::string title;
        OnNextModal([&](QWidget &modal) {
            shown = &modal;
            auto *dialog = dynamic_cast<TGraphSelect *>(&modal);
            // Some other modal window is closed at once, so the test fails on its checks instead
            // of hanging in the modal loop.
            if (!dialog) {
                modal.close();
                return;
            }
            for (int i = 0; i < dialog->ComboBoxChartNumber->count(); ++i)
                entries << dialog->ComboBoxChartNumber->itemText(i);
            chosenAtOpening = dialog->ComboBoxChartNumber->currentIndex();
            caption = dialog->windowTitle();
            title = dialog->Title();
            c.Act(*dialog);
        });
        EXPECT_EQ(TGraphSelect::GetGraph(c.Count), c.Expected) << c.Name;
        QStringList expected;
        for (int number = 1; number <= c.Count; ++number)
            expected << QStringLiteral("Chart %1").arg(number);
        EXPECT_EQ(entries, expected) << c.Name;
        EXPECT_EQ(chosenAtOpening, 0) << c.Name;
        EXPECT_EQ(caption, QStringLiteral("GraphSelect")) << c.Name;
        EXPECT_EQ(title, "Graph Select") << c.Name;
        ASSERT_FALSE(shown.isNull()) << c.Name << ": freed before the modal loop's messages were done";
        // The free is deferred, so events have to be processed before it happens. The limit of 20
        // passes makes a dialog that is never freed fail the check below rather than loop forever.
        for (int pass = 0; pass < 20 && shown; ++pass)
            QCoreApplication::processEvents();
        EXPECT_TRUE(shown.isNull()) << c.Name << ": the dialog is freed afterwards";
    }
}

// The dialog belongs to no window: one that closes before the dialog's
// deferred free leaves that free to do.
TEST(GraphSelect, AWindowClosedMeanwhileLeavesTheDialogToItsDeferredFree)
{
    auto *window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window);
    QPointer<QWidget> shown;
    OnNextModal([&](QWidget &modal) {
        shown = &modal;
        modal.close();
    });
    EXPECT_EQ(TGraphSelect::GetGraph(2), -1);
    // The window was active when the dialog opened. Had it been the dialog's parent, deleting it
    // would delete the dialog too, and the pointer would already be null at the next check.
    delete window;
    ASSERT_FALSE(shown.isNull());
    for (int pass = 0; pass < 20 && shown; ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isNull());
}
