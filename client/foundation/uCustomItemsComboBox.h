#pragma once

#include "KroShare/uKroEventLib.h"

#include <QComboBox>

#include <functional>
#include <memory>
#include <string>

namespace kroshare {
class TItem;
class TItems;
} // namespace kroshare

using namespace kroshare;

class TItemsComboBox;

// The item data roles of an entry: its record (TItem *) and the record's
// primary key when the entries were built.
inline constexpr int ItemRecordRole = Qt::UserRole;
inline constexpr int ItemPrimaryKeyRole = Qt::UserRole + 1;

// (drop-down, field name, record, text): may replace the entry's text.
using TGetDisplayDataEvent = std::function<void(TItemsComboBox &, const std::string &, TItem *, std::string &)>;

// A drop-down list of the records of a record list, rebuilt whenever the
// list announces a change; the list is not owned, and one that is freed
// leaves the drop-down empty. Window thread only, as the list's signals.
class TItemsComboBox : public QComboBox, public IEventSlot, public IEventPipeProvider {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit TItemsComboBox(QWidget *parent = nullptr);
    ~TItemsComboBox() override;

    TItems *KroItems() const { return FKroItems; }
    void SetKroItems(TItems *items);
    // The record of an entry.
    TItem *KroItem(int index) const;

    // The selected record; nullptr when nothing is selected. Setting selects
    // the first entry with the record's primary key, nothing for nullptr or
    // a key that no entry has.
    TItem *CurrentItem() const;
    void SetCurrentItem(const TItem *item);
    // -1 when nothing is selected. A key of 0 or less selects nothing.
    int CurrentPrimaryKey() const;
    void SetCurrentPrimaryKey(int key);

    // The field whose text an entry shows; empty: the record's display name.
    const std::string &DisplayFieldName() const { return FDisplayFieldName; }
    void SetDisplayFieldName(std::string name);
    void SetOnGetDisplayData(TGetDisplayDataEvent event) { FOnGetDisplayData = std::move(event); }

    // While set, mouse presses and the wheel do not change the selection.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    // Refills the entries from the list, keeping the selected record by its
    // primary key; nothing is selected when it is gone.
    void RebuildList();

    void EventSlot(const std::shared_ptr<IEvent> &event) override;
    std::shared_ptr<IEventPipe> GetEventPipe() override;

protected:
    virtual std::string DoGetDisplayData(const std::string &fieldName, TItem *item);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int IndexOfPrimaryKey(int key) const;

    std::shared_ptr<IEventPipe> FEventPipe;
    std::string FDisplayFieldName;
    TGetDisplayDataEvent FOnGetDisplayData;
    bool FReadOnly = false;
    TItems *FKroItems = nullptr;
};
