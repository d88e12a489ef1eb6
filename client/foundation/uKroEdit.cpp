#include "client/foundation/uKroEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TKrEdit::TKrEdit(QWidget *parent) : QLineEdit(parent)
{
    resize(100, sizeHint().height());
    FColours.Apply();
}

void TKrEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason)
        FEnter = true;
    if (FAutoSelect)
        selectAll();
}

// The press that entered the box would place the cursor and drop the
// selection that entering made.
void TKrEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (FEnter && (event->button() == Qt::LeftButton || (event->buttons() & Qt::LeftButton))) {
        FEnter = false;
        if (FAutoSelect)
            selectAll();
    }
}

void TKrEdit::keyPressEvent(QKeyEvent *event)
{
    FEnter = false;
    QLineEdit::keyPressEvent(event);
}
