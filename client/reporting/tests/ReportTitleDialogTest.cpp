/*
 * Opens the title dialog, changes its two edits and leaves it in several ways, checking the
 * getters, the dialog result and the layout. The default title is present from construction, and
 * SetDefaultTitle replaces it with a text that is selected and ready to be overtyped. The getters
 * matter to a caller only after an accepted result, so the texts are compared only for the
 * accepting cases.
 */
#include "client/reporting/uStatusDetailedReportTitleDialog.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The dialog that asks for a string detail report's title and user name.
namespace {

TEST(StatusDetailedReportTitleDialog, OpensWithTheDefaultTitleAndNoUser)
{
    TStatusDetailedReportTitleDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Velto");
    EXPECT_EQ(dialog.Title(), "String Detail Report");
    EXPECT_EQ(dialog.size(), QSize(422, 278));
    EXPECT_EQ(dialog.GetReportTitle(), "String Detail Report");
    EXPECT_EQ(dialog.GetReportUser(), "");
    EXPECT_GE(dialog.EditReportDetailTitle->width(), 369);
    for (QPushButton *button : {dialog.bnOk, dialog.bnCancel})
        EXPECT_EQ(button->size(), QSize(106, 26)) << button->text().toStdString();
    EXPECT_EQ(dialog.bnOk->text(), "OK");
    EXPECT_EQ(dialog.bnCancel->text(), "Cancel");
    // The edits stretch with the dialog.
    const int narrow = dialog.EditReportDetailTitle->width();
    dialog.resize(600, 278);
    // The edit takes up the whole gain in width: 600 - 422 = 178.
    EXPECT_EQ(dialog.EditReportDetailTitle->width(), narrow + 178);
    // Back to the opening size, so that the saved picture shows the dialog as it first appears.
    dialog.resize(422, 278);
    SaveWindowShot(dialog, "report-title-dialog");
}

TEST(StatusDetailedReportTitleDialog, SetDefaultTitleSelectsAllOfIt)
{
    TStatusDetailedReportTitleDialog dialog;
    dialog.show();
    // The dash is not ASCII, so the title must also survive the way into the edit and back as
    // UTF-8.
    dialog.SetDefaultTitle("Plant A – string 2");
    EXPECT_EQ(dialog.GetReportTitle(), "Plant A – string 2");
    EXPECT_EQ(dialog.EditReportDetailTitle->selectedText().toStdString(), "Plant A – string 2");
    // Typing replaces the whole default.
    dialog.EditReportDetailTitle->setFocus();
    // The result is exactly "Site A" only if the selection outlives setFocus(); otherwise parts of
    // the default would remain around the typed text.
    QTest::keyClicks(dialog.EditReportDetailTitle, "Site A");
    EXPECT_EQ(dialog.GetReportTitle(), "Site A");
}

// OK (button or Enter) accepts what was typed, an empty title unchanged;
// Cancel, Escape and the close box give another result.
TEST(StatusDetailedReportTitleDialog, OkReturnsTheTextsAndEveryOtherWayOutIsNotOk)
{
    enum class TWay { OkButton, Enter, CancelButton, Escape, CloseBox };
    struct TCase {
        TWay Way;
        const char *Title;
        bool Accepted;
    };
    // The empty title with OK must come back empty; the dialog does not fall back to its default
    // title.
    for (const TCase &c : {TCase{TWay::OkButton, "Site A", true}, TCase{TWay::OkButton, "", true},
                           TCase{TWay::Enter, "Site B", true}, TCase{TWay::CancelButton, "Site C", false},
                           TCase{TWay::Escape, "Site D", false}, TCase{TWay::CloseBox, "Site E", false}}) {
        TStatusDetailedReportTitleDialog dialog;
        dialog.show();
        dialog.EditReportDetailTitle->setText(QString::fromUtf8(c.Title));
        dialog.EditReportDetailUser->setText(QStringLiteral("Operator 7"));
        switch (c.Way) {
        case TWay::OkButton:
            QTest::mouseClick(dialog.bnOk, Qt::LeftButton);
            break;
        case TWay::Enter:
            // Sent to the user edit rather than to a button, so the key has to reach the dialog's
            // OK from inside a text field.
            QTest::keyClick(dialog.EditReportDetailUser, Qt::Key_Return);
            break;
        case TWay::CancelButton:
            QTest::mouseClick(dialog.bnCancel, Qt::LeftButton);
            break;
        case TWay::Escape:
            QTest::keyClick(dialog.EditReportDetailTitle, Qt::Key_Escape);
            break;
        case TWay::CloseBox:
            dialog.close();
            break;
        }
        EXPECT_FALSE(dialog.isVisible()) << c.Title;
        // Asks only whether the result is Accepted, the one value that lets a caller go on.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted) << c.Title;
        if (c.Accepted) {
            EXPECT_EQ(dialog.GetReportTitle(), c.Title);
            EXPECT_EQ(dialog.GetReportUser(), "Operator 7");
        }
    }
}

} // namespace
