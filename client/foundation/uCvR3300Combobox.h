#pragma once

#include "KroShare/uKroEventLib.h"

#include <QComboBox>

#include <functional>
#include <memory>

namespace model {
class TCvR3300;
class TCvR3300s;
} // namespace model

using namespace kroshare;

// The IDs of the extra entries.
inline constexpr int AllSitesID = -2;
inline constexpr int SelectSiteID = -3;

// A drop-down of the systems of a monitor list (not owned), by site name,
// optionally headed by "Select System..." and "All". Each entry holds its
// monitor's ID. A reload, whatever starts it, selects again the ID that was
// selected when it is still listed, else the top extra entry. A list that
// is freed leaves the drop-down empty. Window thread only, as the list's
// signals.
class TCvR3300Combobox : public QComboBox, public IEventSlot, public IEventPipeProvider {
public:
    explicit TCvR3300Combobox(QWidget *parent = nullptr);
    ~TCvR3300Combobox() override;

    model::TCvR3300s *R3300s() const { return FR3300s; }
    // Joins the list's change signal and loads its entries.
    void SetR3300s(model::TCvR3300s *list);

    // With it, a change signal of the list reloads the entries at once;
    // without, it only marks them for RefreshItems.
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool value) { FAutoUpdate = value; }
    bool AllSitesListItem() const { return FAllSitesListItem; }
    void SetAllSitesListItem(bool value);
    bool SelectSiteListItem() const { return FSelectSiteListItem; }
    void SetSelectSiteListItem(bool value);
    // Only systems whose connection is enabled.
    bool EnabledSites() const { return FEnabledSites; }
    void SetEnabledSites(bool value);
    // Reloads the entries when a setting or a signal marked them.
    void RefreshItems();

    // The selected entry's ID; SelectSiteID when nothing is selected.
    int Selected() const;
    int CurrentPrimaryKey() const { return Selected(); }
    // Selects the first entry with the ID; an unlisted ID changes nothing.
    void SetCurrentPrimaryKey(int id);
    // The bound list's monitor of the selected ID; nullptr for the extra
    // entries.
    model::TCvR3300 *CurrentItem() const;
    // nullptr selects the top extra entry, or nothing without one.
    void SetCurrentItem(const model::TCvR3300 *r3300);
    void SelectAllR3300s();
    void MoveToSelectSite();

    void EventSlot(const std::shared_ptr<IEvent> &event) override;
    std::shared_ptr<IEventPipe> GetEventPipe() override;

private:
    void LoadItems();
    // Selects the first entry with the ID, or nothing.
    void SelectID(int id);
    void SelectTopExtraEntry();

    std::shared_ptr<IEventPipe> FEventPipe;
    model::TCvR3300s *FR3300s = nullptr;
    bool FSelectSiteListItem = false;
    bool FAllSitesListItem = false;
    bool FEnabledSites = false;
    bool FUpdateRequired = false;
    bool FAutoUpdate = false;
};

// The site picker of the report, export and view forms: raises
// OnSiteSelected after every change of the selected system.
class TCvSiteComboBox : public TCvR3300Combobox {
public:
    using TSiteSelectedEvent = std::function<void(TCvSiteComboBox &sender)>;

    explicit TCvSiteComboBox(QWidget *parent = nullptr);

    void SetOnSiteSelected(TSiteSelectedEvent event) { FOnSiteSelected = std::move(event); }

private:
    TSiteSelectedEvent FOnSiteSelected;
};
