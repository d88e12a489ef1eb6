#pragma once

#include "client/foundation/uItemGrid.h"
#include "client/foundation/uItemVCL.h"
#include "client/foundation/uSecureAction.h"
#include "KroShare/uItem.h"

#include <QFrame>
#include <QPointer>

#include <functional>

namespace kroshare {
class TItems;
} // namespace kroshare

using namespace kroshare;

class TManagedItems;

using TItemNotifyEvent = std::function<void(TItem *item)>;
using TItemDeleteEvent = std::function<void(TItem *item, bool &allowDelete)>;

// The master-detail mechanism of the views that edit a list of records: the
// view attaches its bound controls to the panel's active edit, and its
// buttons use the panel's five guarded actions (Add, Edit, Save, Delete,
// Cancel), which add, save and delete through a managed list; until the
// panel has its list, Add is off. Subclasses supply the shown list and the
// current record.
//
// Window thread only.
class TItemsPanel : public QFrame {
    Q_OBJECT

public:
    explicit TItemsPanel(QWidget *parent = nullptr);

    // A control registered while a record is bound shows it at once.
    void RegisterItemControl(QWidget &control);
    TItemActiveEdit &ActiveEdit() { return FActiveEdit; }
    const TItemActiveEdit &ActiveEdit() const { return FActiveEdit; }
    TItemClass ItemClass() const { return FItemClass; }
    void SetItemClass(TItemClass itemClass) { FItemClass = itemClass; }
    TItems *Items() const { return GetItems(); }
    TManagedItems *ManagedItems() const { return GetManagedItems(); }
    void SetManagedItems(TManagedItems *list) { DoSetManagedItems(list); }
    TItem *CurrentItem() const { return GetCurrentItem(); }
    void SetCurrentItem(TItem *item) { DoSetCurrentItem(item); }
    // True between Add and the first successful Save or the Cancel of the
    // new record.
    bool NewItemMode() const { return FNewItemMode; }

    TSecureAction &ActionAdd() { return FActionAdd; }
    TSecureAction &ActionEdit() { return FActionEdit; }
    TSecureAction &ActionDelete() { return FActionDelete; }
    TSecureAction &ActionSave() { return FActionSave; }
    TSecureAction &ActionCancel() { return FActionCancel; }

    void SetOnBeginEdit(TItemNotifyEvent event) { FOnBeginEdit = std::move(event); }
    void SetOnSaveClick(TItemNotifyEvent event) { FOnSaveClick = std::move(event); }
    void SetOnCancelClick(TItemNotifyEvent event) { FOnCancelClick = std::move(event); }
    // Told once each time another record (or none) becomes the current one,
    // and each time the view sets the current record; the current row
    // clicked again, a move refused while editing and the panel's own
    // reselection after a notice tell nothing, so a handler that rebuilds
    // from the record keeps what the operator did meanwhile.
    void SetOnItemSelect(TItemNotifyEvent event) { FOnItemSelect = std::move(event); }
    void SetOnBeforeSave(TItemNotifyEvent event) { FOnBeforeSave = std::move(event); }
    void SetOnAfterAdd(TItemNotifyEvent event) { FOnAfterAdd = std::move(event); }
    void SetOnBeforeDelete(TItemDeleteEvent event) { FOnBeforeDelete = std::move(event); }
    // Receives the focus when editing starts; not owned.
    void SetFocusControl(QWidget *control) { FFocusControl = control; }

    // The commands behind the actions.
    void NewItem();
    void EditCurrentItem();
    void DeleteCurrentItem();
    // Shows "Unable to save." with the reason and stays editing on failure.
    virtual void SaveCurrentItem();
    // A new record not saved yet is deleted, and the one current before Add
    // is current again.
    virtual void CancelCurrentItem();

protected:
    virtual TItems *GetItems() const = 0;
    virtual TManagedItems *GetManagedItems() const = 0;
    virtual TItem *GetCurrentItem() const = 0;
    virtual void DoSetCurrentItem(TItem *item) = 0;
    virtual void DoSetManagedItems(TManagedItems *list) = 0;

    // Binds the record to the active edit and tells OnItemSelect, unless it
    // is bound already.
    void SelectItem(TItem *item);
    void TellItemSelect(TItem *item);
    // How often OnItemSelect was told, so that a caller sees whether a step
    // told it.
    int ItemSelectsTold() const { return FItemSelectsTold; }

private:
    void InitAction(TSecureAction &action, const char *caption);
    void ActionExecute(const TSecureAction &action);
    void ActionUpdate(const TSecureAction &action, TSecureActionSettings &settings);
    // The active edit's post step: sends the record to the server.
    void PostItem();
    void FocusEditor() const;

    TItemActiveEdit FActiveEdit{this};
    TItemClass FItemClass = nullptr;
    TSecureAction FActionAdd{this};
    TSecureAction FActionDelete{this};
    TSecureAction FActionCancel{this};
    TSecureAction FActionEdit{this};
    TSecureAction FActionSave{this};
    TItemNotifyEvent FOnBeforeSave;
    TItemNotifyEvent FOnAfterAdd;
    TItemDeleteEvent FOnBeforeDelete;
    QPointer<QWidget> FFocusControl;
    TItemNotifyEvent FOnBeginEdit;
    TItemNotifyEvent FOnSaveClick;
    TItemNotifyEvent FOnCancelClick;
    TItemNotifyEvent FOnItemSelect;
    bool FNewItemMode = false;
    // The key of the record current when Add was pressed, 0 for none.
    int FLastID = 0;
    int FItemSelectsTold = 0;
};

// An items panel whose records are shown in a selector control; it follows
// the managed list's "update" notices. Window thread only.
class TItemsPanelWithSelector : public TItemsPanel {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TManagedItems *sender)>;

    explicit TItemsPanelWithSelector(QWidget *parent = nullptr) : TItemsPanel(parent) {}
    ~TItemsPanelWithSelector() override;

    void SetOnRefChange(TNotifyEvent event) { FOnRefChange = std::move(event); }
    void SaveCurrentItem() override;
    void CancelCurrentItem() override;

protected:
    TManagedItems *GetManagedItems() const override { return FManagedItems; }
    // Cancels a running edit first. The cancel may free the record (a new
    // one), so it is found again by its key; when it is gone, what the
    // cancel reselected stays. OnItemSelect hears of the record also when
    // it was current.
    void DoSetCurrentItem(TItem *item) override;
    void DoSetManagedItems(TManagedItems *list) override;
    virtual void SetSelectorItems(TItems *items) = 0;
    virtual void SetSelectorItem(TItem *item) = 0;
    // The control that gets the focus after Save and Cancel; not owned.
    void SetSelector(QWidget *selector) { FSelector = selector; }

private:
    // Cancels a running edit first, then makes the record current; false
    // when the cancel took the record away.
    bool ShowItem(TItem *item);
    void Notice(TObject *broadcaster, const std::string &message, TItem *data);
    void FocusSelector() const;

    TNotifyEvent FOnRefChange;
    QPointer<QWidget> FSelector;
    TManagedItems *FManagedItems = nullptr;
};

// An items panel over its own item grid, which fills the panel; forms set
// the grid's columns, cell handler and colours through Grid. The record of
// the grid's current row is the panel's current record, from the moment the
// grid shows its list; while a record is edited the grid keeps its row.
// Window thread only.
class TGridItemsPanel : public TItemsPanelWithSelector {
    Q_OBJECT

public:
    explicit TGridItemsPanel(QWidget *parent = nullptr);

    TItemGrid &Grid() { return FGrid; }

protected:
    TItems *GetItems() const override { return FGrid.Items(); }
    TItem *GetCurrentItem() const override { return ActiveEdit().Item(); }
    void SetSelectorItems(TItems *items) override { FGrid.SetItems(items); }
    void SetSelectorItem(TItem *item) override { FGrid.SetCurrentItem(item); }

private:
    void SelectCell(TCustomItemGrid &grid, bool &canSelect);
    // The grid moved its row by itself: the record shown there is the
    // current one, unless a record is being edited.
    void FollowGrid();

    TItemGrid FGrid{this};
};
