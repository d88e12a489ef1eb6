/*
 * Drives real Qt dialogs without a user and checks what TQtDialogs shows and answers. A dialog
 * call returns only once its dialog is closed, so each test first registers an OnNextModal hook,
 * which inspects the dialog and presses, accepts or escapes it, and then makes the call. What the
 * hook saw is kept in locals of the test and compared after the call. The desktop opener is tested
 * apart, through a script found on PATH.
 */
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/uQtDialogs.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

struct TBoxCase {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    QMessageBox::Icon Icon;
    // Compared as a whole set, so a button too many fails as well as one missing.
    QMessageBox::StandardButtons Offered;
    QMessageBox::StandardButton Pressed;  // NoButton: the box is closed with Escape
    TModalResult Result;
};

// Each kind of box shows its icon, text and buttons, and answers the button
// pressed; Escape on a Yes/No box answers No, on a Retry/Cancel box Cancel.
TEST(QtDialogs, MessageBoxesShowTheirButtonsAndAnswerThePressedOne)
{
    const TBoxCase cases[] = {
        {TMsgDlgType::Information, TMsgDlgButtons::Ok, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok,
         TModalResult::Ok},
        {TMsgDlgType::Error, TMsgDlgButtons::Ok, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok,
         TModalResult::Ok},
        {TMsgDlgType::Warning, TMsgDlgButtons::YesNo, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, TModalResult::Yes},
        {TMsgDlgType::Warning, TMsgDlgButtons::YesNo, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No, TModalResult::No},
        {TMsgDlgType::Warning, TMsgDlgButtons::YesNo, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoButton, TModalResult::No},
        {TMsgDlgType::Confirmation, TMsgDlgButtons::OkCancel, QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, TModalResult::Cancel},
        {TMsgDlgType::Confirmation, TMsgDlgButtons::YesNoCancel, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel, TModalResult::Cancel},
        {TMsgDlgType::Warning, TMsgDlgButtons::RetryCancel, QMessageBox::Warning,
         QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, TModalResult::Retry},
        {TMsgDlgType::Warning, TMsgDlgButtons::RetryCancel, QMessageBox::Warning,
         QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel, TModalResult::Cancel},
        {TMsgDlgType::Warning, TMsgDlgButtons::RetryCancel, QMessageBox::Warning,
         QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::NoButton, TModalResult::Cancel},
    };
    TQtDialogs dialogs;
    for (const TBoxCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Pressed));
        // No case expects NoIcon, so a hook that never ran shows up as a failed comparison below.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QMessageBox::StandardButtons offered;
        // Values are copied out while the box is open. A failed ASSERT_NE leaves this lambda only,
        // not the test.
        OnNextModal([&](QWidget &modal) {
            auto *box = qobject_cast<QMessageBox *>(&modal);
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            text = box->text();
            offered = box->standardButtons();
            QAbstractButton *button = box->button(c.Pressed);
            // ADD_FAILURE does not return: a missing button is reported, and the Escape below
            // still closes the box so that MessageDlg can come back.
            if (c.Pressed != QMessageBox::NoButton && button == nullptr)
                ADD_FAILURE() << "the box does not offer the button";
            if (button == nullptr)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                button->click();
        });
        EXPECT_EQ(dialogs.MessageDlg("Stop the server?\r\nALL of them", c.Type, c.Buttons), c.Result);
        EXPECT_EQ(icon, c.Icon);
        // The line break must reach the box as CR LF, unconverted.
        EXPECT_EQ(text.toStdString(), "Stop the server?\r\nALL of them");
        EXPECT_EQ(offered, c.Offered);
    }
}

// A cancelled file dialog gives nothing; a chosen file its path.
TEST(QtDialogs, FileDialogsGiveTheChosenFileOrNothing)
{
    TQtDialogs dialogs;
    OnNextModal([](QWidget &modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.OpenFileName({"Open", "/tmp", "", "All files (*)"}), std::nullopt);

    // Differs from the suggested x.pdf, so an answer that merely repeated the suggestion would
    // fail. The space checks that the path comes back whole.
    const QString chosen = QDir::temp().filePath("Velto report.pdf");
    OnNextModal([&](QWidget &modal) {
        auto *dialog = qobject_cast<QFileDialog *>(&modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Save report");
        dialog->selectFile(chosen);
        // QFileDialog makes accept protected; invoking it by name through the meta-object still
        // reaches it.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(dialogs.SaveFileName({"Save report", QDir::tempPath().toStdString(), "x.pdf", "PDF files (*.pdf)"}),
              chosen.toStdString());
}

// The colour dialog starts with the colour given (red the low byte) and
// answers the one accepted; Escape chooses nothing.
TEST(QtDialogs, TheColourPickStartsWithTheGivenColourAndAnswersTheChosenOne)
{
    struct TCase {
        TRgbColour Initial;
        QColor Shown;
        std::optional<QColor> Chosen; // none: closed with Escape
        // Empty when nothing was chosen, which is not the same as black: choosing black must give
        // a present 0.
        std::optional<TRgbColour> Result;
    };
    // Colours are packed as red + green * 256 + blue * 65536. So 0x563412 must show red 0x12,
    // green 0x34 and blue 0x56, and choosing (0x9a, 0xbc, 0xde) must give 0xdebc9a. The unequal
    // bytes of that case would reveal a swapped channel.
    const TCase cases[] = {
        {0x0000ff, QColor(255, 0, 0), QColor(0, 0, 255), 0xff0000},
        {0x563412, QColor(0x12, 0x34, 0x56), QColor(0x9a, 0xbc, 0xde), 0x9a + 0xbc * 256 + 0xde * 65536},
        {0xffffff, QColor(255, 255, 255), QColor(0, 0, 0), 0},
        {0x00ff00, QColor(0, 255, 0), std::nullopt, std::nullopt},
    };
    TQtDialogs dialogs;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Initial);
        // A default QColor is invalid and equals none of the expected colours, so a hook that did
        // not run is noticed.
        QColor shown;
        OnNextModal([&](QWidget &modal) {
            auto *dialog = qobject_cast<QColorDialog *>(&modal);
            ASSERT_NE(dialog, nullptr);
            // Read before setCurrentColor below replaces the starting colour.
            shown = dialog->currentColor();
            if (!c.Chosen) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                // Leaves before Chosen is dereferenced, as it is empty here.
                return;
            }
            dialog->setCurrentColor(*c.Chosen);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_EQ(dialogs.PickColour(c.Initial), c.Result);
        EXPECT_EQ(shown, c.Shown);
    }
}

// The desktop open goes to `xdg-open` (a stand-in first on PATH here), the
// text as it stands, and answers whether it took it.
TEST(QtDialogs, OpenWithDesktopHandsTheTextToTheDesktopOpener)
{
    TTempFolder folder;
    // Copied, because setenv may invalidate the text getenv points to.
    const std::string oldPath = std::getenv("PATH");
    setenv("PATH", (folder.File("") + ":" + oldPath).c_str(), 1);
    const auto opener = folder / "xdg-open";
    // The script records its first argument without a trailing newline, so the comparisons can be
    // exact. Its last command sets the exit status: 1 for /no/such.pdf, 0 for any other text.
    WriteWholeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" >'" + folder.File("given") + "'\n[ \"$1\" != /no/such.pdf ]\n");
    // Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    TQtDialogs dialogs;
    EXPECT_TRUE(dialogs.OpenWithDesktop("/tmp/Site report 1.pdf"));
    // The spaces show that the path arrived as one argument; split up, only "/tmp/Site" would be
    // recorded. The file is read at once, so OpenWithDesktop must not return before the opener has
    // written it.
    EXPECT_EQ(ReadWholeFile(folder / "given"), "/tmp/Site report 1.pdf");
    EXPECT_TRUE(dialogs.OpenWithDesktop("mailto:someone@example.org"));
    EXPECT_EQ(ReadWholeFile(folder / "given"), "mailto:someone@example.org");
    // The opener does start here; its exit status 1 has to come back as false.
    EXPECT_FALSE(dialogs.OpenWithDesktop("/no/such.pdf"));
    // The environment belongs to the whole process, so later tests would otherwise find the script
    // too. The checks above are EXPECTs, so a failed one still gets here.
    setenv("PATH", oldPath.c_str(), 1);
}

} // namespace
