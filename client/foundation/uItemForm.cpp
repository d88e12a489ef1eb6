#include "client/foundation/uItemForm.h"

#include "KroShare/uItemFieldValues.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroStrings.h"

#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace kroshare;

namespace {

bool VisibleOnForm(const TItem &item, const std::string &fieldName)
{
    const TItemFieldValues *entry = GetItemField(item, fieldName);
    return !entry || entry->VisibleOnForm();
}

} // namespace

TItemForm::TItemForm(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), FLayout(new QVBoxLayout(this)), FBody(new QWidget(this)),
      FBodyLayout(new QVBoxLayout(FBody))
{
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FBodyLayout->setContentsMargins(0, 0, 0, 0);
    FBodyLayout->setSpacing(0);
    FLayout->addWidget(FBody);
    FLayout->addStretch(1);
    resize(420, 3);
}

// The editors go while the body they sit on still exists; header and footer
// are their binders', so they leave rather than go with the form.
TItemForm::~TItemForm()
{
    FEditors.clear();
    Detach(FHeader);
    Detach(FFooter);
}

Qt::WindowFlags TItemForm::ToolWindowFlags()
{
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void TItemForm::SetItem(TItem *item, bool fahrenheit, bool readOnly)
{
    Bind(item, false, fahrenheit, readOnly);
}

void TItemForm::SetOwnedItem(std::unique_ptr<TItem> item, bool fahrenheit, bool readOnly)
{
    Bind(item.release(), true, fahrenheit, readOnly);
}

void TItemForm::Bind(TItem *item, bool ownsItem, bool fahrenheit, bool readOnly)
{
    FReadOnly = readOnly;
    const bool wasVisible = isVisible();
    // The previous record goes once no editor shows it any more.
    std::unique_ptr<TItem> previous = std::move(FOwnedItem);
    if (ownsItem)
        FOwnedItem.reset(item);

    if (item && item->ItemClass() != FLastClass) {
        hide();
        FEditors.clear();
    }
    FItem = item;
    if (!item) {
        for (const TItemPropertyEditorRef &editor : FEditors)
            editor->SetItem(nullptr);
        return;
    }
    setWindowTitle(QString::fromStdString(item->TagName()));
    if (item->ItemClass() == FLastClass)
        RebindEditors(*item, fahrenheit);
    else
        BuildEditors(*item, fahrenheit);
    setVisible(wasVisible);
}

void TItemForm::RebindEditors(TItem &item, bool fahrenheit)
{
    for (const TItemField &field : item.ItemClass()->Fields()) {
        if (!VisibleOnForm(item, field.Name))
            continue;
        if (IItemPropertyEditor *editor = EditorByFieldName(field.Name)) {
            editor->SetFahrenheit(fahrenheit);
            editor->SetItem(&item);
            editor->SetFieldName(field.Name);
            editor->SetReadOnly(FReadOnly);
        }
    }
}

void TItemForm::BuildEditors(TItem &item, bool fahrenheit)
{
    int captionWidth = 10;
    int height = 3;
    for (const TItemField &field : item.ItemClass()->Fields()) {
        if (!VisibleOnForm(item, field.Name))
            continue;
        TItemPropertyEditorRef editor = GetEditor(item, field.Name);
        if (!editor)
            continue;
        editor->SetParent(FBody);
        editor->SetAlign(TEditorAlign::Top);
        editor->SetItem(&item);
        editor->SetFlat(FFlat);
        editor->SetColor(palette().color(QPalette::Window));
        editor->SetReadOnly(FReadOnly);
        editor->SetFahrenheit(fahrenheit);
        editor->SetFieldName(field.Name);
        captionWidth = std::max(captionWidth, editor->MinCaptionWidth());
        height += editor->GetHeight();
        FEditors.push_back(std::move(editor));
    }
    FLastClass = item.ItemClass();
    for (const TItemPropertyEditorRef &editor : FEditors)
        editor->SetCaptionWidth(captionWidth + 4);
    resize(width(), height);
}

void TItemForm::SetFlat(bool flat)
{
    FFlat = flat;
    for (const TItemPropertyEditorRef &editor : FEditors)
        editor->SetFlat(flat);
}

std::shared_ptr<IEventSignal> TItemForm::GetEventSignal()
{
    if (!FEventSignal)
        FEventSignal = SignalSlot()->GetNewSignal();
    return FEventSignal;
}

void TItemForm::BindHeader(QWidget *control)
{
    Attach(FHeader, control, 0);
}

void TItemForm::BindFooter(QWidget *control)
{
    Attach(FFooter, control, -1);
}

void TItemForm::Attach(QWidget *&slot, QWidget *control, int position)
{
    Detach(slot);
    if (!control)
        return;
    slot = control;
    control->setParent(this);
    FLayout->insertWidget(position, control);
    control->show();
    connect(control, &QObject::destroyed, this, [this, &slot, control] {
        if (slot == control)
            slot = nullptr;
    });
    SignalIntoPipe(this, control);
    GetEventSignal()->SendSignal(Event(ItemChangedEventName, AsObject(FItem)));
}

void TItemForm::Detach(QWidget *&slot)
{
    if (!slot)
        return;
    QWidget *control = std::exchange(slot, nullptr);
    disconnect(control, &QObject::destroyed, this, nullptr);
    SignalOutOfPipe(this, control);
    FLayout->removeWidget(control);
    control->setParent(nullptr);
}

IItemPropertyEditor *TItemForm::EditorByFieldName(std::string_view fieldName) const
{
    const auto found = std::find_if(FEditors.begin(), FEditors.end(), [fieldName](const TItemPropertyEditorRef &editor) {
        return SameText(editor->GetFieldName(), fieldName);
    });
    return found == FEditors.end() ? nullptr : found->get();
}
