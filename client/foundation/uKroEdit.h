#pragma once

#include "client/foundation/uControlColours.h"

#include <QLineEdit>

// The system's edit box: an enabled and a disabled colour, and a text that
// stays selected when a mouse click enters the box. Enter and Escape reach
// the form, so its default and cancel buttons work while the box has the
// focus. Window thread only.
class TKrEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool autoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
    Q_PROPERTY(QColor disabledColor READ DisabledColor WRITE SetDisabledColor)
    Q_PROPERTY(bool parentColor READ ParentColor WRITE SetParentColor)

public:
    explicit TKrEdit(QWidget *parent = nullptr);

    // Selects the whole text on entry.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    QColor Color() const { return FColours.Color(); }
    void SetColor(const QColor &colour) { FColours.SetColor(colour); }
    QColor DisabledColor() const { return FColours.DisabledColor(); }
    void SetDisabledColor(const QColor &colour) { FColours.SetDisabledColor(colour); }
    bool ParentColor() const { return FColours.ParentColor(); }
    void SetParentColor(bool value) { FColours.SetParentColor(value); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Set while the click that entered the box is being handled.
    bool FEnter = false;
    bool FAutoSelect = true;
    TEnabledColours FColours{*this};
};
