/*
 * Moves values between form controls and the fields of one record. Each control owns a connector
 * that finds its field by name, reads it into the control and writes it back, unless the view's
 * own events take over the transfer. The item active edit hands its record to the connectors of
 * the attached controls and drives them: loading on a new record, on Edit and on Cancel, storing
 * on Post. The record therefore stays untouched by typing until Post, which is what lets Cancel
 * simply reload.
 */
#include "client/foundation/uItemVCL.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

using namespace kroshare;

namespace {

// Fixed-point with the decimals after rounding to the 7 significant digits
// a single holds; values with more integer digits in scientific notation.
std::string FixedFloatText(double value, int digits)
{
    constexpr int Precision = 7;
    const TDecimal decimal = RoundDecimal(value, Precision, digits);
    // Seven integer digits still fit: 1234567 stays fixed-point, 12345678 goes scientific.
    if (decimal.Exponent > Precision)
        return ExponentText(decimal);
    // Equal minimum and maximum pad with zeros, so 1.5 with 5 digits shows as 1.50000.
    return FixedText(decimal, {.MinDecimals = digits, .MaxDecimals = digits});
}

} // namespace

// ---- TItemControlConnector ----

void TItemControlConnector::SetFieldName(std::string_view name)
{
    FFieldName = std::string(Trim(name));
}

// The two events stay behind, and the destination control is not reloaded; its old contents remain
// until the next DoUpdateFromItem.
void TItemControlConnector::AssignTo(TItemControlConnector &dest) const
{
    dest.FItem = FItem;
    dest.FFieldName = FFieldName;
}

// Without a field name both events must be set, and they then run even with no record, so such
// handlers must accept nullptr. With a field name, a missing record or an unknown field gives
// false, and the built-in transfer runs instead of the event.
bool TItemControlConnector::CanSync() const
{
    if (FFieldName.empty())
        return FOnStoreInItem && FOnUpdateFromItem;
    return BoundField() != nullptr;
}

void TItemControlConnector::DoUpdateFromItem()
{
    if (FOnUpdateFromItem && CanSync())
        FOnUpdateFromItem(FOwner, FItem);
    else
        UpdateFromItem();
}

void TItemControlConnector::DoStoreInItem()
{
    if (FOnStoreInItem && CanSync())
        FOnStoreInItem(FOwner, FItem);
    else
        StoreInItem();
}

// The guard for FieldValue and SetFieldValue, which dereference the record unchecked: call them
// only after this returned a field.
const TItemField *TItemControlConnector::BoundField() const
{
    return FItem && !FFieldName.empty() ? FItem->ItemClass()->FindField(FFieldName) : nullptr;
}

TVariant TItemControlConnector::FieldValue() const
{
    return FItem->GetFieldByName(FFieldName);
}

void TItemControlConnector::SetFieldValue(const TVariant &value) const
{
    FItem->SetFieldByName(FFieldName, value);
}

// ---- the connectors of the control kinds ----

TEditItemController::TEditItemController(TEditItem &control) : TItemControlConnector(control), FControl(control) {}

void TEditItemController::StoreInItem()
{
    const TItemField *field = BoundField();
    if (!field)
        return;
    const std::string text(Trim(FControl.text().toStdString()));
    // Blank input in a numeric field means "no value"; in a text field it is stored as the empty
    // string.
    if (text.empty() && (field->Kind == TFieldKind::Integer || field->Kind == TFieldKind::Float))
        SetFieldValue(NoValue);
    else
        SetFieldValue(text);
}

void TEditItemController::UpdateFromItem()
{
    const TItemField *field = BoundField();
    if (!field) {
        FControl.clear();
        return;
    }
    const TVariant value = FieldValue();
    std::string text;
    if (field->Kind == TFieldKind::Float) {
        const double number = value.AsDouble();
        // Compared as a number before formatting, because the formatted text would carry decimals
        // and miss the textual test used for the other kinds.
        if (number != NoValue)
            text = FixedFloatText(number, FControl.Digits());
    } else {
        text = value.AsString();
        // The text form of NoValue; the two must change together.
        if (text == "-1000000")
            text.clear();
    }
    FControl.setText(QString::fromStdString(text));
}

TCheckBoxItemController::TCheckBoxItemController(TCheckBoxItem &control)
    : TItemControlConnector(control), FControl(control)
{
}

void TCheckBoxItemController::StoreInItem()
{
    if (BoundField())
        SetFieldValue(FControl.isChecked());
}

void TCheckBoxItemController::UpdateFromItem()
{
    if (BoundField())
        FControl.setChecked(FieldValue().AsBoolean());
}

TDateEditItemController::TDateEditItemController(TDateEditItem &control)
    : TItemControlConnector(control), FControl(control)
{
}

void TDateEditItemController::StoreInItem()
{
    if (!BoundField())
        return;
    // An unticked box still displays a date, so the tick and not the date decides what is stored.
    if (FControl.ShowCheckBox() && !FControl.Checked())
        SetFieldValue(FControl.InvalidDate());
    else
        SetFieldValue(FControl.DateTime());
}

void TDateEditItemController::UpdateFromItem()
{
    if (!BoundField())
        return;
    const TDateTime value = FieldValue().AsDateTime();
    if (!FControl.ShowCheckBox()) {
        FControl.SetDateTime(value);
    } else if (std::fabs(value - FControl.InvalidDate()) > 0.1) {
        FControl.SetDateTime(value);
    } else {
        // Offers today at midnight as the starting date. The tick is cleared last, so the box ends
        // up unticked whatever setting the date does to it, and storing it unchanged writes
        // InvalidDate again.
        FControl.SetDateTime(TDateTime(std::floor(Now().Value)));
        FControl.SetChecked(false);
    }
}

TRadioGroupItemController::TRadioGroupItemController(TRadioGroupItem &control)
    : TItemControlConnector(control), FControl(control)
{
}

void TRadioGroupItemController::StoreInItem()
{
    // With no button chosen this stores -1, which loads back as no choice.
    if (BoundField())
        SetFieldValue(FControl.ItemIndex());
}

void TRadioGroupItemController::UpdateFromItem()
{
    FControl.SetItemIndex(BoundField() ? static_cast<int>(FieldValue().AsInteger()) : -1);
}

TItemsComboBoxItemController::TItemsComboBoxItemController(TItemsComboBoxItem &control)
    : TItemControlConnector(control), FControl(control)
{
}

void TItemsComboBoxItemController::StoreInItem()
{
    const TItemField *field = BoundField();
    if (!field)
        return;
    // Must branch on the same kind as UpdateFromItem, or a record would be read back as a key.
    if (field->Kind == TFieldKind::Class)
        SetFieldValue(static_cast<TObject *>(FControl.CurrentItem()));
    else
        SetFieldValue(FControl.CurrentPrimaryKey());
}

void TItemsComboBoxItemController::UpdateFromItem()
{
    const TItemField *field = BoundField();
    if (!field)
        FControl.setCurrentIndex(-1);
    else if (field->Kind == TFieldKind::Class)
        FControl.SetCurrentItem(dynamic_cast<const TItem *>(FieldValue().AsObject()));
    else
        FControl.SetCurrentPrimaryKey(static_cast<int>(FieldValue().AsInteger()));
}

// ---- the controls ----

TEditItem::TEditItem(QWidget *parent) : TKrEdit(parent) {}

TCheckBoxItem::TCheckBoxItem(QWidget *parent) : QCheckBox(parent)
{
    setAutoFillBackground(true);
    FColours.Apply();
}

// Qt calls this for operator clicks and the space key but not for setChecked, so a read-only box
// can still be loaded from its record.
void TCheckBoxItem::nextCheckState()
{
    if (!FReadOnly)
        QCheckBox::nextCheckState();
}

TDateEditItem::TDateEditItem(QWidget *parent) : TDateEdit(parent) {}

TRadioGroupItem::TRadioGroupItem(QWidget *parent) : QGroupBox(parent), FButtons(new QButtonGroup(this))
{
    setAutoFillBackground(true);
    // The layout installs itself on the group box; SetItems relies on it through layout().
    new QVBoxLayout(this);
}

// Replaces all buttons, so the previous choice is lost and ItemIndex is -1 until one is set.
// Deleting a button also takes it out of the button group and the layout.
void TRadioGroupItem::SetItems(const QStringList &texts)
{
    for (QRadioButton *button : FButtonList)
        delete button;
    FButtonList.clear();
    for (const QString &text : texts) {
        auto *button = new QRadioButton(text, this);
        button->installEventFilter(this);
        // The id is the button's position from 0, which makes checkedId the item index.
        FButtons->addButton(button, static_cast<int>(FButtonList.size()));
        layout()->addWidget(button);
        FButtonList.push_back(button);
    }
}

QRadioButton &TRadioGroupItem::Button(int index) const
{
    // Throws std::out_of_range for a bad index; a negative one becomes a huge unsigned value and
    // throws too.
    return *FButtonList.at(static_cast<std::size_t>(index));
}

int TRadioGroupItem::ItemIndex() const
{
    return FButtons->checkedId();
}

void TRadioGroupItem::SetItemIndex(int index)
{
    // An index without a button, such as -1, falls through to clearing the choice.
    if (QAbstractButton *button = FButtons->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked unless it lets go.
    FButtons->setExclusive(false);
    if (QAbstractButton *checked = FButtons->checkedButton())
        checked->setChecked(false);
    FButtons->setExclusive(true);
}

// Read-only or disabled, the buttons take neither clicks nor keys.
bool TRadioGroupItem::eventFilter(QObject *watched, QEvent *event)
{
    if (FReadOnly || !isEnabled())
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return true;
        default: break;
        }
    return QGroupBox::eventFilter(watched, event);
}

TItemsComboBoxItem::TItemsComboBoxItem(QWidget *parent) : TItemsComboBox(parent)
{
    FColours.Apply();
}

void TItemsComboBoxItem::keyPressEvent(QKeyEvent *event)
{
    if (ReadOnly())
        event->accept();
    else
        TItemsComboBox::keyPressEvent(event);
}

// ---- TItemActiveEdit ----

TItemActiveEdit::TItemActiveEdit(QObject *parent) : TActiveEdit(parent) {}

bool TItemActiveEdit::AcceptControl(QWidget &control) const
{
    // A cross-cast: QWidget and IItemControl are unrelated bases that meet only in the concrete
    // control.
    return dynamic_cast<IItemControl *>(&control) != nullptr;
}

// nullptr is allowed and leaves the connectors without a record.
void TItemActiveEdit::SetItem(TItem *item)
{
    if (Active())
        return;
    FItem = item;
    for (TItemControlConnector *connector : BoundConnectors()) {
        connector->SetItem(item);
        connector->DoUpdateFromItem();
    }
}

void TItemActiveEdit::Edit()
{
    if (Active())
        return;
    SetActive(true);
    // Reloads the controls so that editing starts from the record's present values.
    UpdateControls();
    if (FOnEdit)
        FOnEdit(*this);
}

// Stores the controls in order of attachment, then runs the post handler. An exception from either
// restores the record from a copy taken beforehand and is passed on; edit mode stays on, and the
// controls are not reloaded here, so the operator can correct the input.
void TItemActiveEdit::Post()
{
    if (!Active())
        return;
    std::unique_ptr<TItem> backup;
    if (FItem) {
        backup = FItem->ItemClass()->Create();
        TItemUpdate bracket(*backup, false);
        backup->Assign(*FItem);
    }
    try {
        for (TItemControlConnector *connector : BoundConnectors())
            connector->DoStoreInItem();
        // Inside the try block, so a handler that rejects the record by throwing also undoes the
        // stored values.
        if (FOnPost)
            FOnPost(*this);
    } catch (const std::exception &) {
        if (backup)
            FItem->Assign(*backup);
        throw;
    }
    // Reached only when storing and the handler both succeeded.
    SetActive(false);
}

void TItemActiveEdit::Cancel()
{
    if (!Active())
        return;
    SetActive(false);
    // Nothing was stored while editing, so reloading from the record is enough to drop the typed
    // values.
    UpdateControls();
    if (FOnCancel)
        FOnCancel(*this);
}

void TItemActiveEdit::UpdateAllFromItem()
{
    if (!Active())
        UpdateControls();
}

// Gathered afresh on each call, so controls attached or removed since the last one are taken into
// account.
std::vector<TItemControlConnector *> TItemActiveEdit::BoundConnectors() const
{
    std::vector<TItemControlConnector *> connectors;
    for (int index = 0; index < ControlCount(); ++index)
        if (auto *control = dynamic_cast<IItemControl *>(Control(index)))
            connectors.push_back(&control->ItemController());
    return connectors;
}

void TItemActiveEdit::UpdateControls() const
{
    for (TItemControlConnector *connector : BoundConnectors())
        connector->DoUpdateFromItem();
}
