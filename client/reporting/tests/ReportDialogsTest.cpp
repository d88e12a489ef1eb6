/*
 * Drives the two small report dialogs, the note editor and the output chooser, by setting their
 * public widgets and clicking their buttons with simulated input, then reads the outcome through
 * result(), isVisible() and the getters. Rows of a case table each get a dialog of their own, so
 * no result or text carries over from one row to the next. No event loop runs here: clicks and
 * keys are delivered synchronously, and the checks can follow at once.
 */
#include "client/reporting/uBrenlowTypesDialog.h"
#include "client/reporting/uReportNoteDialog.h"

#include "qtplatform/tests/QtTestApplication.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

// The note comes back line by line, each line closed by CR LF, and only
// when the operator confirms it.
TEST(ReportNoteDialog, ReturnsTheLinesWithCrLfOnOk)
{
    struct TCase {
        const char *Typed;
        const char *Expected;
    };
    // A closing break adds no further empty line: "ends with a break\n" gives one CR LF, not two.
    // Empty lines before a text do count, so two leading breaks give two CR LF pairs, and an empty
    // note stays empty.
    const TCase cases[] = {
        {"first\nsecond\nthird", "first\r\nsecond\r\nthird\r\n"},
        {"one line", "one line\r\n"},
        {"", ""},
        {"ends with a break\n", "ends with a break\r\n"},
        {"\n\nafter two empty lines", "\r\n\r\nafter two empty lines\r\n"},
    };
    for (const TCase &c : cases) {
        TReportNoteDialog dialog;
        dialog.show();
        dialog.mmNote->setPlainText(QString::fromUtf8(c.Typed));
        QTest::mouseClick(dialog.bnOk, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.Typed;
        EXPECT_EQ(dialog.NoteText(), c.Expected) << c.Typed;
    }
}

TEST(ReportNoteDialog, EscapeAndCancelLeaveNoNote)
{
    for (const bool escape : {true, false}) {
        TReportNoteDialog dialog;
        dialog.show();
        dialog.mmNote->setPlainText(QStringLiteral("typed but not kept"));
        if (escape)
            QTest::keyClick(dialog.mmNote, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.bnCancel, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << escape;
        // A QDialog that was never closed also reports Rejected, its initial result 0, so this
        // check is what shows that the key or click had an effect.
        EXPECT_FALSE(dialog.isVisible()) << escape;
        EXPECT_EQ(dialog.NoteText(), "") << escape;
    }
}

// Typed and pasted text alike stop at the item's 25000 characters.
TEST(ReportNoteDialog, HoldsAtMost25000Characters)
{
    TReportNoteDialog dialog;
    dialog.show();
    // One below the limit, 24999 characters: of "bcd" the "b" takes the last place, and "c" and
    // "d" are dropped.
    dialog.mmNote->setPlainText(QString(TReportNoteDialog::MaxNoteLength - 1, QLatin1Char('a')));
    // setPlainText leaves the cursor at the start; without this move the keys would go in front
    // and the text would not end with "b".
    dialog.mmNote->moveCursor(QTextCursor::End);
    QTest::keyClicks(dialog.mmNote, QStringLiteral("bcd"));
    EXPECT_EQ(dialog.mmNote->toPlainText().size(), TReportNoteDialog::MaxNoteLength);
    EXPECT_TRUE(dialog.mmNote->toPlainText().endsWith(QLatin1Char('b')));

    dialog.mmNote->setPlainText(QString(TReportNoteDialog::MaxNoteLength + 500, QLatin1Char('x')));
    EXPECT_EQ(dialog.mmNote->toPlainText().size(), TReportNoteDialog::MaxNoteLength);
    QTest::mouseClick(dialog.bnOk, Qt::LeftButton);
    // The limit counts the text without its line ends: one line of 25000 characters comes back as
    // 25002 with its CR LF.
    EXPECT_EQ(dialog.NoteText().size(), std::size_t(TReportNoteDialog::MaxNoteLength) + 2);
}

// "Ok" only with at least one output chosen; the getters follow the boxes.
TEST(BrenlowTypesDialog, OkNeedsAChosenOutput)
{
    struct TCase {
        bool Csv;
        bool Dat;
    };
    for (const TCase c : {TCase{false, false}, TCase{true, false}, TCase{false, true}, TCase{true, true}}) {
        TBrenlowTypesDialog dialog;
        dialog.show();
        EXPECT_FALSE(dialog.bnOk->isEnabled());
        dialog.cbCSVReport->setChecked(c.Csv);
        dialog.cbDATReport->setChecked(c.Dat);
        const bool any = c.Csv || c.Dat;
        EXPECT_EQ(dialog.bnOk->isEnabled(), any) << c.Csv << c.Dat;
        EXPECT_TRUE(dialog.bnCancel->isEnabled());
        EXPECT_EQ(dialog.GetCSVReportChecked(), c.Csv);
        EXPECT_EQ(dialog.GetDATReportChecked(), c.Dat);
        // With no box checked the button is disabled and Qt ignores the click, so the dialog has
        // to stay open.
        QTest::mouseClick(dialog.bnOk, Qt::LeftButton);
        EXPECT_EQ(dialog.isVisible(), !any) << c.Csv << c.Dat;
        if (any) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

TEST(BrenlowTypesDialog, CancelCloses)
{
    TBrenlowTypesDialog dialog;
    dialog.show();
    dialog.cbCSVReport->setChecked(true);
    QTest::mouseClick(dialog.bnCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}
