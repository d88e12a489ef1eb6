#pragma once

#include <QFrame>

namespace kroshare {
struct TDateTime;
} // namespace kroshare

class QAbstractButton;
class QButtonGroup;
class QDateTimeEdit;
class QLabel;
class QRadioButton;
// Declared only: moc does not read the date-time header.

// The period panel of the views that ask for one: four presets (the past 7,
// 30, 90 and 365 days up to the end of today, today by the injectable
// clock) beside a start and an end date picker. A preset or a change of a
// picker by the operator announces NewSelection; setting the dates from
// code does not. Window thread only.
class TCvVeltoDateSelect : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool ShowTo READ ShowTo WRITE SetShowTo)

public:
    explicit TCvVeltoDateSelect(QWidget *parent = nullptr);

    // The pickers' date-times.
    kroshare::TDateTime FromDate() const;
    kroshare::TDateTime ToDate() const;
    // The value's day from 00:00:00.000; clears the presets.
    void SetFromDate(kroshare::TDateTime value);
    // The value's day up to 23:59:59.999; clears the presets.
    void SetToDate(kroshare::TDateTime value);
    bool ShowTo() const;
    // Shows or hides the end picker with its label.
    void SetShowTo(bool show);

    // Clears the presets, then ticks and applies preset kind 0 (7 days), 1
    // (30), 2 (90) or 3 (365); another kind leaves the dates alone.
    void Initialize(int kind);

    QRadioButton *RadioButtonWeek;
    QRadioButton *RadioButtonMonth;
    QRadioButton *RadioButtonQuarter;
    QRadioButton *RadioButtonYear;
    QLabel *LabelFrom;
    QLabel *LabelTo;
    QDateTimeEdit *DatePickerFrom;
    QDateTimeEdit *DatePickerTo;

signals:
    // The sender is the preset button or the picker that made the choice.
    void NewSelection(QObject *sender);

private:
    QRadioButton *Preset(int tag, int top, const char *name, const QString &caption);
    QDateTimeEdit *Picker(int top, const char *name);
    void ApplyPreset(QAbstractButton *button);
    void PickerChanged(QDateTimeEdit *picker);
    void ClearPresets();
    // Sets a picker without announcing the change.
    void Show(QDateTimeEdit *picker, kroshare::TDateTime value);

    QButtonGroup *FPresets;
    // True while code sets a picker.
    bool FSetting = false;
};
