#pragma once

// Field editors: one panel per record field, its caption above its value,
// chosen for a field by its value's type or by the caption registry's
// display type, and made by factories registered per editor type number.
// Item forms stack them to show a record whose class the view does not know.
//
// Everything here belongs to the window thread.

#include "KroShare/uItem.h"

#include <QColor>
#include <QFrame>
#include <QRect>

#include <memory>
#include <string>
#include <string_view>

using namespace kroshare;

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// How an editor sits in its parent: stacked with the others at its top (the
// parent's vertical box layout places it), or placed by SetBoundary.
enum class TEditorAlign { None, Top };

// What an item form asks of a field editor. An editor lives as long as a
// reference to this interface does.
class IItemPropertyEditor {
public:
    virtual ~IItemPropertyEditor() = default;

    virtual void SetFieldName(const std::string &name) = 0;
    // The record is not owned; nullptr unbinds the editor.
    virtual void SetItem(TItem *item) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void SetAlign(TEditorAlign align) = 0;
    virtual void SetBoundary(const QRect &rect) = 0;
    virtual void SetParent(QWidget *parent) = 0;
    virtual void SetColor(const QColor &color) = 0;
    virtual void SetFlat(bool flat) = 0;
    // Whether the caption shows "°F" where the registry's caption says "°C":
    // the form's own caption, the registry is never changed.
    virtual void SetFahrenheit(bool fahrenheit) = 0;
    virtual int MinCaptionWidth() const = 0;
    virtual void SetCaptionWidth(int width) = 0;
    virtual int GetHeight() const = 0;
    virtual std::string GetFieldName() const = 0;
    virtual QWidget *Control() = 0;
};

using TItemPropertyEditorRef = std::shared_ptr<IItemPropertyEditor>;

class IItemProperyEditorFactory {
public:
    virtual ~IItemProperyEditorFactory() = default;
    // A new editor without a parent.
    virtual TItemPropertyEditorRef NewEditor() = 0;
};

// Registering a number that is present replaces its factory.
void RegisterItemFieldTypeEditor(int typeNumber, std::shared_ptr<IItemProperyEditorFactory> factory);
// The client's editors: 4 text, 6 integer, 3 float, 7 sub-record, 1 date,
// 5 Boolean.
void RegisterItemFieldEditors();

// A new editor from the factory registered for the number; none without one.
TItemPropertyEditorRef Editor(int typeNumber);
// The editor for a field by its current value (a sub-record 7, another
// integer 6, a float 3, a date 1, a Boolean 5, anything else 4), unless the
// caption registry gives the field a display type other than 0.
TItemPropertyEditorRef GetEditor(const TItem &item, std::string_view fieldName);

// A field name as words, followed by one blank: a blank goes before every
// upper-case letter that does not follow one ("FirstName" "First Name ",
// "MBVoltage" "MBVoltage ").
std::string FieldNameAsCaption(std::string_view fieldName);
// Every "°C" and "ºC" (either case) of a caption as "°F".
std::string CelsiusCaptionAsFahrenheit(std::string_view caption);

// The panel every editor is: the caption panel "pLabel" above the edit panel
// "pEdit" that holds the value control.
class TItemFieldEditor : public QFrame, public IItemPropertyEditor {
public:
    void SetFieldName(const std::string &name) final;
    void SetItem(TItem *item) final;
    void SetReadOnly(bool readOnly) final;
    void SetAlign(TEditorAlign align) final;
    void SetBoundary(const QRect &rect) final;
    void SetParent(QWidget *parent) final;
    void SetColor(const QColor &color) final;
    void SetFlat(bool flat) final;
    void SetFahrenheit(bool fahrenheit) final;
    int MinCaptionWidth() const final;
    void SetCaptionWidth(int width) final;
    int GetHeight() const final { return height(); }
    std::string GetFieldName() const final { return FFieldName; }
    QWidget *Control() final { return this; }

protected:
    TItemFieldEditor();

    bool Bound() const { return FItem && !FFieldName.empty(); }
    const QColor &Color() const { return FColor; }
    bool Flat() const { return FFlat; }
    // Set by the form, or by the caption registry for the field.
    bool EffectiveReadOnly() const { return FReadOnly; }
    // The caption registry's hint for the field, empty without one.
    QString FieldHint() const;

    // After the field name or the record changed, both set.
    virtual void DoBind() = 0;
    virtual void DoSetReadOnly() = 0;

    QLabel *pLabel;
    QFrame *pEdit;
    TItem *FItem = nullptr;
    std::string FFieldName;

private:
    void Rebind();
    void UpdateCaption();

    QColor FColor;
    bool FFlat = false;
    bool FRequestedReadOnly = false;
    bool FReadOnly = false;
    bool FFahrenheit = false;
};

// A text field in an edit box; what the record makes of the typed text is
// shown at once.
class TItemFieldEditorString : public TItemFieldEditor {
public:
    TItemFieldEditorString();

protected:
    void DoBind() override;
    void DoSetReadOnly() override;
    // Shows text without writing it back.
    void ShowText(const QString &text);
    // The stored value shown again where the record converted or refused
    // what was typed; the caret stays.
    void ShowStored();
    // False when the record refused the value.
    bool WriteField(const TVariant &value);
    virtual void UpdateText();
    virtual void TextChange();
    // The stored value, as UpdateText shows it.
    virtual QString StoredText() const;

    QLineEdit *eText;

private:
    bool FShowing = false;
};

// An integer field: a typed number is stored, the beginning of one ("",
// "-") waits for more, and anything else stores 0 and shows "0".
class TItemFieldEditorInteger : public TItemFieldEditorString {
protected:
    void TextChange() override;
};

// A float field shown with up to four decimals: as the integer editor, a
// complete number is stored, the beginning of one ("0.", "-0.0", "1e")
// waits, anything else stores 0 and shows "0".
class TItemFieldEditorDouble : public TItemFieldEditorString {
protected:
    void TextChange() override;
    QString StoredText() const override;
};

// A sub-record: its button opens the sub-record in a floating item form.
class TItemFieldEditorObject : public TItemFieldEditor {
public:
    TItemFieldEditorObject();

protected:
    void DoBind() override;
    void DoSetReadOnly() override {}

private:
    void ButtonClick();
    TItem *SubItem() const;

    QPushButton *FButton;
};

// A date-time field as a date picker and a time picker, or, read-only, as
// the locale's short date and long time in an edit box.
class TItemFieldEditorDate : public TItemFieldEditor {
public:
    TItemFieldEditorDate();

protected:
    void DoBind() override;
    void DoSetReadOnly() override;

private:
    void UpdateText();
    void DateTimeChange();

    QDateEdit *eDate;
    QTimeEdit *eTime;
    QLineEdit *eReadOnly;
    bool FShowing = false;
};

// A Boolean field as a check box without caption.
class TItemFieldEditorBoolean : public TItemFieldEditor {
public:
    TItemFieldEditorBoolean();

protected:
    void DoBind() override;
    void DoSetReadOnly() override;

private:
    QCheckBox *eCheck;
};
