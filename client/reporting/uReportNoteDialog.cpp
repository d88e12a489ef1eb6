#include "client/reporting/uReportNoteDialog.h"

#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// A sheet with lines: the note icon of the title bar.
QPixmap NoteGlyph()
{
    QPixmap glyph(32, 32);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.setBrush(QColor(0xff, 0xf4, 0xb0));
    painter.drawRect(5, 2, 22, 27);
    for (int y = 9; y <= 23; y += 5)
        painter.drawLine(9, y, 23, y);
    return glyph;
}

} // namespace

TReportNoteDialog::TReportNoteDialog(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto"));
    ShowTitleBar(QStringLiteral("Report Note"), NoteGlyph());

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(0, 0, 0, 0);
    mmNote = new QPlainTextEdit(pnBody);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setFrameShape(QFrame::NoFrame);
    mmNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body->addWidget(mmNote);
    connect(mmNote, &QPlainTextEdit::textChanged, this, [this] { KeepWithinLimit(); });

    bnOk = AddCommandButton(QStringLiteral("OK"), "bnOk");
    bnCancel = AddCommandButton(QStringLiteral("Cancel"), "bnCancel");
    connect(bnOk, &QPushButton::clicked, this, [this] {
        // Each line of the box, the last one too, ends with CR LF; the empty
        // line after a final break is no line, so an empty box holds none.
        QStringList lines = mmNote->toPlainText().split(QLatin1Char('\n'));
        if (lines.back().isEmpty())
            lines.removeLast();
        FNoteText.clear();
        for (const QString &line : lines)
            FNoteText += line.toStdString() + "\r\n";
        accept();
    });
    // QDialog answers Escape with reject, as Cancel does.
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 194);
}

void TReportNoteDialog::KeepWithinLimit()
{
    const QString text = mmNote->toPlainText();
    if (text.size() <= MaxNoteLength)
        return;
    const QSignalBlocker quiet(mmNote);
    mmNote->setPlainText(text.left(MaxNoteLength));
    mmNote->moveCursor(QTextCursor::End);
}
