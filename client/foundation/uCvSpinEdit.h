#pragma once

#include <QAbstractSpinBox>
#include <QString>

class QChar;

// An integer spin edit whose own rules decide what may be typed, how a step
// moves the value and what leaving the control does: equal bounds (0 and 0
// by default) leave the value unclamped, an emptied text becomes the lower
// bound and a value typed out of range is clamped only when the operator
// leaves the control. Numbers are typed and shown with "." whatever the
// locale. Window thread only.
class TCvSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE SetEditorEnabled)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

public:
    explicit TCvSpinEdit(QWidget *parent = nullptr);

    // The text as an integer; a text that is none gives MinValue.
    int Value() const;
    // Shows the value clamped by CheckValue.
    void SetValue(int value);
    int MinValue() const { return FMinValue; }
    void SetMinValue(int value) { FMinValue = value; }
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int value) { FMaxValue = value; }
    int Increment() const { return FIncrement; }
    void SetIncrement(int value) { FIncrement = value; }
    // When false, typing and erasing are refused; the buttons still step.
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool enabled) { FEditorEnabled = enabled; }
    // 0: no limit. A negative length raises EPropertyError.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int length);

    // The value clamped to MinValue..MaxValue, unless both bounds are equal.
    int CheckValue(int value) const;

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // Whether a typed character may enter the text, which it is about to
    // join.
    virtual bool IsValidChar(QChar key, const QString &text) const;
    virtual void UpClick();
    virtual void DownClick();
    // An empty text becomes the integer MinValue, one longer than MaxLength
    // the text before the last step; any other text stays.
    virtual QString CheckText(const QString &text) const;
    // What leaving the control does: the text through CheckText, then a value
    // out of range clamped; a value in range keeps its text as typed.
    virtual void Refresh();

    // The step of the integer edit: remembers the text, moves the value by
    // count increments and passes the new text through CheckText.
    void StepValue(int count);
    void SetText(const QString &text);
    QString Text() const;

private:
    int FMinValue = 0;
    int FMaxValue = 0;
    int FIncrement = 1;
    bool FEditorEnabled = true;
    int FMaxLength = 0;
    // The text before the last step.
    QString FPrevText;
};

// The integer spin edit of the report views, which the control-state keeper
// recognises by its class. Window thread only.
class TCvIntegerSpinEdit : public TCvSpinEdit {
    Q_OBJECT

public:
    using TCvSpinEdit::TCvSpinEdit;
};
