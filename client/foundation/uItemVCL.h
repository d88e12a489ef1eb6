#pragma once

#include "client/foundation/uActiveEdit.h"
#include "client/foundation/uControlColours.h"
#include "client/foundation/uCustomItemsComboBox.h"
#include "client/foundation/uDateEdit.h"
#include "client/foundation/uKroEdit.h"
#include "KroShare/uItem.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;

class QButtonGroup;
class QRadioButton;

// (the connector's control, the connector's record); a view's own transfer
// of a value that no single field holds.
using TItemEvent = std::function<void(QWidget &, TItem *)>;

// The number that stands for "no value" in the numeric fields that the
// controls show: an empty edit box stores it, a field holding it shows empty.
inline constexpr int NoValue = -1000000;

// Binds one control to one field of a record, named by FieldName, or to a
// view's two events. Each bindable control creates and owns its connector;
// the record is not owned. Window thread only, as its control.
class TItemControlConnector {
public:
    explicit TItemControlConnector(QWidget &owner) : FOwner(owner) {}
    virtual ~TItemControlConnector() = default;
    TItemControlConnector(const TItemControlConnector &) = delete;
    TItemControlConnector &operator=(const TItemControlConnector &) = delete;

    QWidget &Owner() const { return FOwner; }
    TItem *Item() const { return FItem; }
    void SetItem(TItem *item) { FItem = item; }
    const std::string &FieldName() const { return FFieldName; }
    // Surrounding blanks are dropped.
    void SetFieldName(std::string_view name);
    void SetOnUpdateFromItem(TItemEvent event) { FOnUpdateFromItem = std::move(event); }
    void SetOnStoreInItem(TItemEvent event) { FOnStoreInItem = std::move(event); }

    // Copies the record and the field name into the other connector.
    virtual void AssignTo(TItemControlConnector &dest) const;
    // The built-in transfers of the control kind.
    virtual void StoreInItem() {}
    virtual void UpdateFromItem() {}

    // A field of the record's class is named, or the two events are
    // assigned without a field name.
    bool CanSync() const;
    // The view's event when it is assigned and CanSync holds, else the
    // built-in transfer.
    void DoUpdateFromItem();
    void DoStoreInItem();

protected:
    // The named field of the record's class; nullptr without one.
    const TItemField *BoundField() const;
    TVariant FieldValue() const;
    void SetFieldValue(const TVariant &value) const;

private:
    QWidget &FOwner;
    TItem *FItem = nullptr;
    std::string FFieldName;
    TItemEvent FOnUpdateFromItem;
    TItemEvent FOnStoreInItem;
};

// What every control that an item active edit binds implements.
class IItemControl {
public:
    virtual ~IItemControl() = default;
    virtual TItemControlConnector &ItemController() = 0;
    // Copies the connector's record and field name into the control's own.
    void SetItemController(const TItemControlConnector &connector) { connector.AssignTo(ItemController()); }
};

class TEditItem;
class TCheckBoxItem;
class TDateEditItem;
class TRadioGroupItem;
class TItemsComboBoxItem;

// Text, integer and float fields in an edit box.
class TEditItemController final : public TItemControlConnector {
public:
    explicit TEditItemController(TEditItem &control);
    void StoreInItem() override;
    void UpdateFromItem() override;

private:
    TEditItem &FControl;
};

// Boolean fields.
class TCheckBoxItemController final : public TItemControlConnector {
public:
    explicit TCheckBoxItemController(TCheckBoxItem &control);
    void StoreInItem() override;
    void UpdateFromItem() override;

private:
    TCheckBoxItem &FControl;
};

// Date-time fields; with the check box shown, an unticked box is InvalidDate.
class TDateEditItemController final : public TItemControlConnector {
public:
    explicit TDateEditItemController(TDateEditItem &control);
    void StoreInItem() override;
    void UpdateFromItem() override;

private:
    TDateEditItem &FControl;
};

// Integer fields as the index of the chosen button.
class TRadioGroupItemController final : public TItemControlConnector {
public:
    explicit TRadioGroupItemController(TRadioGroupItem &control);
    void StoreInItem() override;
    void UpdateFromItem() override;

private:
    TRadioGroupItem &FControl;
};

// Sub-record fields as the chosen record, other fields as its primary key.
class TItemsComboBoxItemController final : public TItemControlConnector {
public:
    explicit TItemsComboBoxItemController(TItemsComboBoxItem &control);
    void StoreInItem() override;
    void UpdateFromItem() override;

private:
    TItemsComboBoxItem &FControl;
};

// An edit box bound to a field; floats show Digits decimals.
class TEditItem : public TKrEdit, public IItemControl {
    Q_OBJECT
    Q_PROPERTY(int digits READ Digits WRITE SetDigits)

public:
    explicit TEditItem(QWidget *parent = nullptr);

    TItemControlConnector &ItemController() override { return FItemController; }
    void SetOnUpdateFromItem(TItemEvent event) { FItemController.SetOnUpdateFromItem(std::move(event)); }
    void SetOnStoreInItem(TItemEvent event) { FItemController.SetOnStoreInItem(std::move(event)); }
    int Digits() const { return FDigits; }
    void SetDigits(int digits) { FDigits = digits; }

private:
    int FDigits = 5;
    TEditItemController FItemController{*this};
};

// A check box bound to a Boolean field. Read-only, clicks and the space key
// do not toggle it.
class TCheckBoxItem : public QCheckBox, public IItemControl {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
    Q_PROPERTY(QColor disabledColor READ DisabledColor WRITE SetDisabledColor)
    Q_PROPERTY(bool parentColor READ ParentColor WRITE SetParentColor)

public:
    explicit TCheckBoxItem(QWidget *parent = nullptr);

    TItemControlConnector &ItemController() override { return FItemController; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    QColor Color() const { return FColours.Color(); }
    void SetColor(const QColor &colour) { FColours.SetColor(colour); }
    QColor DisabledColor() const { return FColours.DisabledColor(); }
    void SetDisabledColor(const QColor &colour) { FColours.SetDisabledColor(colour); }
    bool ParentColor() const { return FColours.ParentColor(); }
    void SetParentColor(bool value) { FColours.SetParentColor(value); }

protected:
    void nextCheckState() override;

private:
    bool FReadOnly = false;
    TEnabledColours FColours{*this};
    TCheckBoxItemController FItemController{*this};
};

// A date picker bound to a date-time field.
class TDateEditItem : public TDateEdit, public IItemControl {
    Q_OBJECT

public:
    explicit TDateEditItem(QWidget *parent = nullptr);

    TItemControlConnector &ItemController() override { return FItemController; }

private:
    TDateEditItemController FItemController{*this};
};

// A group of radio buttons, one per text of Items, bound to an integer
// field; read-only or disabled, the operator cannot change the choice.
class TRadioGroupItem : public QGroupBox, public IItemControl {
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit TRadioGroupItem(QWidget *parent = nullptr);

    TItemControlConnector &ItemController() override { return FItemController; }
    void SetOnUpdateFromItem(TItemEvent event) { FItemController.SetOnUpdateFromItem(std::move(event)); }
    void SetOnStoreInItem(TItemEvent event) { FItemController.SetOnStoreInItem(std::move(event)); }
    void SetItems(const QStringList &texts);
    QRadioButton &Button(int index) const;
    // -1: no button chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FReadOnly = false;
    QButtonGroup *FButtons;
    std::vector<QRadioButton *> FButtonList;
    TRadioGroupItemController FItemController{*this};
};

// How a view means the drop-down's value; no transfer depends on it.
enum class TAssignValueType { vtText, vtIndexInteger };

// A record drop-down bound to a sub-record field or to a primary key.
// Read-only, it takes no keys either.
class TItemsComboBoxItem : public TItemsComboBox, public IItemControl {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
    Q_PROPERTY(QColor disabledColor READ DisabledColor WRITE SetDisabledColor)
    Q_PROPERTY(bool parentColor READ ParentColor WRITE SetParentColor)

public:
    explicit TItemsComboBoxItem(QWidget *parent = nullptr);

    TItemControlConnector &ItemController() override { return FItemController; }
    void SetOnUpdateFromItem(TItemEvent event) { FItemController.SetOnUpdateFromItem(std::move(event)); }
    void SetOnStoreInItem(TItemEvent event) { FItemController.SetOnStoreInItem(std::move(event)); }
    TAssignValueType ValueType() const { return FValueType; }
    void SetValueType(TAssignValueType value) { FValueType = value; }
    QColor Color() const { return FColours.Color(); }
    void SetColor(const QColor &colour) { FColours.SetColor(colour); }
    QColor DisabledColor() const { return FColours.DisabledColor(); }
    void SetDisabledColor(const QColor &colour) { FColours.SetDisabledColor(colour); }
    bool ParentColor() const { return FColours.ParentColor(); }
    void SetParentColor(bool value) { FColours.SetParentColor(value); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TAssignValueType FValueType = TAssignValueType::vtText;
    TEnabledColours FColours{*this};
    TItemsComboBoxItemController FItemController{*this};
};

// Holds one record for the bound controls of a view: loads them from it
// while browsing, and between Edit and Post or Cancel lets the operator
// change them and stores them back. A failed Post leaves the record as it
// was and stays in edit mode. The record is not owned. Window thread only.
class TItemActiveEdit : public TActiveEdit {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TItemActiveEdit &)>;

    explicit TItemActiveEdit(QObject *parent = nullptr);

    // Only controls that implement IItemControl.
    bool AcceptControl(QWidget &control) const override;

    TItem *Item() const { return FItem; }
    // Binds the record and loads the controls; ignored while editing.
    void SetItem(TItem *item);
    void Edit();
    // Lets a record or rules exception through after restoring the record.
    void Post();
    // Discards what the operator typed.
    void Cancel();
    // Reloads the controls from the record changed elsewhere, unless editing.
    void UpdateAllFromItem();

    void SetOnEdit(TNotifyEvent event) { FOnEdit = std::move(event); }
    void SetOnPost(TNotifyEvent event) { FOnPost = std::move(event); }
    void SetOnCancel(TNotifyEvent event) { FOnCancel = std::move(event); }

private:
    // Of the attached controls, in the order of attachment.
    std::vector<TItemControlConnector *> BoundConnectors() const;
    void UpdateControls() const;

    TItem *FItem = nullptr;
    TNotifyEvent FOnEdit;
    TNotifyEvent FOnPost;
    TNotifyEvent FOnCancel;
};
