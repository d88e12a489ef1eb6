#include "client/settings/uSecurityConfigView.h"

#include "KroShare/uKroLog.h"
#include "client/foundation/uClientAdministrator.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uItemVCL.h"
#include "client/foundation/uItemsPanel.h"
#include "client/foundation/uVeltoButtons.h"
#include "client/settings/uClientAccessLevelList.h"
#include "client/settings/uClientAllVeltoActionSettingsList.h"
#include "client/settings/uClientVeltoActionList.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <utility>

using namespace kroshare;
using namespace model;

namespace {

constexpr int ImportScreen = 8;
constexpr int ExportScreen = 9;
const QColor StripeColour(0xF6, 0xF6, 0xF6);
constexpr int SettingKeyRole = Qt::UserRole;

struct TScreenFilter {
    const char *Entry;
    int Screen;  // 0: no filter
};
constexpr std::array<TScreenFilter, 13> ScreenFilters{{{"Show All", 0},
                                                       {"Dashboard", 1},
                                                       {"Alarm Status", 2},
                                                       {"Reports", 3},
                                                       {"Realtime", 4},
                                                       {"Event", 5},
                                                       {"Trend", 6},
                                                       {"Day", 7},
                                                       {"System Downloads", 10},
                                                       {"System Comms", 11},
                                                       {"Systems", 14},
                                                       {"Battery Types", 13},
                                                       {"Alarm Notification", 15}}};

void ShowWarning(const std::string &message)
{
    if (const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs())
        dialogs->MessageDlg(message, platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
    else
        KroLog(message, kltException);
}

} // namespace

std::string SecurityScreenCaption(int section)
{
    switch (section) {
    case 1: return "Dashboard";
    case 2: return "Alarm Status";
    case 3: return "Reports";
    case 4: return "Real-time";
    case 5: return "Measurement";
    case 6: return "Trend";
    case 7: return "Daily Data";
    case 8: return "Import";
    case 9: return "Export";
    case 10: return "Memory Download";
    case 11: return "Comms Stats";
    case 13: return "Battery Types";
    case 14: return "Site Config";
    case 15: return "Alarm Notification";
    default: return {};
    }
}

TSecurityConfigView::TSecurityConfigView(QWidget *parent) : TBaseVeltoForm(parent)
{
    FClientAllVeltoActionSettingsList = std::make_unique<TClientAllVeltoActionSettingsList>();
    FClientAllVeltoActionSettingsList->LoadItems();
    FClientVeltoActionList = std::make_unique<TClientVeltoActionList>();
    FClientVeltoActionList->LoadItems();
    FClientAccessLevelList = std::make_unique<TClientAccessLevelList>();
    FClientAccessLevelList->LoadItems();

    CreateControls();
    FLevelPanel->SetItemClass(&TAccessLevel::StaticClass());
    FLevelPanel->SetManagedItems(FClientAccessLevelList.get());
    BindLevelPanel(LoggedInUserIsAdministrator());
    FLevelPanel->RegisterItemControl(*edName);
    FLevelPanel->RegisterItemControl(*edDescription);
    FScreenFilteringOn = false;
    cbFilter->setEnabled(false);

    FLevelListener.Messages().Add("MLEVENT_ACCESSLVLSUPDATE");
    FLevelListener.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &) { StopWaiting(); });
    FWaitTimer.SetEnabled(false);
    FWaitTimer.SetInterval(WaitInterval);
    FWaitTimer.SetOnTimer([this](TVCTimer &) {
        StopWaiting();
        ShowWarning("Unable to create permissions at this time");
    });
    SetTreeState(false);
}

TSecurityConfigView::~TSecurityConfigView()
{
    StopWaiting();
    FLevelPanel->SetManagedItems(nullptr);
}

void TSecurityConfigView::CreateControls()
{
    const char *captions[] = {"Add", "Delete", "Edit", "Cancel", "Save"};
    for (int index = 0; index < 5; ++index) {
        QToolButton *button = nullptr;
        switch (index) {
        case 0: button = new TCvAddButton(PanelSite); break;
        case 1: button = new TCvDeleteButton(PanelSite); break;
        case 2: button = new TCvEditButton(PanelSite); break;
        case 3: button = new TCvCancelButton(PanelSite); break;
        default: button = new TCvSaveButton(PanelSite); break;
        }
        button->setObjectName(QString("bn") + captions[index]);
        button->setText(captions[index]);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        SiteBar().addWidget(button);
        if (index == 1)
            SiteBar().addSpacing(219);
        FButtons.push_back(button);
    }
    SiteBar().addStretch();

    auto *row = new QHBoxLayout;
    Body().addLayout(row, 1);

    auto *levels = new QGroupBox("Access Levels", this);
    auto *levelsLayout = new QVBoxLayout(levels);
    FLevelPanel = new TGridItemsPanel(levels);
    levelsLayout->addWidget(FLevelPanel);
    TItemGrid &grid = FLevelPanel->Grid();
    grid.ColumnData().Add().SetTitle("Level");
    grid.SetUseColumnData(true);
    grid.SetAlternatingRowColor(StripeColour);
    grid.SetOnFillValue([](TCustomItemGrid &, int, TItem *item, std::string &value, QColor &, QColor &) {
        value = static_cast<const TAccessLevel &>(*item).GetName();
    });
    row->addWidget(levels, 1);

    auto *right = new QVBoxLayout;
    row->addLayout(right, 2);
    auto *details = new QGroupBox("Details", this);
    auto *detailsLayout = new QGridLayout(details);
    edName = new TEditItem(details);
    edName->setMaxLength(30);
    edName->ItemController().SetFieldName("Name");
    edDescription = new TEditItem(details);
    edDescription->setMaxLength(60);
    edDescription->ItemController().SetFieldName("Description");
    detailsLayout->addWidget(new QLabel("Name:", details), 0, 0);
    detailsLayout->addWidget(edName, 0, 1);
    detailsLayout->addWidget(new QLabel("Description:", details), 1, 0);
    detailsLayout->addWidget(edDescription, 1, 1);
    right->addWidget(details);
    FLevelPanel->SetFocusControl(edDescription);

    auto *permissions = new QGroupBox("Permissions", this);
    auto *permissionsLayout = new QVBoxLayout(permissions);
    auto *filterRow = new QHBoxLayout;
    filterRow->addStretch();
    filterRow->addWidget(new QLabel("Filter By Screen:", permissions));
    cbFilter = new QComboBox(permissions);
    for (const TScreenFilter &filter : ScreenFilters)
        cbFilter->addItem(filter.Entry, filter.Screen);
    filterRow->addWidget(cbFilter);
    permissionsLayout->addLayout(filterRow);
    tvPermissions = new QTreeWidget(permissions);
    tvPermissions->setColumnCount(2);
    tvPermissions->setHeaderLabels({"Action", "Screen"});
    tvPermissions->setRootIsDecorated(false);
    tvPermissions->setAlternatingRowColors(true);
    QPalette palette = tvPermissions->palette();
    palette.setColor(QPalette::AlternateBase, StripeColour);
    tvPermissions->setPalette(palette);
    tvPermissions->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    permissionsLayout->addWidget(tvPermissions);
    right->addWidget(permissions, 1);

    connect(cbFilter, &QComboBox::activated, this, [this](int index) { FilterChanged(index); });
    connect(tvPermissions, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (TRow *row = FindRow(item))
            row->Changed = true;
    });
    connect(tvPermissions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item, QTreeWidgetItem *) {
        if (TRow *row = FindRow(item))
            row->Changed = true;
    });
}

void TSecurityConfigView::BindLevelPanel(bool administrator)
{
    TSecureAction *actions[] = {&FLevelPanel->ActionAdd(), &FLevelPanel->ActionDelete(), &FLevelPanel->ActionEdit(),
                                &FLevelPanel->ActionCancel(), &FLevelPanel->ActionSave()};
    for (std::size_t index = 0; index < FButtons.size(); ++index)
        if (administrator)
            FButtons[index]->setDefaultAction(actions[index]);
        else
            FButtons[index]->setEnabled(false);

    FLevelPanel->SetOnItemSelect([this](TItem *) { PopulateTree(); });
    FLevelPanel->SetOnBeginEdit([this](TItem *) { SetEditing(true); });
    FLevelPanel->SetOnCancelClick([this](TItem *) { SetEditing(false); });
    FLevelPanel->SetOnAfterAdd([this](TItem *) {
        // A new level has no permissions until the server makes them.
        PopulateTree();
        SetEditing(false);
    });
    FLevelPanel->SetOnBeforeSave([this](TItem *) { SaveTree(); });
    FLevelPanel->SetOnSaveClick([this](TItem *) { SetEditing(false); });
    // Only a level the server stored is announced; a refused one leaves the
    // panel editing with the server's reason and nothing to wait for.
    FClientAccessLevelList->SetOnStored([this](int) { StartWaiting(); });
}

void TSecurityConfigView::SetEditing(bool editing)
{
    SetTreeState(editing);
    cbFilter->setEnabled(editing);
}

void TSecurityConfigView::PopulateTree()
{
    const QSignalBlocker blocker(tvPermissions);
    tvPermissions->clear();
    FRows.clear();
    const TItem *level = FLevelPanel->CurrentItem();
    if (!level)
        return;
    FSelectedAccessLvl = level->GetPrimaryKey();
    for (const TVeltoActionSetting *setting : FClientAllVeltoActionSettingsList->Settings().Records()) {
        if (setting->GetAccessLevelID() != FSelectedAccessLvl)
            continue;
        const TVeltoAction *action = FClientVeltoActionList->GetITemByPKey(setting->GetVeltoActionID());
        if (!action)
            continue;
        const int section = action->GetSection();
        if (section == ImportScreen || section == ExportScreen)
            continue;
        if (FScreenFilteringOn && section != FScreenFilteringValue)
            continue;
        auto *item = new QTreeWidgetItem(tvPermissions);
        item->setText(0, QString::fromStdString(DecodeActionName(action->GetName())));
        item->setText(1, QString::fromStdString(SecurityScreenCaption(section)));
        item->setData(0, SettingKeyRole, setting->GetVeltoActionSettingID());
        item->setCheckState(0, DecodeVeltoActionSettings(setting->GetSettings()).Enabled ? Qt::Checked : Qt::Unchecked);
        FRows.push_back({item});
    }
    SetTreeState(FTreeEnabled);
}

void TSecurityConfigView::SetTreeState(bool enabled)
{
    const QSignalBlocker blocker(tvPermissions);
    FTreeEnabled = enabled;
    for (const TRow &row : FRows) {
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (enabled)
            flags |= Qt::ItemIsEnabled;
        row.Item->setFlags(flags);
    }
}

int TSecurityConfigView::RowSettingKey(const QTreeWidgetItem &row)
{
    return row.data(0, SettingKeyRole).toInt();
}

bool TSecurityConfigView::RowChanged(const QTreeWidgetItem &row) const
{
    for (const TRow &known : FRows)
        if (known.Item == &row)
            return known.Changed;
    return false;
}

TSecurityConfigView::TRow *TSecurityConfigView::FindRow(const QTreeWidgetItem *item)
{
    for (TRow &row : FRows)
        if (row.Item == item)
            return &row;
    return nullptr;
}

void TSecurityConfigView::SaveTree()
{
    for (const TRow &row : FRows) {
        if (!row.Changed)
            continue;
        const int key = RowSettingKey(*row.Item);
        TVeltoActionSetting *setting = FClientAllVeltoActionSettingsList->GetITemByPKey(key);
        if (!setting)
            continue;
        {
            TItemUpdate bracket(*setting);
            setting->SetSettings(EncodeVeltoActionSettings(row.Item->checkState(0) == Qt::Checked, true));
        }
        FClientAllVeltoActionSettingsList->SaveItem(key);
    }
}

void TSecurityConfigView::StartWaiting()
{
    FWaitTimer.SetEnabled(true);
    if (!FCursorOverridden) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FCursorOverridden = true;
    }
}

void TSecurityConfigView::StopWaiting()
{
    FWaitTimer.SetEnabled(false);
    if (FCursorOverridden) {
        QApplication::restoreOverrideCursor();
        FCursorOverridden = false;
    }
}

void TSecurityConfigView::FilterChanged(int index)
{
    const int screen = cbFilter->itemData(index).toInt();
    FScreenFilteringOn = screen != 0;
    FScreenFilteringValue = screen;
    PopulateTree();
}

void TSecurityConfigView::hideEvent(QHideEvent *event)
{
    if (FLevelPanel->ActiveEdit().Active())
        FLevelPanel->CancelCurrentItem();
    TBaseVeltoForm::hideEvent(event);
}
