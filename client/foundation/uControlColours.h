#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QWidget;

// The system colours the form controls start from: the window colour of
// edit fields and the face colour of buttons.
QColor WindowColour();
QColor ButtonFaceColour();

// Shows the colour as the control's background: the base of its edit field,
// its button face and its window.
void SetControlColour(QWidget &control, const QColor &colour);

// Sets a control's colour by name: its "color" property where it has one,
// else its palette, so a profile serves any control class.
void SetColourProperty(QWidget &control, const QColor &colour);

// The enabled and the disabled colour of a control that shows the one that
// fits its state, and can follow its parent's colour. It watches the control
// and its parent for those changes. Window thread only, as its control.
class TEnabledColours : public QObject {
public:
    explicit TEnabledColours(QWidget &control);

    QColor Color() const { return FColor; }
    // Shown at once while enabled; a colour other than the parent's clears
    // ParentColor.
    void SetColor(const QColor &colour);
    QColor DisabledColor() const { return FDisabledColor; }
    // Shown at once while disabled.
    void SetDisabledColor(const QColor &colour);
    bool ParentColor() const { return FParentColor; }
    // Takes the parent's colour as Color when set.
    void SetParentColor(bool value);

    // Shows the colour of the control's present state.
    void Apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void WatchParent();
    void FollowParent();
    QColor ParentBrushColour() const;

    QWidget &FControl;
    QPointer<QWidget> FParent;
    QColor FColor = WindowColour();
    QColor FDisabledColor = ButtonFaceColour();
    bool FParentColor = false;
};
