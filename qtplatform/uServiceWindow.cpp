/*
 * Builds the fixed frame of a service window and the controls placed in it by absolute geometry,
 * with no layouts. Object names are set so that controls can be found by name.
 */
#include "qtplatform/uServiceWindow.h"

#include "qtplatform/uButtonText.h"

#include <QLabel>
#include <QPushButton>

#include <utility>

TServiceWindow::TServiceWindow(const TServiceWindowFrame &frame, platform::TDialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FDialogs(dialogs)
{
    setObjectName(frame.ObjectName);
    setWindowTitle(frame.Title);
    // The fixed-size hint among the flags acts on Windows only; this holds the size on every
    // platform.
    setFixedSize(frame.Size);
    // Set before the controls are made, which take the window's palette.
    UseLegibleButtonText(*this);
}

QPushButton *TServiceWindow::AddButton(QWidget &parent, const QString &text, const char *name, const QRect &place,
                                       std::function<void()> onClick)
{
    // The parent widget owns the button and deletes it. An empty onClick is not connected, as
    // calling one would throw.
    auto *button = new QPushButton(text, &parent);
    button->setObjectName(name);
    button->setGeometry(place);
    if (onClick)
        connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QLabel *TServiceWindow::AddLabel(QWidget &parent, const QString &text, const char *name, const QRect &place)
{
    auto *label = new QLabel(text, &parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}
