/*
 * An integer spin edit that keeps its number only as the text of the line edit: Value() parses it
 * and SetValue() writes it back within the limits. Keys are filtered in keyPressEvent and whole
 * inputs in validate, neither of which looks at the range. The range is applied on a step and,
 * through Refresh, when the focus leaves.
 */
#include "client/foundation/uCvSpinEdit.h"

#include "KroShare/uItem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

using namespace kroshare;

TCvSpinEdit::TCvSpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    SetText(QStringLiteral("0"));
}

int TCvSpinEdit::Value() const
{
    bool ok = false;
    // Text that is no integer, such as a lone "-", reads as FMinValue.
    const int value = Text().toInt(&ok);
    return ok ? value : FMinValue;
}

void TCvSpinEdit::SetValue(int value)
{
    SetText(QString::number(CheckValue(value)));
}

void TCvSpinEdit::SetMaxLength(int length)
{
    if (length < 0)
        throw EPropertyError("Invalid property value");
    // 0 means no limit, as the checks ask for a length above 0.
    FMaxLength = length;
}

int TCvSpinEdit::CheckValue(int value) const
{
    // Equal limits switch the range off, so 0 and 0 let any value pass.
    if (FMinValue == FMaxValue)
        return value;
    // std::clamp needs its upper bound not below the lower one; with limits 10 and 5 the inner max
    // makes both 10.
    return std::clamp(value, FMinValue, std::max(FMinValue, FMaxValue));
}

QValidator::State TCvSpinEdit::validate(QString &input, int & /*pos*/) const
{
    // Typing stops at the length; a step beyond it falls back on leaving.
    if (FMaxLength > 0 && input.size() > FMaxLength)
        return QValidator::Invalid;
    // Each character is checked against the text before it, so a paste obeys
    // the same rules as typing.
    QString before;
    for (const QChar c : input) {
        if (!IsValidChar(c, before))
            return QValidator::Invalid;
        before += c;
    }
    // Empty input is Intermediate, since CheckText would replace it; this lets the user clear the
    // field before typing a new number.
    return CheckText(input) == input ? QValidator::Acceptable : QValidator::Intermediate;
}

void TCvSpinEdit::fixup(QString &input) const
{
    input = CheckText(input);
}

void TCvSpinEdit::stepBy(int steps)
{
    for (; steps > 0; --steps)
        UpClick();
    for (; steps < 0; ++steps)
        DownClick();
}

QAbstractSpinBox::StepEnabled TCvSpinEdit::stepEnabled() const
{
    // Read-only edits answer a step with a beep, so the buttons stay live.
    return StepUpEnabled | StepDownEnabled;
}

void TCvSpinEdit::keyPressEvent(QKeyEvent *event)
{
    const bool erases = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    const QString typed = event->text();
    // Control characters, DEL (127) included, do not count as typing, so shortcuts and navigation
    // keys reach the base class.
    const bool types = !typed.isEmpty() && typed.at(0) >= QChar(32) && typed.at(0) != QChar(127);
    if ((erases || types) && !FEditorEnabled) {
        QApplication::beep();
        return;
    }
    if (types) {
        // The text the key joins: the selection goes when it is typed over.
        QString text = Text();
        if (lineEdit()->hasSelectedText())
            text.remove(lineEdit()->selectionStart(), lineEdit()->selectedText().size());
        if (!std::all_of(typed.begin(), typed.end(), [&](QChar c) { return IsValidChar(c, text); })) {
            QApplication::beep();
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TCvSpinEdit::focusOutEvent(QFocusEvent *event)
{
    // Runs before the base class, which signals the end of editing, so listeners read the
    // corrected text.
    Refresh();
    QAbstractSpinBox::focusOutEvent(event);
}

bool TCvSpinEdit::IsValidChar(QChar key, const QString & /*text*/) const
{
    const char16_t c = key.unicode();
    if (c < 32)
        return c != '\r' && (FEditorEnabled || c != '\b');
    return FEditorEnabled && (c == '+' || c == '-' || (c >= '0' && c <= '9'));
}

void TCvSpinEdit::UpClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        StepValue(1);
}

void TCvSpinEdit::DownClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        StepValue(-1);
}

QString TCvSpinEdit::CheckText(const QString &text) const
{
    if (text.isEmpty())
        return QString::number(FMinValue);
    if (FMaxLength > 0 && text.size() > FMaxLength)
        return FPrevText;
    return text;
}

void TCvSpinEdit::Refresh()
{
    // Text first, then range: with limits 1 and 99, "150" passes CheckText and is then set to 99.
    if (const QString checked = CheckText(Text()); checked != Text())
        SetText(checked);
    if (const int value = Value(); CheckValue(value) != value)
        SetValue(value);
}

void TCvSpinEdit::StepValue(int count)
{
    // Saved before the step because CheckText falls back on it: with a maximum length of 2 and no
    // range, "99" steps to "100", which is too long, and returns to "99".
    FPrevText = Text();
    SetValue(Value() + count * FIncrement);
    if (const QString checked = CheckText(Text()); checked != Text())
        SetText(checked);
}

void TCvSpinEdit::SetText(const QString &text)
{
    lineEdit()->setText(text);
}

QString TCvSpinEdit::Text() const
{
    return lineEdit()->text();
}
