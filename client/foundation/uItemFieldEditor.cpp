#include "client/foundation/uItemFieldEditor.h"

#include "KroShare/uItemFieldValues.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uItemForm.h"
#include "qtplatform/uLocaleFormats.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kroshare;

namespace {

// Keeps a picker to its calendar, its arrows and its buttons: what the
// operator types is dropped, while navigation and shortcut keys pass.
class TNoTypedInput final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).isPrint())
                return true;
            if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

struct TTypFacRec {
    int TypeNumber;
    std::shared_ptr<IItemProperyEditorFactory> Factory;
};

std::vector<TTypFacRec> &Factories()
{
    static std::vector<TTypFacRec> factories;
    return factories;
}

// An editor is a widget its parent may hold as a child: the last reference
// frees it unless the parent already has.
template <typename TEditor>
class TEditorFactory : public IItemProperyEditorFactory {
public:
    TItemPropertyEditorRef NewEditor() override
    {
        auto *editor = new TEditor;
        return TItemPropertyEditorRef(editor, [alive = QPointer<QWidget>(editor)](IItemPropertyEditor *) {
            delete alive.data();
        });
    }
};

using TItemFieldEditorStringFactory = TEditorFactory<TItemFieldEditorString>;
using TItemFieldEditorIntegerFactory = TEditorFactory<TItemFieldEditorInteger>;
using TItemFieldEditorDoubleFactory = TEditorFactory<TItemFieldEditorDouble>;
using TItemFieldEditorObjectFactory = TEditorFactory<TItemFieldEditorObject>;
using TItemFieldEditorDateFactory = TEditorFactory<TItemFieldEditorDate>;
using TItemFieldEditorBooleanFactory = TEditorFactory<TItemFieldEditorBoolean>;

constexpr int CaptionHeight = 22;

void SetSunken(QFrame &panel, bool sunken)
{
    panel.setFrameStyle(sunken ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
}

// Our date-times count days from 30 December 1899; before it the fraction
// still counts forward from the day's midnight.
const QDate DayZero(1899, 12, 30);

QDate DateOfValue(TDateTime value)
{
    return DayZero.addDays(static_cast<qint64>(std::trunc(value.Value)));
}

QTime TimeOfValue(TDateTime value)
{
    const double fraction = std::fabs(value.Value - std::trunc(value.Value));
    const int msecs = std::min(static_cast<int>(std::lround(fraction * MSecsPerDay)), 86399999);
    return QTime::fromMSecsSinceStartOfDay(msecs);
}

TDateTime ValueOf(QDate date, QTime time)
{
    const double days = static_cast<double>(DayZero.daysTo(date));
    const double fraction = time.msecsSinceStartOfDay() / MSecsPerDay;
    return TDateTime(days < 0 ? days - fraction : days + fraction);
}

bool WholeRegex(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).hasMatch();
}

// "-", "+" or nothing: the beginning of a whole number.
bool IsIntegerBeginning(const QString &text)
{
    return text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+");
}

bool IsCompleteFloat(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+(\.\d+)?|\.\d+)([eE][+-]?\d+)?$)"));
    return WholeRegex(pattern, text);
}

// Text that more typing can turn into a number: "", "-", "0.", ".5e".
bool IsFloatBeginning(const QString &text)
{
    static const QRegularExpression mantissa(QStringLiteral(R"(^[+-]?\d*\.?\d*$)"));
    static const QRegularExpression exponent(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)[eE][+-]?\d*$)"));
    return WholeRegex(mantissa, text) || WholeRegex(exponent, text);
}

} // namespace

void RegisterItemFieldTypeEditor(int typeNumber, std::shared_ptr<IItemProperyEditorFactory> factory)
{
    auto &factories = Factories();
    const auto found = std::find_if(factories.begin(), factories.end(),
                                    [typeNumber](const TTypFacRec &rec) { return rec.TypeNumber == typeNumber; });
    if (found != factories.end())
        found->Factory = std::move(factory);
    else
        factories.push_back({typeNumber, std::move(factory)});
}

void RegisterItemFieldEditors()
{
    RegisterItemFieldTypeEditor(4, std::make_shared<TItemFieldEditorStringFactory>());
    RegisterItemFieldTypeEditor(6, std::make_shared<TItemFieldEditorIntegerFactory>());
    RegisterItemFieldTypeEditor(3, std::make_shared<TItemFieldEditorDoubleFactory>());
    RegisterItemFieldTypeEditor(7, std::make_shared<TItemFieldEditorObjectFactory>());
    RegisterItemFieldTypeEditor(1, std::make_shared<TItemFieldEditorDateFactory>());
    RegisterItemFieldTypeEditor(5, std::make_shared<TItemFieldEditorBooleanFactory>());
}

TItemPropertyEditorRef Editor(int typeNumber)
{
    for (const TTypFacRec &rec : Factories())
        if (rec.TypeNumber == typeNumber)
            return rec.Factory->NewEditor();
    return nullptr;
}

TItemPropertyEditorRef GetEditor(const TItem &item, std::string_view fieldName)
{
    int typeNumber = 4;
    switch (item.GetFieldByName(fieldName).Type()) {
    case TVariant::TType::Object:
        typeNumber = 7;
        break;
    case TVariant::TType::Integer:
        typeNumber = 6;
        break;
    case TVariant::TType::Single:
    case TVariant::TType::Double:
        typeNumber = 3;
        break;
    case TVariant::TType::DateTime:
        typeNumber = 1;
        break;
    case TVariant::TType::Boolean:
        typeNumber = 5;
        break;
    case TVariant::TType::Empty:
    case TVariant::TType::String:
        break;
    }
    return Editor(GetDisplayType(item, fieldName, typeNumber));
}

std::string FieldNameAsCaption(std::string_view fieldName)
{
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    std::string caption(fieldName);
    for (std::size_t i = caption.size(); i-- > 1;)
        if (upper(caption[i]) && !upper(caption[i - 1]))
            caption.insert(i, 1, ' ');
    return caption + ' ';
}

std::string CelsiusCaptionAsFahrenheit(std::string_view caption)
{
    static constexpr std::string_view degree = "\xC2\xB0";
    static constexpr std::string_view ordinal = "\xC2\xBA";
    std::string result;
    for (std::size_t i = 0; i < caption.size();) {
        const std::string_view rest = caption.substr(i);
        if ((rest.starts_with(degree) || rest.starts_with(ordinal)) && rest.size() > 2 &&
            (rest[2] == 'C' || rest[2] == 'c')) {
            result.append(degree).append("F");
            i += 3;
        } else {
            result += caption[i++];
        }
    }
    return result;
}

// ---- TItemFieldEditor ----

TItemFieldEditor::TItemFieldEditor() : pLabel(new QLabel(this)), pEdit(new QFrame(this))
{
    setFrameStyle(QFrame::NoFrame);
    resize(1080, 44);
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FColor = palette().color(QPalette::Button);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pLabel->setObjectName(QStringLiteral("pLabel"));
    pLabel->setFixedHeight(CaptionHeight);
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pEdit->setObjectName(QStringLiteral("pEdit"));
    SetSunken(*pLabel, true);
    SetSunken(*pEdit, true);
    layout->addWidget(pLabel);
    layout->addWidget(pEdit, 1);
}

void TItemFieldEditor::SetFieldName(const std::string &name)
{
    FFieldName = name;
    Rebind();
}

void TItemFieldEditor::SetItem(TItem *item)
{
    FItem = item;
    Rebind();
}

void TItemFieldEditor::SetReadOnly(bool readOnly)
{
    FRequestedReadOnly = readOnly;
    const TItemFieldValues *entry = Bound() ? GetItemField(*FItem, FFieldName) : nullptr;
    FReadOnly = readOnly || (entry && entry->ReadOnly());
    DoSetReadOnly();
}

void TItemFieldEditor::Rebind()
{
    if (!Bound())
        return;
    SetReadOnly(FRequestedReadOnly);
    UpdateCaption();
    DoBind();
}

void TItemFieldEditor::UpdateCaption()
{
    const TItemFieldValues *entry = GetItemField(*FItem, FFieldName);
    std::string caption;
    if (entry && !entry->Caption().empty())
        caption = FFahrenheit ? CelsiusCaptionAsFahrenheit(entry->Caption()) : entry->Caption();
    else
        caption = FieldNameAsCaption(FFieldName);
    pLabel->setText(QString::fromStdString(caption));
}

QString TItemFieldEditor::FieldHint() const
{
    const TItemFieldValues *entry = GetItemField(*FItem, FFieldName);
    return entry ? QString::fromStdString(entry->Hint()) : QString();
}

void TItemFieldEditor::SetAlign(TEditorAlign align)
{
    QWidget *parent = parentWidget();
    auto *stack = parent ? qobject_cast<QBoxLayout *>(parent->layout()) : nullptr;
    if (!stack)
        return;
    if (align == TEditorAlign::Top && stack->indexOf(this) < 0)
        stack->addWidget(this);
    else if (align == TEditorAlign::None)
        stack->removeWidget(this);
}

void TItemFieldEditor::SetBoundary(const QRect &rect)
{
    setGeometry(rect.left(), rect.top(), rect.right() - rect.left() - 1, rect.bottom() - rect.top() + 1);
}

void TItemFieldEditor::SetParent(QWidget *parent)
{
    setParent(parent);
    show();
}

void TItemFieldEditor::SetColor(const QColor &color)
{
    FColor = color;
    for (QWidget *panel : {static_cast<QWidget *>(this), static_cast<QWidget *>(pLabel), static_cast<QWidget *>(pEdit)}) {
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window, color);
        panel->setPalette(colours);
        panel->setAutoFillBackground(true);
    }
}

void TItemFieldEditor::SetFlat(bool flat)
{
    FFlat = flat;
    SetSunken(*pLabel, !flat);
    SetSunken(*pEdit, !flat);
}

void TItemFieldEditor::SetFahrenheit(bool fahrenheit)
{
    FFahrenheit = fahrenheit;
    if (Bound())
        UpdateCaption();
}

int TItemFieldEditor::MinCaptionWidth() const
{
    return pLabel->fontMetrics().horizontalAdvance(pLabel->text());
}

void TItemFieldEditor::SetCaptionWidth(int width)
{
    pLabel->setMinimumWidth(width);
}

// ---- TItemFieldEditorString ----

TItemFieldEditorString::TItemFieldEditorString() : eText(new QLineEdit(pEdit))
{
    eText->setObjectName(QStringLiteral("eText"));
    eText->setFixedHeight(18);
    eText->setFrame(true);
    QPalette colours = eText->palette();
    colours.setColor(QPalette::Base, QColor(0xF3, 0xF3, 0xF3));
    eText->setPalette(colours);
    auto *layout = new QHBoxLayout(pEdit);
    layout->setContentsMargins(3, 1, 3, 1);
    layout->addWidget(eText);
    setFixedHeight(eText->height() + CaptionHeight + 4);
    connect(eText, &QLineEdit::textChanged, this, [this] {
        if (!FShowing && Bound() && !EffectiveReadOnly())
            TextChange();
    });
}

void TItemFieldEditorString::DoBind()
{
    UpdateText();
}

void TItemFieldEditorString::DoSetReadOnly()
{
    eText->setReadOnly(EffectiveReadOnly());
}

// Showing a value never writes it back: the display conversion and the float
// editor's four decimals would otherwise change the record by looking at it.
void TItemFieldEditorString::ShowText(const QString &text)
{
    FShowing = true;
    eText->setText(text);
    FShowing = false;
}

void TItemFieldEditorString::UpdateText()
{
    eText->setToolTip(FieldHint());
    ShowText(StoredText());
    eText->setModified(false);
}

QString TItemFieldEditorString::StoredText() const
{
    const TVariant shown = GetDisplayData(*FItem, FFieldName, FItem->GetFieldByName(FFieldName));
    return shown.Type() == TVariant::TType::Object ? QString() : QString::fromStdString(shown.AsString());
}

bool TItemFieldEditorString::WriteField(const TVariant &value)
{
    try {
        FItem->SetFieldByName(FFieldName, value);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

void TItemFieldEditorString::ShowStored()
{
    const int caret = eText->cursorPosition();
    ShowText(StoredText());
    eText->setCursorPosition(caret);
}

void TItemFieldEditorString::TextChange()
{
    const std::string text = eText->text().toStdString();
    if (!WriteField(TVariant(text)) || FItem->GetFieldByName(FFieldName).AsString() != text)
        ShowStored();
}

// ---- TItemFieldEditorInteger ----

void TItemFieldEditorInteger::TextChange()
{
    const QString text = eText->text();
    int value = 0;
    if (TryStrToInt(text.toStdString(), value)) {
        if (!WriteField(TVariant(value)) || FItem->GetFieldByName(FFieldName).AsInteger() != value)
            ShowStored();
    } else if (!IsIntegerBeginning(text)) {
        WriteField(TVariant(0));
        ShowText(QStringLiteral("0"));
    }
}

// ---- TItemFieldEditorDouble ----

void TItemFieldEditorDouble::TextChange()
{
    const QString text = eText->text();
    if (IsCompleteFloat(text)) {
        if (!WriteField(TVariant(KroStrToFloat(text.toStdString()))))
            ShowStored();
    } else if (!IsFloatBeginning(text)) {
        WriteField(TVariant(0.0));
        ShowText(QStringLiteral("0"));
    }
}

// "########0.####": up to four decimals, no thousands separator.
QString TItemFieldEditorDouble::StoredText() const
{
    const double value = FItem->GetFieldByName(FFieldName).AsDouble();
    return QString::fromStdString(FixedText(RoundDecimal(value, 17, 4), TFixedLayout{1, false, 0, 4}));
}

// ---- TItemFieldEditorObject ----

TItemFieldEditorObject::TItemFieldEditorObject() : FButton(new QPushButton(QStringLiteral("Expand ..."), pEdit))
{
    FButton->setObjectName(QStringLiteral("bExpand"));
    FButton->setFixedWidth(75);
    auto *layout = new QHBoxLayout(pEdit);
    layout->setContentsMargins(3, 1, 0, 1);
    layout->addWidget(FButton);
    layout->addStretch(1);
    connect(FButton, &QPushButton::clicked, this, [this] { ButtonClick(); });
}

TItem *TItemFieldEditorObject::SubItem() const
{
    if (!Bound())
        return nullptr;
    const TVariant value = FItem->GetFieldByName(FFieldName);
    return value.Type() == TVariant::TType::Object ? dynamic_cast<TItem *>(value.AsObject()) : nullptr;
}

// Every record decides afresh: one without a sub-record must not leave the
// button dead for the next record that has one.
void TItemFieldEditorObject::DoBind()
{
    FButton->setEnabled(SubItem() != nullptr);
}

// The opened form is the editor's: it goes with the editor or when closed.
void TItemFieldEditorObject::ButtonClick()
{
    TItem *sub = SubItem();
    if (!sub)
        return;
    auto *form = new TItemForm(this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPalette colours = form->palette();
    colours.setColor(QPalette::Window, Color());
    form->setPalette(colours);
    form->SetFlat(Flat());
    form->move(FButton->mapToGlobal(QPoint(0, FButton->height())));
    form->SetItem(sub, false, EffectiveReadOnly());
    form->setWindowTitle(QString::fromStdString(FItem->TagName() + ".") + form->windowTitle());
    form->show();
}

// ---- TItemFieldEditorDate ----

TItemFieldEditorDate::TItemFieldEditorDate()
    : eDate(new QDateEdit(pEdit)), eTime(new QTimeEdit(pEdit)), eReadOnly(new QLineEdit(pEdit))
{
    const QLocale locale;
    eDate->setObjectName(QStringLiteral("eDate"));
    eDate->setGeometry(3, 2, 97, 21);
    eDate->setCalendarPopup(true);
    eDate->setMinimumDate(QDate(100, 1, 1));
    eDate->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat));
    eTime->setObjectName(QStringLiteral("eTime"));
    eTime->setGeometry(102, 2, 92, 21);
    eTime->setDisplayFormat(TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
    eReadOnly->setObjectName(QStringLiteral("eReadOnly"));
    eReadOnly->setGeometry(3, 2, 150, 21);
    eReadOnly->setReadOnly(true);
    eReadOnly->hide();
    setFixedHeight(47);
    for (QWidget *picker : {static_cast<QWidget *>(eDate), static_cast<QWidget *>(eTime)})
        picker->installEventFilter(new TNoTypedInput(picker));
    connect(eDate, &QDateEdit::dateChanged, this, [this] { DateTimeChange(); });
    connect(eTime, &QTimeEdit::timeChanged, this, [this] { DateTimeChange(); });
}

void TItemFieldEditorDate::DoBind()
{
    UpdateText();
}

void TItemFieldEditorDate::DoSetReadOnly()
{
    const bool readOnly = EffectiveReadOnly();
    eDate->setEnabled(!readOnly);
    eTime->setEnabled(!readOnly);
    eDate->setVisible(!readOnly);
    eTime->setVisible(!readOnly);
    eReadOnly->setVisible(readOnly);
}

void TItemFieldEditorDate::UpdateText()
{
    const TDateTime value = FItem->GetFieldByName(FFieldName).AsDateTime();
    const QLocale locale;
    eDate->setToolTip(FieldHint());
    eReadOnly->setText(locale.toString(DateOfValue(value), QLocale::ShortFormat) + QLatin1Char(' ') +
                       locale.toString(TimeOfValue(value), TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat))));
    FShowing = true;
    eDate->setDate(DateOfValue(value));
    eTime->setTime(TimeOfValue(value));
    FShowing = false;
}

void TItemFieldEditorDate::DateTimeChange()
{
    if (FShowing || !Bound() || EffectiveReadOnly())
        return;
    try {
        FItem->SetFieldByName(FFieldName, TVariant(ValueOf(eDate->date(), eTime->time())));
    } catch (const Exception &) {
        UpdateText();
    }
}

// ---- TItemFieldEditorBoolean ----

TItemFieldEditorBoolean::TItemFieldEditorBoolean() : eCheck(new QCheckBox(pEdit))
{
    eCheck->setObjectName(QStringLiteral("eCheck"));
    eCheck->setGeometry(3, 3, 25, 21);
    connect(eCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (!Bound())
            return;
        try {
            FItem->SetFieldByName(FFieldName, TVariant(checked));
        } catch (const Exception &) {
            DoBind();
        }
    });
}

void TItemFieldEditorBoolean::DoBind()
{
    const QSignalBlocker quiet(eCheck);
    eCheck->setChecked(FItem->GetFieldByName(FFieldName).AsBoolean());
}

void TItemFieldEditorBoolean::DoSetReadOnly()
{
    eCheck->setEnabled(!EffectiveReadOnly());
}
