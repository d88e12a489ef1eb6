/*
 * Fills a drop-down from a record list and refills it at the signals the list sends. EventSlot
 * takes those signals in and either rebuilds the entries or, when the list announces its own end,
 * lets go of it. RebuildList stores the record and its key beside each text, and the selection
 * methods work on this stored data, so they see the list as it was at the last rebuild.
 */
#include "client/foundation/uCustomItemsComboBox.h"

#include "KroShare/uItems.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

using namespace kroshare;

TItemsComboBox::TItemsComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

// Leaves the list's signal without rebuilding: a going drop-down tells
// nobody of its selection.
TItemsComboBox::~TItemsComboBox()
{
    SignalOutOfPipe(FKroItems, this);
}

void TItemsComboBox::SetKroItems(TItems *items)
{
    SignalOutOfPipe(FKroItems, this);
    FKroItems = items;
    RebuildList();
    SignalIntoPipe(FKroItems, this);
}

TItem *TItemsComboBox::KroItem(int index) const
{
    return static_cast<TItem *>(itemData(index, ItemRecordRole).value<void *>());
}

TItem *TItemsComboBox::CurrentItem() const
{
    return currentIndex() < 0 ? nullptr : KroItem(currentIndex());
}

void TItemsComboBox::SetCurrentItem(const TItem *item)
{
    setCurrentIndex(item ? IndexOfPrimaryKey(item->GetPrimaryKey()) : -1);
}

int TItemsComboBox::CurrentPrimaryKey() const
{
    // A selected record without a primary field also gives -1, so -1 alone does not prove that
    // nothing is selected.
    return currentIndex() < 0 ? -1 : itemData(currentIndex(), ItemPrimaryKeyRole).toInt();
}

void TItemsComboBox::SetCurrentPrimaryKey(int key)
{
    // The guard keeps -1 from matching an entry whose record has no primary field, since such
    // entries store -1 as their key.
    setCurrentIndex(key > 0 ? IndexOfPrimaryKey(key) : -1);
}

void TItemsComboBox::SetDisplayFieldName(std::string name)
{
    FDisplayFieldName = std::move(name);
    RebuildList();
}

void TItemsComboBox::RebuildList()
{
    const int selectedIndex = currentIndex();
    // Read before clear(), which drops the entry data the key comes from.
    const int selectedKey = CurrentPrimaryKey();
    {
        // Clearing and refilling move the current index, and the first entry added to an empty box
        // becomes current; listeners must not see these steps.
        const QSignalBlocker quiet(this);
        clear();
        if (FKroItems)
            for (const auto &owned : *FKroItems) {
                TItem *record = owned.get();
                addItem(QString::fromStdString(DoGetDisplayData(FDisplayFieldName, record)));
                setItemData(count() - 1, QVariant::fromValue(static_cast<void *>(record)), ItemRecordRole);
                setItemData(count() - 1, record->PrimaryField().empty() ? -1 : record->GetPrimaryKey(),
                            ItemPrimaryKeyRole);
            }
        setCurrentIndex(selectedIndex >= 0 ? IndexOfPrimaryKey(selectedKey) : -1);
    }
    // One signal stands for the whole refill. If key 7 moves from entry 2 to entry 3 it is sent;
    // if index and key are both as before, nobody is told.
    if (currentIndex() != selectedIndex || CurrentPrimaryKey() != selectedKey)
        emit currentIndexChanged(currentIndex());
}

void TItemsComboBox::EventSlot(const std::shared_ptr<IEvent> &event)
{
    if (event->GetEventName() == ItemsDestroyingEventName) {
        const std::shared_ptr<IObject> value = event->GetValue();
        if (FKroItems && value && value->GetValue() == static_cast<TObject *>(FKroItems)) {
            SignalOutOfPipe(FKroItems, this);
            // Let go before clear(), whose index signal is not blocked here, so a listener that
            // asks for the list gets nullptr.
            FKroItems = nullptr;
            clear();
        }
        return;
    }
    RebuildList();
}

std::shared_ptr<IEventPipe> TItemsComboBox::GetEventPipe()
{
    if (!FEventPipe)
        FEventPipe = SignalSlot()->GetNewPipe(this);
    return FEventPipe;
}

std::string TItemsComboBox::DoGetDisplayData(const std::string &fieldName, TItem *item)
{
    std::string data;
    if (item && item->ItemClass()->FieldExists(fieldName))
        data = item->GetFieldByName(fieldName).AsString();
    else if (fieldName.empty() && item)
        data = item->GetDisplayName();
    // The handler runs last and has the final word. For a field name the record does not know, it
    // receives an empty text, not the display name.
    if (FOnGetDisplayData)
        FOnGetDisplayData(*this, fieldName, item, data);
    return data;
}

void TItemsComboBox::mousePressEvent(QMouseEvent *event)
{
    if (!FReadOnly)
        QComboBox::mousePressEvent(event);
}

void TItemsComboBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!FReadOnly)
        QComboBox::mouseDoubleClickEvent(event);
}

void TItemsComboBox::wheelEvent(QWheelEvent *event)
{
    if (!FReadOnly)
        QComboBox::wheelEvent(event);
}

int TItemsComboBox::IndexOfPrimaryKey(int key) const
{
    return findData(key, ItemPrimaryKeyRole);
}
