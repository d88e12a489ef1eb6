/*
 * Keeps one error-list window for the whole program behind a file-local pointer. ShowErrorList
 * builds and fills it on the first call and afterwards only brings it forward, ignoring the text
 * passed. The clean-up routine deletes the window and clears the pointer, so ErrorListDialog then
 * returns nullptr again.
 */
#include "client/shell/uErrorListDialog.h"

#include "client/shell/uShellPictures.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

TErrorListDialog *TheErrorListDialog = nullptr;

// Widgets must go before the application does; its destructor runs this.
void FreeErrorListDialog()
{
    delete TheErrorListDialog;
    TheErrorListDialog = nullptr;
}

} // namespace

TErrorListDialog::TErrorListDialog(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto"));
    ShowTitleBar(QStringLiteral("Error code descriptions"), ErrorCodesPicture(32));
    setModal(false);

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(8, 8, 8, 8);
    mmErrorList = new QPlainTextEdit(pnBody);
    mmErrorList->setObjectName(QStringLiteral("mmErrorList"));
    mmErrorList->setReadOnly(true);
    mmErrorList->setLineWrapMode(QPlainTextEdit::NoWrap);
    body->addWidget(mmErrorList);

    bnClose = new QPushButton(QStringLiteral("Close"), pnCommands);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    FCommandsLayout->addWidget(bnClose);
    connect(bnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(480, 420);
}

void ShowErrorList(const std::string &text)
{
    if (!TheErrorListDialog) {
        TheErrorListDialog = new TErrorListDialog;
        // Registered together with the creation, so once per window; the window has no parent that
        // would delete it.
        qAddPostRoutine(FreeErrorListDialog);
        // The lines end with CR LF, or LF alone; the memo keeps each line.
        QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
        for (QString &line : lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        // Text that ends in a line break splits into one empty piece too many: A, break, B, break
        // gives A, B and an empty piece, which is dropped. Just one is removed, so blank lines
        // before it stay.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        TheErrorListDialog->Memo().setPlainText(lines.join(QLatin1Char('\n')));
    }
    TheErrorListDialog->show();
    TheErrorListDialog->raise();
}

TErrorListDialog *ErrorListDialog()
{
    return TheErrorListDialog;
}
