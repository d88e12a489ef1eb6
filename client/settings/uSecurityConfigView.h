#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uVeltoClientTimer.h"

#include <memory>
#include <string>
#include <vector>

namespace kroshare {
class TItem;
} // namespace kroshare

using namespace kroshare;

class QComboBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClientAccessLevelList;
class TClientAllVeltoActionSettingsList;
class TClientVeltoActionList;
class TEditItem;
class TGridItemsPanel;

// The caption of a client screen (an action's Section) in the "Screen"
// column; empty for a number without one.
std::string SecurityScreenCaption(int section);

// The access levels and, for the selected level, its permissions: one
// ticked row per guarded action the level may use. Only an administrator
// gets the five toolbar buttons; the tree may be ticked only while a level
// is edited. Saving a level first sends the permissions whose rows changed,
// then the level, and once the server stored the level waits up to 10 s for
// its announcement. Window thread only.
class TSecurityConfigView : public TBaseVeltoForm {
public:
    // How long a save waits for the server's announcement of the level.
    static constexpr std::uint32_t WaitInterval = 10000;

    explicit TSecurityConfigView(QWidget *parent = nullptr);
    ~TSecurityConfigView() override;

    TClientAccessLevelList &AccessLevels() const { return *FClientAccessLevelList; }
    TClientAllVeltoActionSettingsList &AllSettings() const { return *FClientAllVeltoActionSettingsList; }
    TClientVeltoActionList &Actions() const { return *FClientVeltoActionList; }
    TGridItemsPanel &LevelPanel() const { return *FLevelPanel; }
    TEditItem &NameEdit() const { return *edName; }
    TEditItem &DescriptionEdit() const { return *edDescription; }
    QComboBox &ScreenFilter() const { return *cbFilter; }
    QTreeWidget &PermissionTree() const { return *tvPermissions; }
    // "Add", "Delete", "Edit", "Cancel" and "Save", in toolbar order.
    const std::vector<QToolButton *> &ToolButtons() const { return FButtons; }
    bool Waiting() const { return FWaitTimer.Enabled(); }
    // The setting key of a tree row and whether it changed since the tree
    // was built.
    static int RowSettingKey(const QTreeWidgetItem &row);
    bool RowChanged(const QTreeWidgetItem &row) const;

    void PopulateTree();
    void SetTreeState(bool enabled);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    struct TRow {
        QTreeWidgetItem *Item;
        bool Changed = false;
    };

    void CreateControls();
    void BindLevelPanel(bool administrator);
    void SetEditing(bool editing);
    void SaveTree();
    void StartWaiting();
    void StopWaiting();
    void FilterChanged(int index);
    TRow *FindRow(const QTreeWidgetItem *item);

    // The lists outlive the level panel, which is unbound first.
    std::unique_ptr<TClientAllVeltoActionSettingsList> FClientAllVeltoActionSettingsList;
    std::unique_ptr<TClientVeltoActionList> FClientVeltoActionList;
    std::unique_ptr<TClientAccessLevelList> FClientAccessLevelList;
    TGridItemsPanel *FLevelPanel = nullptr;
    TEditItem *edName = nullptr;
    TEditItem *edDescription = nullptr;
    QComboBox *cbFilter = nullptr;
    QTreeWidget *tvPermissions = nullptr;
    std::vector<QToolButton *> FButtons;
    int FSelectedAccessLvl = 0;
    bool FScreenFilteringOn = false;
    int FScreenFilteringValue = 0;
    bool FTreeEnabled = false;
    std::vector<TRow> FRows;
    bool FCursorOverridden = false;
    TVCTimer FWaitTimer;
    TCVLocalMessage FLevelListener{"TSecurityConfigView"};
};
