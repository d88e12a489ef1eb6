#pragma once

// Qt first: moc reads the standard headers only after Qt has configured them.
#include <QWidget>

#include "KroShare/uKroDateTime.h"

using namespace kroshare;

class QCheckBox;
class QDateTimeEdit;

// A date picker with an optional check box before it; an unticked box
// stands for "no date" and greys the date out. Window thread only.
class TDateEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
    Q_PROPERTY(bool showCheckBox READ ShowCheckBox WRITE SetShowCheckBox)
    Q_PROPERTY(bool checked READ Checked WRITE SetChecked)

public:
    explicit TDateEdit(QWidget *parent = nullptr);

    // The picker's date and time.
    TDateTime DateTime() const;
    void SetDateTime(TDateTime value);
    bool ShowCheckBox() const;
    void SetShowCheckBox(bool value);
    bool Checked() const;
    void SetChecked(bool value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &colour);

    // The value that stands for "no date" in a record when the check box is
    // shown; 0 unless a view sets it.
    TDateTime InvalidDate() const { return FInvalidDate; }
    void SetInvalidDate(TDateTime value) { FInvalidDate = value; }

    QCheckBox &CheckBox() const { return *FCheckBox; }
    QDateTimeEdit &Picker() const { return *FPicker; }

private:
    void ShowChecked();

    QCheckBox *FCheckBox;
    QDateTimeEdit *FPicker;
    QColor FColor;
    TDateTime FInvalidDate;
};

QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDateTime(const QDateTime &value);
