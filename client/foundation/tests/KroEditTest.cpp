/*
 * Checks TKrEdit in a real, active dialog: how clicks and keys change its selection, where Enter
 * goes, and which colour its palette shows. The fixture builds a new dialog for each test and
 * leaves the focus on a second edit, so a test can choose how the box is entered. Input is sent
 * through QTest, and results are read back from the selection, the palette and a count of button
 * clicks.
 */
#include "client/foundation/uKroEdit.h"

#include "qtplatform/tests/QtTestApplication.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// An edit box on a dialog with a default button beside another edit.
class KroEditBox : public ::testing::Test {
protected:
    KroEditBox()
    {
        auto *layout = new QVBoxLayout(&Dialog);
        layout->addWidget(Other);
        layout->addWidget(Edit);
        layout->addWidget(Ok);
        Ok->setDefault(true);
        QObject::connect(Ok, &QPushButton::clicked, [this] { ++OkPressed; });
        Edit->setText("12345");
        Dialog.show();
        Dialog.activateWindow();
        // Focus takes effect only in an active window, so this wait has to come before setFocus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Dialog));
        Other->setFocus();
    }

    // Declared first because the widgets below take it as parent; it also deletes them, so the raw
    // pointers need no delete.
    QDialog Dialog;
    TKrEdit *Edit = new TKrEdit(&Dialog);
    QLineEdit *Other = new QLineEdit(&Dialog);
    QPushButton *Ok = new QPushButton("OK", &Dialog);
    int OkPressed = 0;
};

TEST_F(KroEditBox, TheClickThatEntersKeepsTheWholeTextSelectedAndTheNextPlacesTheCursor)
{
    QTest::mouseClick(Edit, Qt::LeftButton, {}, QPoint(8, Edit->height() / 2));
    EXPECT_TRUE(Edit->hasFocus());
    EXPECT_EQ(Edit->selectedText(), "12345");
    QTest::mouseClick(Edit, Qt::LeftButton, {}, QPoint(8, Edit->height() / 2));
    EXPECT_EQ(Edit->selectedText(), "");

    Edit->SetAutoSelect(false);
    Other->setFocus();
    QTest::mouseClick(Edit, Qt::LeftButton, {}, QPoint(8, Edit->height() / 2));
    EXPECT_EQ(Edit->selectedText(), "");
}

TEST_F(KroEditBox, AKeyAfterEnteringEndsTheEnteringClick)
{
    Edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Edit->selectedText(), "12345");
    // End drops the selection and uses up the entering state, so the first click that follows
    // already places the cursor.
    QTest::keyClick(Edit, Qt::Key_End);
    QTest::mouseClick(Edit, Qt::LeftButton, {}, QPoint(8, Edit->height() / 2));
    EXPECT_EQ(Edit->selectedText(), "");
}

TEST_F(KroEditBox, EnterPressesTheDefaultButtonAndLeavesTheTextAlone)
{
    Edit->setFocus();
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_EQ(OkPressed, 1);
    EXPECT_EQ(Edit->text(), "12345");
}

TEST_F(KroEditBox, TheBoxShowsTheColourOfItsEnabledStateAndCanFollowItsParent)
{
    Edit->SetColor(Qt::yellow);
    Edit->SetDisabledColor(Qt::gray);
    EXPECT_EQ(Edit->palette().color(QPalette::Base), QColor(Qt::yellow));
    Edit->setEnabled(false);
    EXPECT_EQ(Edit->palette().color(QPalette::Base), QColor(Qt::gray));
    // A colour set while disabled is kept but not shown: the base stays gray until the box is
    // enabled, then turns green.
    Edit->SetColor(Qt::green);
    EXPECT_EQ(Edit->palette().color(QPalette::Base), QColor(Qt::gray));
    Edit->setEnabled(true);
    EXPECT_EQ(Edit->palette().color(QPalette::Base), QColor(Qt::green));

    Edit->SetParentColor(true);
    EXPECT_EQ(Edit->Color(), Dialog.palette().color(QPalette::Window));
    QPalette palette = Dialog.palette();
    palette.setColor(QPalette::Window, Qt::darkBlue);
    Dialog.setPalette(palette);
    EXPECT_EQ(Edit->palette().color(QPalette::Base), QColor(Qt::darkBlue));
    Edit->SetColor(Qt::white);
    EXPECT_FALSE(Edit->ParentColor());
}

} // namespace
