/*
 * Shows the systems of a list by site name, with optional extra entries on top, and carries each
 * one's ID as entry data. Option setters and list signals only mark the entries as outdated;
 * RefreshItems reloads them, at once on a signal if FAutoUpdate is set, otherwise when it is
 * called. Selection goes by ID throughout, so it survives a reload that moves the entries.
 * TCvSiteComboBox adds a callback to the index signal.
 */
#include "client/foundation/uCvR3300Combobox.h"

#include "KroShare/uItems.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "model/sites/uCvR3300.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

TCvR3300Combobox::TCvR3300Combobox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

TCvR3300Combobox::~TCvR3300Combobox()
{
    SignalOutOfPipe(FR3300s, this);
}

void TCvR3300Combobox::SetR3300s(TCvR3300s *list)
{
    SignalOutOfPipe(FR3300s, this);
    FR3300s = list;
    SignalIntoPipe(FR3300s, this);
    LoadItems();
}

void TCvR3300Combobox::SetAllSitesListItem(bool value)
{
    FAllSitesListItem = value;
    // Only marked, so that several options can be changed at the cost of one reload.
    FUpdateRequired = true;
}

void TCvR3300Combobox::SetSelectSiteListItem(bool value)
{
    FSelectSiteListItem = value;
    FUpdateRequired = true;
}

void TCvR3300Combobox::SetEnabledSites(bool value)
{
    FEnabledSites = value;
    FUpdateRequired = true;
}

void TCvR3300Combobox::RefreshItems()
{
    if (FUpdateRequired)
        LoadItems();
    FUpdateRequired = false;
}

int TCvR3300Combobox::Selected() const
{
    const int index = currentIndex();
    // No selection and the "Select System..." entry give the same ID, so callers cannot tell them
    // apart by it.
    return index < 0 || index >= count() ? SelectSiteID : itemData(index).toInt();
}

void TCvR3300Combobox::SetCurrentPrimaryKey(int id)
{
    // An ID that no entry has leaves the selection as it is, unlike SelectID, which then selects
    // nothing.
    if (const int index = findData(id); index >= 0)
        setCurrentIndex(index);
}

TCvR3300 *TCvR3300Combobox::CurrentItem() const
{
    const int id = Selected();
    return id > 0 && FR3300s ? FR3300s->GetItemByPrimaryKey(id) : nullptr;
}

void TCvR3300Combobox::SetCurrentItem(const TCvR3300 *r3300)
{
    if (r3300)
        SetCurrentPrimaryKey(r3300->GetR3300ID());
    else
        SelectTopExtraEntry();
}

void TCvR3300Combobox::SelectAllR3300s()
{
    SelectID(AllSitesID);
}

void TCvR3300Combobox::MoveToSelectSite()
{
    SelectID(SelectSiteID);
}

void TCvR3300Combobox::EventSlot(const std::shared_ptr<IEvent> &event)
{
    if (event->GetEventName() == ItemsDestroyingEventName) {
        const std::shared_ptr<IObject> value = event->GetValue();
        if (FR3300s && value && value->GetValue() == static_cast<TObject *>(FR3300s)) {
            SignalOutOfPipe(FR3300s, this);
            FR3300s = nullptr;
            // The emptying is silent: listeners get no index signal when the list goes away.
            const QSignalBlocker quiet(this);
            clear();
        }
        return;
    }
    FUpdateRequired = true;
    if (FAutoUpdate)
        RefreshItems();
}

std::shared_ptr<IEventPipe> TCvR3300Combobox::GetEventPipe()
{
    if (!FEventPipe)
        FEventPipe = SignalSlot()->GetNewPipe(this);
    return FEventPipe;
}

// Remembers the selected ID, never a position: the entries move as systems
// come and go.
void TCvR3300Combobox::LoadItems()
{
    if (!FR3300s)
        return;
    const int lookedFor = Selected();
    {
        // Hides the passing index changes of the refill; the check at the end reports the outcome
        // once.
        const QSignalBlocker quiet(this);
        clear();
        std::vector<std::pair<QString, int>> entries;
        for (const TCvR3300 *r3300 : FR3300s->Records())
            if (!FEnabledSites || TCvR3300GuiMgr::Singleton().GetEnabled(r3300->GetR3300ID()))
                entries.emplace_back(QString::fromStdString(r3300->GetSiteName()), r3300->GetR3300ID());
        // Ignores case, so "alpha" comes before "Beta"; systems of equal name keep their order in
        // the list.
        std::ranges::stable_sort(entries, [](const auto &a, const auto &b) {
            return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
        });
        for (const auto &[name, id] : entries)
            addItem(name, id);
        if (FAllSitesListItem)
            insertItem(0, QStringLiteral("All"), AllSitesID);
        // Inserted after "All" at the same position, so it ends up above it: with both shown, the
        // systems start at entry 2.
        if (FSelectSiteListItem)
            insertItem(0, QStringLiteral("Select System..."), SelectSiteID);
        if (const int found = findData(lookedFor); found >= 0)
            setCurrentIndex(found);
        else
            SelectTopExtraEntry();
    }
    // Compares IDs, not positions: system 7 moving from entry 3 to 4 stays silent, but its removal
    // is signalled. Code that stores the index must therefore read it again after a reload.
    if (Selected() != lookedFor)
        emit currentIndexChanged(currentIndex());
}

void TCvR3300Combobox::SelectID(int id)
{
    setCurrentIndex(findData(id));
}

void TCvR3300Combobox::SelectTopExtraEntry()
{
    // Entry 0 is "Select System..." if shown, else "All"; without either, nothing is selected
    // rather than the first system.
    setCurrentIndex(FAllSitesListItem || FSelectSiteListItem ? 0 : -1);
}

TCvSiteComboBox::TCvSiteComboBox(QWidget *parent) : TCvR3300Combobox(parent)
{
    // The callback is looked up at each signal, so it can be set or replaced after construction.
    // Signals blocked during a reload do not reach it, but the closing one does.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (FOnSiteSelected)
            FOnSiteSelected(*this);
    });
}
