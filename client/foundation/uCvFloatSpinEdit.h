#pragma once

#include "client/foundation/uCvSpinEdit.h"

// The spin edit of a float: the integer edit's rules with float bounds and
// step, a text shown with Precision decimals when the value is set and kept
// as typed while it lies in range, and one "." at most. Window thread only.
class TCvFloatSpinEdit : public TCvSpinEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(double Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)

public:
    explicit TCvFloatSpinEdit(QWidget *parent = nullptr);

    // The text as a number with "."; a text that is none gives MinValue.
    double Value() const;
    // Shows the clamped value in fixed notation with Precision decimals.
    void SetValue(double value);
    double MinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }
    double Increment() const { return FIncrement; }
    void SetIncrement(double value) { FIncrement = value; }
    // A negative precision raises EPropertyError.
    int Precision() const { return FPrecision; }
    void SetPrecision(int precision);

    // The value clamped to MinValue..MaxValue, unless both bounds are equal.
    double CheckValue(double value) const;

protected:
    bool IsValidChar(QChar key, const QString &text) const override;
    void UpClick() override;
    void DownClick() override;
    void Refresh() override;

private:
    double FMinValue = 0;
    double FMaxValue = 0;
    double FIncrement = 1;
    int FPrecision = 0;
};
