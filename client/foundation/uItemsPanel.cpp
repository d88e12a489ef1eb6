#include "client/foundation/uItemsPanel.h"

#include "KroShare/uItems.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uManagedItems.h"
#include "client/foundation/uNotifier.h"

#include <QVBoxLayout>

using namespace kroshare;

namespace {

void ShowWarning(const std::string &message)
{
    if (const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs())
        dialogs->MessageDlg(message, platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
    else
        KroLog(message, kltException);
}

} // namespace

TItemsPanel::TItemsPanel(QWidget *parent) : QFrame(parent)
{
    FActiveEdit.SetOnPost([this](TItemActiveEdit &) { PostItem(); });
    InitAction(FActionAdd, "Add");
    InitAction(FActionDelete, "Delete");
    InitAction(FActionCancel, "Cancel");
    InitAction(FActionEdit, "Edit");
    InitAction(FActionSave, "Save");
}

void TItemsPanel::RegisterItemControl(QWidget &control)
{
    FActiveEdit.AddControl(control);
    if (TItem *item = FActiveEdit.Item())
        FActiveEdit.SetItem(item);
}

void TItemsPanel::InitAction(TSecureAction &action, const char *caption)
{
    action.setText(QString::fromUtf8(caption));
    connect(&action, &QAction::triggered, this, [this, &action] { ActionExecute(action); });
    action.SetOnSecureUpdate(
        [this](TSecureAction &sender, TSecureActionSettings &settings) { ActionUpdate(sender, settings); });
}

void TItemsPanel::ActionExecute(const TSecureAction &action)
{
    if (&action == &FActionAdd)
        NewItem();
    else if (&action == &FActionSave)
        SaveCurrentItem();
    else if (&action == &FActionCancel)
        CancelCurrentItem();
    else if (&action == &FActionEdit)
        EditCurrentItem();
    else if (&action == &FActionDelete)
        DeleteCurrentItem();
}

void TItemsPanel::ActionUpdate(const TSecureAction &action, TSecureActionSettings &settings)
{
    const bool editing = FActiveEdit.Active();
    const bool current = GetCurrentItem() != nullptr;
    settings.Visible = true;
    if (&action == &FActionAdd)
        settings.Enabled = !editing && GetManagedItems();
    else if (&action == &FActionSave || &action == &FActionCancel)
        settings.Enabled = editing && current;
    else
        settings.Enabled = !editing && current;
}

void TItemsPanel::NewItem()
{
    if (!GetManagedItems())
        return;
    const TItem *previous = GetCurrentItem();
    FLastID = previous ? previous->GetPrimaryKey() : 0;
    const int key = GetManagedItems()->AddItem();
    TItems *shown = GetItems();
    SetCurrentItem(shown ? shown->GetItemByPrimaryKey(key) : nullptr);
    TItem *item = GetCurrentItem();
    if (!item)
        return;
    FActiveEdit.Edit();
    FNewItemMode = true;
    if (FOnAfterAdd)
        FOnAfterAdd(item);
    FocusEditor();
}

void TItemsPanel::EditCurrentItem()
{
    if (TItem *item = GetCurrentItem()) {
        if (FOnBeginEdit)
            FOnBeginEdit(item);
        FActiveEdit.Edit();
    }
    FocusEditor();
}

void TItemsPanel::SaveCurrentItem()
{
    TItem *item = GetCurrentItem();
    if (!item) {
        FNewItemMode = false;
        return;
    }
    if (FOnBeforeSave)
        FOnBeforeSave(item);
    if (FOnSaveClick)
        FOnSaveClick(item);
    try {
        FActiveEdit.Post();
    } catch (const Exception &error) {
        ShowWarning("Unable to save.\n" + error.Message());
    }
}

void TItemsPanel::PostItem()
{
    try {
        GetManagedItems()->SaveItem(GetCurrentItem()->GetPrimaryKey());
        FNewItemMode = false;
    } catch (...) {
        // The active edit restores the record and stays editing.
        EditCurrentItem();
        throw;
    }
}

void TItemsPanel::CancelCurrentItem()
{
    FActiveEdit.Cancel();
    if (FOnCancelClick)
        FOnCancelClick(nullptr);
    if (!FNewItemMode)
        return;
    TManagedItems &list = *GetManagedItems();
    if (const TItem *added = FActiveEdit.Item())
        list.DeleteItem(added->GetPrimaryKey());
    FNewItemMode = false;
    SetCurrentItem(list.GetITemByPKey(FLastID));
}

void TItemsPanel::DeleteCurrentItem()
{
    TItem *item = GetCurrentItem();
    if (!item)
        return;
    try {
        bool allowDelete = true;
        if (FOnBeforeDelete)
            FOnBeforeDelete(item, allowDelete);
        if (!allowDelete)
            return;
        GetManagedItems()->DeleteItem(item->GetPrimaryKey());
        SetCurrentItem(nullptr);
    } catch (const Exception &error) {
        ShowWarning("Unable to delete\n" + error.Message());
    }
}

void TItemsPanel::SelectItem(TItem *item)
{
    if (item == FActiveEdit.Item())
        return;
    FActiveEdit.SetItem(item);
    TellItemSelect(item);
}

void TItemsPanel::TellItemSelect(TItem *item)
{
    ++FItemSelectsTold;
    if (FOnItemSelect)
        FOnItemSelect(item);
}

void TItemsPanel::FocusEditor() const
{
    if (FFocusControl)
        FFocusControl->setFocus();
}

TItemsPanelWithSelector::~TItemsPanelWithSelector()
{
    if (FManagedItems)
        TNotifier::RemListener(FManagedItems, this, TNotificationEvent::Of<&TItemsPanelWithSelector::Notice>(this));
}

void TItemsPanelWithSelector::DoSetManagedItems(TManagedItems *list)
{
    const TNotificationEvent notice = TNotificationEvent::Of<&TItemsPanelWithSelector::Notice>(this);
    if (FManagedItems)
        TNotifier::RemListener(FManagedItems, this, notice);
    FManagedItems = list;
    if (list) {
        SetSelectorItems(&list->Items());
        TNotifier::AddListener(list, this, notice);
    } else {
        SetSelectorItems(nullptr);
    }
    if (FOnRefChange)
        FOnRefChange(list);
}

void TItemsPanelWithSelector::DoSetCurrentItem(TItem *item)
{
    const int told = ItemSelectsTold();
    // The view asked for the record: it hears of it even when it was the
    // current one already.
    if (ShowItem(item) && ItemSelectsTold() == told)
        TellItemSelect(ActiveEdit().Item());
}

bool TItemsPanelWithSelector::ShowItem(TItem *item)
{
    if (ActiveEdit().Active()) {
        const int key = item ? item->GetPrimaryKey() : 0;
        CancelCurrentItem();
        if (item) {
            item = FManagedItems ? FManagedItems->GetITemByPKey(key) : nullptr;
            if (!item)
                return false;
        }
    }
    SetSelectorItem(item);
    SelectItem(item);
    return true;
}

void TItemsPanelWithSelector::SaveCurrentItem()
{
    TItemsPanel::SaveCurrentItem();
    FocusSelector();
}

void TItemsPanelWithSelector::CancelCurrentItem()
{
    TItemsPanel::CancelCurrentItem();
    FocusSelector();
}

void TItemsPanelWithSelector::Notice(TObject *, const std::string &message, TItem *)
{
    if (message != "update")
        return;
    ActiveEdit().UpdateAllFromItem();
    ShowItem(ActiveEdit().Item());
}

void TItemsPanelWithSelector::FocusSelector() const
{
    if (FSelector && FSelector->isEnabled() && FSelector->isVisible())
        FSelector->setFocus();
}

TGridItemsPanel::TGridItemsPanel(QWidget *parent) : TItemsPanelWithSelector(parent)
{
    FGrid.setObjectName(QStringLiteral("ItemGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&FGrid);
    SetSelector(&FGrid);
    FGrid.SetOnSelectCell([this](TCustomItemGrid &grid, int, int, bool &canSelect) { SelectCell(grid, canSelect); });
    FGrid.SetOnCurrentItemChange([this](TCustomItemGrid &) { FollowGrid(); });
}

void TGridItemsPanel::SelectCell(TCustomItemGrid &grid, bool &canSelect)
{
    if (!grid.Items())
        return;
    if (ActiveEdit().Active())
        canSelect = false;
    else
        SelectItem(grid.SelectingItem());
}

void TGridItemsPanel::FollowGrid()
{
    if (!ActiveEdit().Active())
        SelectItem(FGrid.CurrentItem());
}
