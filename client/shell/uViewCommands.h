#pragma once

#include <QString>

#include <functional>
#include <vector>

class QActionGroup;
class QMenu;
class QObject;
class QWidget;
class TBaseVeltoForm;
class TSecureAction;

// The commands that show the main window's views, as data: what each is
// called, which view it shows in which of the window's slots, its tag, its
// action ID, and where it sits in the navigator and the View menu.
//
// Window thread only (the table is fixed once made, but for stand-in factories).

// The main window's view slots, one per view class.
enum class TViewSlot {
    FLoginForm,
    FHomeView,
    FAlarmStatusView,
    FMonitorStatusView,
    FReportView,
    FCommStatsForm,
    FMemoryDownloadView,
    FMeasurementViewNew,
    FLongTermMemoryView,
    FDailyDataView,
    FAlarmConfigView,
    FBatteryTypeView,
    FSiteConfigExView,
    FSecurityConfigView,
    FExportView,
    FImportView,
    FUserView,
};
inline constexpr int ViewSlotCount = static_cast<int>(TViewSlot::FUserView) + 1;

// Makes a view owned by the main window; empty while the view's class does
// not exist yet (the window then shows TLoginForm in its place).
using TViewFactory = std::function<TBaseVeltoForm *(QWidget *owner)>;

struct TViewCommand {
    QString Name;       // "anHomeView", the action's object name
    QString Caption;    // the command's caption
    QString ViewClass;  // the class its view is of
    TViewSlot Slot;
    int Tag;            // given to the view before it is shown
    int ActionID;       // the rights table's code
    QString NavGroup;   // the navigator group, empty for the top entries
    QString NavEntry;   // the navigator entry's label
    QString MenuGroup;  // the View menu's submenu, empty for the top items
    QString MenuEntry;  // the View menu item, empty when the menu has none
    TViewFactory Create;
};

// The seventeen commands in navigator order.
const std::vector<TViewCommand> &ViewCommands();

// Lets the rows of a slot whose view class is not built yet make a
// stand-in (the client test kit's), until the factory is cleared with an
// empty one; a slot whose view exists raises EAssertionFailed. Window
// thread, before the main window makes the view.
void SetStandInViewFactory(TViewSlot slot, TViewFactory factory);

// The row of the command named so; raises EAssertionFailed for a name the
// table does not hold.
const TViewCommand &ViewCommand(const QString &name);
// Its index in ViewCommands().
int ViewCommandIndex(const QString &name);

// The commands' actions as the main window holds them: one checkable
// guarded action per row (object name, caption and action ID from the
// row), all in one exclusive group, so running one checks it and unchecks
// the others. The owner owns them all.
struct TViewActions {
    QActionGroup *Group = nullptr;
    std::vector<TSecureAction *> Actions; // in table order

    TSecureAction &operator[](const QString &name) const;
};
TViewActions CreateViewActions(QObject &owner);

// Fills the main window's View menu with the commands that have a menu
// entry: the top items, a separator, then one submenu per group in table
// order; the Settings submenu ends with "Alarm Notification", an item
// without a command.
void FillViewMenu(QMenu &menu, const TViewActions &actions);
