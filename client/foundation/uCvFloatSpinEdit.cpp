/*
 * Turns the edit's text into a float and back. The text is the only store of the value: clicks and
 * Refresh read it through Value and write it through SetValue, which clamps and formats.
 */
#include "client/foundation/uCvFloatSpinEdit.h"

#include "KroShare/uItem.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"

#include <QApplication>

#include <algorithm>
#include <charconv>

using namespace kroshare;

TCvFloatSpinEdit::TCvFloatSpinEdit(QWidget *parent) : TCvSpinEdit(parent) {}

double TCvFloatSpinEdit::Value() const
{
    try {
        return KroStrToFloat(Text().toStdString());
    } catch (const EConvertError &) {
        return FMinValue;
    }
}

void TCvFloatSpinEdit::SetValue(double value)
{
    // The largest double has 309 digits before the point; with sign and point that leaves room for
    // 89 decimals. A longer result fails and empties the text.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, CheckValue(value), std::chars_format::fixed, FPrecision);
    SetText(ec == std::errc() ? QString::fromLatin1(buffer, static_cast<int>(end - buffer)) : QString());
}

void TCvFloatSpinEdit::SetPrecision(int precision)
{
    if (precision < 0)
        throw EPropertyError("Invalid property value");
    FPrecision = precision;
}

double TCvFloatSpinEdit::CheckValue(double value) const
{
    if (FMinValue == FMaxValue)
        return value;
    // std::clamp needs ordered bounds. With MinValue 5 and MaxValue 3 the upper bound becomes 5,
    // so the result is 5.
    return std::clamp(value, FMinValue, std::max(FMinValue, FMaxValue));
}

bool TCvFloatSpinEdit::IsValidChar(QChar key, const QString &text) const
{
    if (key == u'.')
        return EditorEnabled() && !text.contains(u'.');
    return TCvSpinEdit::IsValidChar(key, text);
}

void TCvFloatSpinEdit::UpClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() + FIncrement);
}

void TCvFloatSpinEdit::DownClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() - FIncrement);
}

void TCvFloatSpinEdit::Refresh()
{
    if (const QString checked = CheckText(Text()); checked != Text())
        SetText(checked);
    // Rewritten only when out of range: for 0..10 with one decimal, "12" becomes "10.0".
    if (const double value = Value(); CheckValue(value) != value)
        SetValue(value);
}
