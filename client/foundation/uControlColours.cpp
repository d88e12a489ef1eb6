/*
 * Colours controls through their palettes and keeps a control's background in line with its
 * enabled state and, if wanted, its parent. TEnabledColours filters the events of both widgets;
 * its setters and the filter end in Apply, which picks one of the two stored colours.
 */
#include "client/foundation/uControlColours.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

QColor WindowColour()
{
    return QApplication::palette().color(QPalette::Base);
}

QColor ButtonFaceColour()
{
    return QApplication::palette().color(QPalette::Button);
}

void SetControlColour(QWidget &control, const QColor &colour)
{
    QPalette palette = control.palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        palette.setColor(role, colour);
    // Equal colours are not enough to skip the call: the mask tells which roles are set on the
    // control itself, and a role that is merely inherited would still change with the parent.
    if (palette == control.palette() && palette.resolveMask() == control.palette().resolveMask())
        return;
    control.setPalette(palette);
}

void SetColourProperty(QWidget &control, const QColor &colour)
{
    if (control.metaObject()->indexOfProperty("color") >= 0)
        control.setProperty("color", colour);
    else
        SetControlColour(control, colour);
}

TEnabledColours::TEnabledColours(QWidget &control) : FControl(control)
{
    FControl.installEventFilter(this);
    WatchParent();
}

void TEnabledColours::SetColor(const QColor &colour)
{
    FColor = colour;
    // While following, setting the parent's own colour keeps the link; another colour breaks it,
    // or the next palette change would overwrite it.
    if (colour != ParentBrushColour())
        FParentColor = false;
    Apply();
}

void TEnabledColours::SetDisabledColor(const QColor &colour)
{
    FDisabledColor = colour;
    Apply();
}

void TEnabledColours::SetParentColor(bool value)
{
    FParentColor = value;
    FollowParent();
}

void TEnabledColours::Apply()
{
    SetControlColour(FControl, FControl.isEnabled() ? FColor : FDisabledColor);
}

bool TEnabledColours::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &FControl && event->type() == QEvent::EnabledChange) {
        Apply();
    } else if (watched == &FControl && event->type() == QEvent::ParentChange) {
        WatchParent();
        FollowParent();
    } else if (watched == FParent && event->type() == QEvent::PaletteChange) {
        FollowParent();
    }
    // False lets the widgets handle their events as usual.
    return false;
}

void TEnabledColours::WatchParent()
{
    // FParent turns null when the old parent is destroyed, so the filter is removed only from a
    // living widget.
    if (FParent)
        FParent->removeEventFilter(this);
    FParent = FControl.parentWidget();
    if (FParent)
        FParent->installEventFilter(this);
}

void TEnabledColours::FollowParent()
{
    if (FParentColor)
        FColor = ParentBrushColour();
    Apply();
}

QColor TEnabledColours::ParentBrushColour() const
{
    const QWidget *parent = FControl.parentWidget();
    return (parent ? parent->palette() : QApplication::palette()).color(QPalette::Window);
}
