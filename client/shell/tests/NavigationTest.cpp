/*
 * Checks the client's view commands and the navigator built on them, from the command table up to
 * painted pixels. The command tests compare the table row by row, then the actions made from it
 * and the View menu that shares those actions. The navigator tests show a window, drive entries
 * and group headers with real clicks and sent hover events, and read back geometry, selection and
 * rendered colours. State passes from a command's action to its entry, so many checks change the
 * action and look at the button. Events are processed before geometry is read, because layouts
 * settle in the event loop.
 */
#include "KroShare/uKroExceptions.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/shell/tests/WidgetPixels.h"
#include "client/shell/uLoginForm.h"
#include "client/shell/uMainNavigator.h"
#include "client/shell/uNavigationPanel.h"
#include "client/shell/uViewCommands.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QEnterEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

// Fixes the second argument at magenta, which matches none of the colours these tests expect, so a
// pixel that keeps that colour cannot pass for a face, edge, shadow, caret or picture pixel.
QImage Render(QWidget &widget)
{
    return Render(widget, Qt::magenta);
}

// Subtracts the same amount from each channel without clamping, so `by` must not exceed the
// smallest channel. The largest step used here is 12, from the face colour (238, 244, 249), which
// gives (226, 232, 237).
QColor Darker(const QColor &colour, int by)
{
    return QColor(colour.red() - by, colour.green() - by, colour.blue() - by);
}

QPixmap Solid(QSize size, const QColor &colour)
{
    // A new pixmap of a given size has undefined contents, so it must be filled before any pixel
    // of it is compared.
    QPixmap picture(size);
    picture.fill(colour);
    return picture;
}

// A real click through the window system at a point of the widget, so the
// labels over it are hit first, as the operator's mouse would.
void ClickAt(QWidget &widget, QPoint point)
{
    // windowHandle() is null until the top-level window has been created, so the widget's window
    // must have been shown before a click. The click is sent to that window, hence the mapping
    // from widget to window coordinates.
    QWidget &top = *widget.window();
    QTest::mouseClick(top.windowHandle(), Qt::LeftButton, {}, widget.mapTo(&top, point));
}

// Delivers the enter or leave event straight to the widget without moving the mouse pointer.
// sendEvent returns after the handler has run, so the new hover look can be rendered at once.
void Hover(QWidget &widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// The main window's part for these tests: the commands' actions and the
// navigator on them, shown at the navigator's width.
struct TNavigatorWindow {
    // The order of these members matters: the actions are created with the owner as parent, and
    // the navigator needs both. On destruction the owner goes last and takes its child actions
    // with it.
    QWidget Owner;
    TViewActions Actions = CreateViewActions(Owner);
    // A raw pointer without a delete here, because the owner is handed over as the parent and Qt
    // parents delete their children.
    TMainNavigator *Navigator = new TMainNavigator(Actions, &Owner);

    // Sizes the navigator as well as the owner, since no layout is set on the owner here to
    // stretch it. Tests rely on the 900 pixels when they add up the column. Processing events
    // after show() lets the layout place the rows before a test reads them.
    TNavigatorWindow()
    {
        Owner.resize(240, 900);
        Navigator->resize(240, 900);
        Owner.show();
        QCoreApplication::processEvents();
    }
};

// The rights table's entries live only as long as the test.
struct TRightsTable {
    // The settings sit in a manager reached through a global function, so without this call the
    // entries of one test would still apply to the actions of the next.
    ~TRightsTable() { FreeSecureActionMgr(); }
    void Set(int actionID, bool visible, bool enabled)
    {
        // The manager takes over the settings object through the unique_ptr. The braces fill it in
        // the order visible, enabled.
        SecureActionMgr().AddSettings(actionID,
                                      std::make_unique<TSecureActionSettings>(TSecureActionSettings{visible, enabled}));
    }
};

} // namespace

// Compares by position, so the order of the table is part of the contract as well as its values.
// Adding, removing or moving a command means changing the same row here.
TEST(ViewCommands, HoldsTheSeventeenCommandsWithTheirViewsSlotsTagsRightsAndEntries)
{
    using S = TViewSlot;
    // An empty NavGroup puts the entry directly on the navigator. An empty MenuGroup with a
    // MenuEntry makes a top item of the menu, while both empty means the command is not in the
    // menu, as for anManualImport. Tag separates commands that share a view: anStatusOverview and
    // anDetailedStatus have the same class and slot, with tags 0 and 1. The group names differ in
    // case between navigator ("Graph By") and menu ("Graph by").
    struct TRow {
        const char *Name, *Caption, *ViewClass;
        TViewSlot Slot;
        int Tag, ActionID;
        const char *NavGroup, *NavEntry, *MenuGroup, *MenuEntry;
    };
    const std::vector<TRow> expected = {
        {"anHomeView", "Dashboard", "TDashBoard", S::FHomeView, 0, 0, "", "Dashboard", "", "Dashboard"},
        {"anAlarmStatusView", "Alarm Status", "TAlarmStatusView", S::FAlarmStatusView, 0, 10, "", "Alarm Status", "",
         "Alarm Status"},
        {"anReportsView", "Reports", "TTReportsView", S::FReportView, 0, 0, "", "Reports", "", "Reports"},
        {"anStatusOverview", "Summary", "TMonitorStatusView", S::FMonitorStatusView, 0, 0, "Real-Time", "Summary",
         "Real-Time", "Summary"},
        {"anDetailedStatus", "Detail", "TMonitorStatusView", S::FMonitorStatusView, 1, 0, "Real-Time", "Detail",
         "Real-Time", "Detail"},
        {"anMeasurementViewNew", "Event", "TMeasurementViewNew", S::FMeasurementViewNew, 0, 0, "Graph By", "Event",
         "Graph by", "Event"},
        {"anLongTermMemoryView", "Trend", "TLongTermMemoryView", S::FLongTermMemoryView, 0, 0, "Graph By", "Trend",
         "Graph by", "Trend"},
        {"anDailyDataView", "Day", "TDailyDataView", S::FDailyDataView, 0, 0, "Graph By", "Day", "Graph by", "Day"},
        {"anManualImport", "Imports", "TImportsView", S::FImportView, 0, 0, "Data Transfer", "Import", "", ""},
        {"anMemoryDownloadView", "Downloads", "TMemoryDownloadView", S::FMemoryDownloadView, 0, 0, "Data Transfer",
         "Downloads", "Data Transfer", "Downloads"},
        {"anCommStatsView", "Communications", "TCommStatsForm", S::FCommStatsForm, 0, 0, "Data Transfer",
         "Communications", "Data Transfer", "Communications"},
        {"anManualExport", "Exports", "TExportsView", S::FExportView, 0, 0, "Data Transfer", "Export", "", ""},
        {"anUserConfigView", "Users", "TUserView", S::FUserView, 0, 0, "Settings", "Users", "Settings", "Users"},
        {"anSiteConfigView", "Systems", "TSiteConfigEx", S::FSiteConfigExView, 0, 30, "Settings", "Systems",
         "Settings", "Systems"},
        {"anBatteryConfig", "Battery Types", "TBatteryTypeView", S::FBatteryTypeView, 0, 0, "Settings",
         "Battery Types", "Settings", "Battery Types"},
        {"anSecurityConfigView", "Security", "TSecurityConfigView", S::FSecurityConfigView, 0, 0, "Settings",
         "Security", "Settings", "Security"},
        {"anAlarmNotificationsView", "Configure Alarm Notifications View", "TAlarmConfigView", S::FAlarmConfigView, 0,
         0, "Settings", "Alarm Notification", "", ""},
    };
    const std::vector<TViewCommand> &commands = ViewCommands();
    // An ASSERT, not an EXPECT, because the loop indexes both lists with the same row and would
    // run past the end of a shorter table.
    ASSERT_EQ(commands.size(), expected.size());
    for (std::size_t row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE(expected[row].Name);
        const TViewCommand &command = commands[row];
        EXPECT_EQ(command.Name, expected[row].Name);
        EXPECT_EQ(command.Caption, expected[row].Caption);
        EXPECT_EQ(command.ViewClass, expected[row].ViewClass);
        EXPECT_EQ(command.Slot, expected[row].Slot);
        EXPECT_EQ(command.Tag, expected[row].Tag);
        EXPECT_EQ(command.ActionID, expected[row].ActionID);
        EXPECT_EQ(command.NavGroup, expected[row].NavGroup);
        EXPECT_EQ(command.NavEntry, expected[row].NavEntry);
        EXPECT_EQ(command.MenuGroup, expected[row].MenuGroup);
        EXPECT_EQ(command.MenuEntry, expected[row].MenuEntry);
        // Only the views built so far have a factory; the others show the
        // placeholder.
        EXPECT_EQ(static_cast<bool>(command.Create),
                  command.Name == "anHomeView" || command.Name == "anReportsView" ||
                          command.Name == "anAlarmStatusView" || command.Name == "anMeasurementViewNew" ||
                          command.Name == "anDailyDataView" || command.Name == "anSiteConfigView" ||
                          command.Name == "anLongTermMemoryView" || command.Name == "anCommStatsView" ||
                          command.Name == "anMemoryDownloadView" || command.Name == "anManualImport" ||
                          command.Name == "anManualExport" ||
                          command.Name == "anSecurityConfigView" || command.Name == "anUserConfigView" ||
                          command.Name == "anAlarmNotificationsView" || command.Name == "anBatteryConfig" ||
                          command.Name == "anStatusOverview" || command.Name == "anDetailedStatus");
        // Compares addresses: the lookup by name must return the table's own element, not a copy
        // or a different row with equal values.
        EXPECT_EQ(&ViewCommand(expected[row].Name), &command);
    }
    // An unknown name raises an exception instead of yielding an empty command, so a mistyped name
    // shows up at the call.
    EXPECT_THROW(ViewCommand("anNoSuchView"), EAssertionFailed);
}

// Actions and table rows correspond by index, which the size check secures before the loop. The
// object name is what the lookup with actions["..."] is checked against below, so it has to equal
// the command's name.
TEST(ViewCommands, ActionsAreGuardedCheckableAndRunningOneUnchecksTheOthers)
{
    QWidget owner;
    const TViewActions actions = CreateViewActions(owner);
    ASSERT_EQ(actions.Actions.size(), ViewCommands().size());
    EXPECT_TRUE(actions.Group->isExclusive());
    for (std::size_t row = 0; row < actions.Actions.size(); ++row) {
        const TSecureAction &action = *actions.Actions[row];
        SCOPED_TRACE(ViewCommands()[row].Name.toStdString());
        EXPECT_EQ(action.objectName(), ViewCommands()[row].Name);
        EXPECT_EQ(action.text(), ViewCommands()[row].Caption);
        EXPECT_EQ(action.ActionID(), ViewCommands()[row].ActionID);
        EXPECT_TRUE(action.isCheckable());
        EXPECT_EQ(action.actionGroup(), actions.Group);
        EXPECT_EQ(action.parent(), &owner);
    }
    // Triggering a checkable action checks it, and the exclusive group then unchecks the one
    // checked before. After both calls anDetailedStatus must be the single checked action,
    // although both commands lead to the same view slot.
    actions["anStatusOverview"].trigger();
    actions["anDetailedStatus"].trigger();
    for (const TSecureAction *action : actions.Actions)
        EXPECT_EQ(action->isChecked(), action->objectName() == "anDetailedStatus") << action->objectName().toStdString();
}

// Walks the filled menu in parallel with the expected lines. A line is told apart by the menu item
// itself: a separator, an item with a submenu, or else a plain command.
TEST(ViewCommands, TheViewMenuHoldsTheTopItemsASeparatorAndTheGroupsSubmenus)
{
    QWidget owner;
    const TViewActions actions = CreateViewActions(owner);
    QMenu menu("View");
    FillViewMenu(menu, actions);
    // Each line: a top item, "-" a separator, or a submenu with its items
    // ("*" marks an item without a command).
    const std::vector<std::pair<QString, std::vector<QString>>> expected = {
        {"anHomeView", {}},
        {"anAlarmStatusView", {}},
        {"anReportsView", {}},
        {"-", {}},
        {"Real-Time", {"anStatusOverview", "anDetailedStatus"}},
        {"Graph by", {"anMeasurementViewNew", "anLongTermMemoryView", "anDailyDataView"}},
        {"Data Transfer", {"anMemoryDownloadView", "anCommStatsView"}},
        {"Settings", {"anUserConfigView", "anSiteConfigView", "anBatteryConfig", "anSecurityConfigView",
                      "*Alarm Notification"}},
    };
    const QList<QAction *> items = menu.actions();
    // The counts must agree before the loop, since items are fetched by the index of the expected
    // line. The same holds for the submenus further down.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t line = 0; line < expected.size(); ++line) {
        const auto &[name, entries] = expected[line];
        SCOPED_TRACE(name.toStdString());
        QAction &item = *items[line];
        if (name == "-") {
            EXPECT_TRUE(item.isSeparator());
        } else if (QMenu *submenu = item.menu()) {
            EXPECT_EQ(submenu->title(), name);
            const QList<QAction *> subitems = submenu->actions();
            ASSERT_EQ(subitems.size(), static_cast<qsizetype>(entries.size()));
            for (std::size_t at = 0; at < entries.size(); ++at)
                if (entries[at].startsWith('*')) {
                    // Dropping the star leaves the visible text, so "*Alarm Notification" is
                    // compared as "Alarm Notification". The count of 0 then proves that this item
                    // is none of the command actions, although a command for that view exists in
                    // the table.
                    EXPECT_EQ(subitems[at]->text(), entries[at].mid(1));
                    EXPECT_EQ(std::count(actions.Actions.begin(), actions.Actions.end(), subitems[at]), 0);
                } else {
                    // The menu must hold the very action object the navigator uses, not a
                    // lookalike. That sharing is what keeps the check mark, visibility and enabled
                    // state the same in both places.
                    EXPECT_EQ(subitems[at], &actions[entries[at]]);
                    EXPECT_EQ(subitems[at]->text(), ViewCommand(entries[at]).MenuEntry);
                }
        } else {
            EXPECT_EQ(&item, &actions[name]);
            EXPECT_EQ(item.text(), ViewCommand(name).MenuEntry);
        }
    }
}

TEST(LoginForm, IsABaseViewWithOneEmptyClientPanel)
{
    TLoginForm form;
    // The cast through a pointer gives null when the form does not derive from TBaseVeltoForm, so
    // the failure is reported instead of thrown.
    EXPECT_NE(dynamic_cast<TBaseVeltoForm *>(&form), nullptr);
    EXPECT_TRUE(form.pnClient().children().isEmpty());
    // isAncestorOf accepts any depth, so the client panel may be nested in further widgets as long
    // as they are inside pnBaseBody.
    EXPECT_TRUE(form.findChild<QFrame *>("pnBaseBody")->isAncestorOf(&form.pnClient()));
}

TEST(MainNavigator, StacksSpacerEntriesGroupsFillerAndVersionPanelAt240Pixels)
{
    TNavigatorWindow window;
    TMainNavigator &navigator = *window.Navigator;
    EXPECT_EQ(navigator.objectName(), "pNavigator");
    EXPECT_EQ(navigator.width(), 240);

    // From the top: what each row of the column is and how high.
    struct TRow {
        QString Name;
        int Height;
    };
    const std::vector<TRow> column = {
        {"pNavSpacer", 8},      {"NavBtnHomeView", 32}, {"NavBtnAlarmStatus", 32}, {"NavBtnReports", 32},
        {"pNavRealTime", 96},   {"pNavGraphBy", 128},   {"pNavDataTransfer", 96},  {"pNavSettings", 192},
        {"pNavFiller", -1},     {"pNavBottom", 27},
    };
    QLayout &layout = *navigator.layout();
    ASSERT_EQ(layout.count(), static_cast<int>(column.size()));
    // Running sum of the heights so far. Comparing it with each row's y proves that the rows touch
    // without gaps or overlaps, and its final value that they fill the whole column.
    int top = 0;
    for (int row = 0; row < layout.count(); ++row) {
        QWidget &widget = *layout.itemAt(row)->widget();
        SCOPED_TRACE(column[row].Name.toStdString());
        EXPECT_EQ(widget.objectName(), column[row].Name);
        EXPECT_EQ(widget.y(), top);
        EXPECT_EQ(widget.width(), 240);
        if (column[row].Height >= 0)
            EXPECT_EQ(widget.height(), column[row].Height);
        top += widget.height();
        if (auto *panel = qobject_cast<TNavigationPanel *>(&widget)) {
            // A panel counts as a group panel when it contains a header. Those have the grey edge,
            // other panels the ordinary one, and both use a shadow of 1 instead of the panel's
            // default of 5.
            const bool group = panel->findChild<TNavigationGroup *>() != nullptr;
            EXPECT_EQ(panel->EdgeColor(), group ? QColor(199, 199, 202) : QColor(214, 224, 234));
            EXPECT_EQ(panel->DropShadowWidth(), 1);
        }
    }
    EXPECT_EQ(top, 900);
    EXPECT_EQ(navigator.lblVeltoVersion().objectName(), "lblVeltoVersion");
    EXPECT_EQ(navigator.lblVeltoVersion().parentWidget()->objectName(), "pNavBottom");

    // Each entry: its label, its command, its group, 32 pixels high, edge
    // and shadow as the rest.
    for (const TViewCommand &command : ViewCommands()) {
        SCOPED_TRACE(command.Name.toStdString());
        // Looks the entry up by command name, so a command in the table without a button on the
        // navigator cannot pass unnoticed.
        TNavigationButton &button = navigator.Button(command.Name);
        EXPECT_EQ(button.MyLabel().text(), command.NavEntry);
        EXPECT_EQ(button.Action()->objectName(), command.Name);
        EXPECT_EQ(button.height(), 32);
        EXPECT_EQ(button.EdgeColor(), QColor(214, 224, 234));
        EXPECT_EQ(button.DropShadowWidth(), 1);
        // The parent decides what folding affects: entries without a group are children of the
        // navigator itself and stay put, grouped ones are children of their group's panel and
        // disappear with it.
        if (command.NavGroup.isEmpty())
            EXPECT_EQ(button.parentWidget(), &navigator);
        else
            EXPECT_EQ(button.parentWidget(), &navigator.GroupPanel(command.NavGroup));
    }
    for (const char *title : {"Real-Time", "Graph By", "Data Transfer", "Settings"})
        EXPECT_EQ(navigator.Group(title).MyLabel().text(), title);

    // Ties the accessors to the object names of their buttons. Two accessors swapped by mistake
    // would return valid buttons and be caught only by the names.
    const std::vector<std::pair<TNavigationButton *, const char *>> named = {
        {&navigator.NavBtnAlarmStatus(), "NavBtnAlarmStatus"}, {&navigator.NavBtnReports(), "NavBtnReports"},
        {&navigator.NavBtnDownloads(), "NavBtnDownloads"},     {&navigator.NavBtnSites(), "NavBtnSites"},
        {&navigator.NavBtnImport(), "NavBtnImport"},           {&navigator.NavBtnExport(), "NavBtnExport"},
        {&navigator.NavBtnUsers(), "NavBtnUsers"},
    };
    for (const auto &[button, name] : named)
        EXPECT_EQ(button->objectName(), name);
}

// Import is shown and enabled when either flag is set, while Export depends on ExportEnabled
// alone. The laptop flag also sets the base height to 126 instead of 96, and ExportEnabled adds
// 128 to either, giving 96, 126, 224 and 254.
TEST(MainNavigator, ConfigureLaptopModeShowsTheDataTransferEntriesOfTheEditionAndInstallation)
{
    struct TCase {
        bool Laptop, ExportEnabled;
        std::vector<QString> Shown; // the Data Transfer entries, from the top
        bool ImportsEnabled;
        int Height;
    };
    const std::vector<TCase> cases = {
        {false, false, {"Downloads", "Communications"}, false, 96},
        {true, false, {"Import", "Downloads", "Communications"}, true, 126},
        {false, true, {"Import", "Downloads", "Communications", "Export"}, true, 96 + 128},
        {true, true, {"Import", "Downloads", "Communications", "Export"}, true, 126 + 128},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(testing::Message() << "laptop " << test.Laptop << ", ExportEnabled " << test.ExportEnabled);
        TNavigatorWindow window;
        TMainNavigator &navigator = *window.Navigator;
        TSecureAction &imports = window.Actions["anManualImport"];
        // A rights table that hid and showed the commands has shown their
        // entries too.
        for (const char *name : {"anManualImport", "anManualExport"}) {
            // Hiding comes first because an action reports a change only when its visibility
            // really changes. Setting a visible command to visible again would not reach the
            // entry.
            window.Actions[name].setVisible(false);
            window.Actions[name].setVisible(true);
        }
        // Confirms the starting point: the Export entry is shown, so its absence afterwards must
        // be the work of ConfigureLaptopMode. An ASSERT, since the remaining checks would prove
        // nothing otherwise.
        ASSERT_TRUE(navigator.NavBtnExport().isVisibleTo(&navigator));
        ConfigureLaptopMode(navigator, test.Laptop, test.ExportEnabled, imports);
        QCoreApplication::processEvents();

        TNavigationPanel &panel = navigator.GroupPanel("Data Transfer");
        std::vector<QString> shown;
        // The first shown entry must sit right below the header, and each following one right
        // below its predecessor, so hidden entries leave no gap. In the laptop case without export
        // the entries start at 32, 64 and 96.
        int top = navigator.Group("Data Transfer").height();
        // Children come back in their order in the parent, so comparing the collected captions
        // with the expected list checks the order from the top as well as the selection.
        for (TNavigationButton *button : panel.findChildren<TNavigationButton *>(Qt::FindDirectChildrenOnly))
            if (button->isVisibleTo(&panel)) {
                shown.push_back(button->MyLabel().text());
                EXPECT_EQ(button->y(), top) << button->MyLabel().text().toStdString();
                top += button->height();
            }
        EXPECT_EQ(shown, test.Shown);
        EXPECT_EQ(imports.isEnabled(), test.ImportsEnabled);
        EXPECT_EQ(panel.height(), test.Height);
    }
}

TEST(NavigationGroup, ClickingTheTitleFoldsThePanelToTheHeaderAndUnfoldsItOverEveryShownEntry)
{
    struct TCase {
        const char *Group;
        bool Laptop;
        int Unfolded;
    };
    // Unfolding covers what the panel shows: the laptop edition's Data
    // Transfer panel is set to 126 pixels but its entries reach 128.
    const std::vector<TCase> cases = {
        {"Settings", false, 192}, {"Real-Time", false, 96}, {"Data Transfer", false, 96}, {"Data Transfer", true, 128}};
    for (const TCase &test : cases) {
        SCOPED_TRACE(testing::Message() << test.Group << " laptop " << test.Laptop);
        TNavigatorWindow window;
        TMainNavigator &navigator = *window.Navigator;
        ConfigureLaptopMode(navigator, test.Laptop, false, window.Actions["anManualImport"]);
        QCoreApplication::processEvents();
        TNavigationGroup &group = navigator.Group(test.Group);
        TNavigationPanel &panel = navigator.GroupPanel(test.Group);
        // Distance from the bottom of this panel to the top of the Settings panel. For Data
        // Transfer it is 0, for Real-Time it is 128 + 96 = 224, the two panels between. It has to
        // stay the same after folding, which proves that the column closed up. For Settings itself
        // the value has no meaning and is not used.
        const int below = navigator.Group("Settings").parentWidget()->y() - panel.y() - panel.height();
        EXPECT_TRUE(group.Selected());

        ClickAt(group, group.MyLabel().geometry().center());
        QCoreApplication::processEvents();
        EXPECT_FALSE(group.Selected());
        EXPECT_EQ(panel.height(), 32);
        // Folding clips and does not hide: the entries keep their places below the 32 pixel header
        // and are cut off by the shorter panel. Hidden entries are included in this check too.
        for (TNavigationButton *button : panel.findChildren<TNavigationButton *>())
            EXPECT_GE(button->y(), panel.height()) << button->MyLabel().text().toStdString();
        // What follows in the column moves up.
        if (std::string(test.Group) != "Settings")
            EXPECT_EQ(navigator.Group("Settings").parentWidget()->y() - panel.y() - panel.height(), below);

        // The header has not moved within its panel, so the same point on the label unfolds it
        // again.
        ClickAt(group, group.MyLabel().geometry().center());
        QCoreApplication::processEvents();
        EXPECT_TRUE(group.Selected());
        EXPECT_EQ(panel.height(), test.Unfolded);
        // Only shown entries have to fit. QRect::bottom() is the last row inside the rectangle,
        // hence the + 1: an entry at y 96 with height 32 has bottom 127 and needs a panel of 128.
        for (TNavigationButton *button : panel.findChildren<TNavigationButton *>())
            if (button->isVisibleTo(&panel))
                EXPECT_LE(button->geometry().bottom() + 1, panel.height());
    }
}

TEST(NavigationButton, TheBadgeShowsExactlyWhenCountIsNotZeroNegativeIncluded)
{
    TNavigatorWindow window;
    TNavigationButton &button = window.Navigator->NavBtnAlarmStatus();
    // A point on the badge but well left of its centre, clear of the short centred number. With
    // the badge at x 178 and 48 wide it is (185, 15), so the colour there tells badge from bare
    // button.
    const QPoint inside = button.MyCounterImage().geometry().center() + QPoint(-16, 0);
    const QColor face = Pixel(Render(button), inside.x(), inside.y());
    EXPECT_EQ(face, NavigationColour());
    struct TCase {
        int Count;
        bool Shown;
        const char *Text;
    };
    // The cases run on one button in this order, so the zeros after 7 and after -3 prove that a
    // badge already shown goes away again. A null text means the label is not checked while the
    // badge is hidden.
    for (const TCase &test : std::vector<TCase>{{7, true, "7"}, {0, false, nullptr}, {-3, true, "-3"}, {0, false, nullptr}}) {
        SCOPED_TRACE(test.Count);
        button.SetCount(test.Count);
        EXPECT_EQ(button.Count(), test.Count);
        EXPECT_EQ(button.MyCounterImage().isVisibleTo(&button), test.Shown);
        if (test.Text)
            EXPECT_EQ(button.CounterLabel().text(), test.Text);
        EXPECT_EQ(button.MyCounterImage().geometry(), QRect(240 - 62, 5, 48, 22));
        // The badge's picture is there or the button's face is.
        EXPECT_EQ(Pixel(Render(button), inside.x(), inside.y()) != face, test.Shown);
    }
}

TEST(NavigationButton, AClickRunsTheCommandThroughItsGuardSoADisabledOneDoesNothingAndStillLooksEnabled)
{
    struct TCase {
        bool Enabled;
        bool Runs;
    };
    for (const TCase &test : std::vector<TCase>{{false, false}, {true, true}}) {
        SCOPED_TRACE(test.Enabled);
        // Declared before the window so that it is destroyed after it: the actions are gone by the
        // time the rights table is freed.
        TRightsTable rights;
        // Uses a command with a non-zero ActionID, here 10, so that the rights entry belongs to
        // this command; most commands in the table share the ID 0.
        rights.Set(ViewCommand("anAlarmStatusView").ActionID, true, test.Enabled);
        TNavigatorWindow window;
        TSecureAction &command = window.Actions["anAlarmStatusView"];
        TNavigationButton &button = window.Navigator->NavBtnAlarmStatus();
        // Taken before the rights are applied, as the reference for the later check that a
        // disabled command leaves the entry's look unchanged.
        const QImage before = Render(button);
        // Brings the rights table's settings to the action. The ASSERT after it makes sure the
        // command really has the state this case is about.
        command.DoUpdate();
        ASSERT_EQ(command.isEnabled(), test.Enabled);

        int ran = 0;
        int afterwards = 0;
        QObject::connect(&command, &QAction::triggered, [&] { ++ran; });
        // The handler must find the command already run, so the order is command first, handler
        // second. It is called once even when the disabled command did nothing, so a handler
        // cannot take its call as proof that the command ran.
        button.SetOnNavigationClick([&](TNavigationButton &sender) {
            EXPECT_EQ(&sender, &button);
            EXPECT_EQ(ran, test.Runs ? 1 : 0);
            ++afterwards;
        });
        // On the label, which hands the click on to the button.
        ClickAt(button, button.MyLabel().geometry().center());
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, test.Runs ? 1 : 0);
        EXPECT_EQ(afterwards, 1);
        EXPECT_EQ(command.isChecked(), test.Runs);
        EXPECT_EQ(button.Selected(), test.Runs);
        EXPECT_TRUE(button.isEnabled());
        EXPECT_TRUE(button.MyLabel().isEnabled());
        if (!test.Runs) {
            // The real click may have left the button in its hover look, which would differ from
            // the reference image, so the leave event is sent before comparing.
            Hover(button, false);
            EXPECT_EQ(Render(button), before);
        }
    }
}

TEST(NavigationActionLink, BindsCheckedToSelectedAndVisibleToVisibilityButNotCaptionOrEnabled)
{
    QWidget window;
    auto *panel = new TNavigationPanel(&window);
    auto *button = new TNavigationButton(panel);
    button->SetCaption("Entry");
    QAction action("Command");
    action.setCheckable(true);
    action.setChecked(true);
    // Linking takes over the checked state at once, so the button is selected before any signal
    // arrives. The caption "Entry" stays, although the action's text is "Command".
    button->SetAction(&action);
    EXPECT_EQ(button->Action(), &action);
    EXPECT_TRUE(button->Selected());

    // The steps build on each other: all act on the same button and action, and each expectation
    // depends on the state left by the steps before. They cannot be reordered or run alone.
    struct TStep {
        const char *What;
        std::function<void()> Act;
        bool Selected, Hidden;
    };
    const std::vector<TStep> steps = {
        {"unchecked", [&] { action.setChecked(false); }, false, false},
        {"checked", [&] { action.setChecked(true); }, true, false},
        {"caption changed: Selected cleared, label kept", [&] { action.setText("Other"); }, false, false},
        {"checked again", [&] {
             // The action is still checked here; only the button lost its selection with the
             // caption change. setChecked(true) alone would change nothing and send no signal, so
             // it is unchecked first.
             action.setChecked(false);
             action.setChecked(true);
         }, true, false},
        {"disabled: not linked, Selected cleared", [&] { action.setEnabled(false); }, false, false},
        {"hidden", [&] { action.setVisible(false); }, false, true},
        {"shown", [&] { action.setVisible(true); }, false, false},
        {"entry hidden by hand while the command is visible", [&] { button->hide(); }, false, true},
        {"other changes leave it hidden", [&] {
             // Three changes that concern other properties. The entry was hidden by hand, and it
             // must not come back just because the command, visible all along, reports some
             // change.
             action.setEnabled(true);
             action.setText("Third");
             action.setChecked(false);
         }, false, true},
        {"hiding the command", [&] { action.setVisible(false); }, false, true},
        {"showing it again shows the entry", [&] { action.setVisible(true); }, false, false},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.What);
        step.Act();
        EXPECT_EQ(button->Selected(), step.Selected);
        // isHidden() rather than isVisible(), because the window is not shown in this test and
        // isVisible() would be false for the button in any case.
        EXPECT_EQ(button->isHidden(), step.Hidden);
        EXPECT_EQ(button->MyLabel().text(), "Entry");
        EXPECT_TRUE(button->isEnabled());
    }

    // A command that goes leaves the entry unlinked, and its clicks harmless.
    {
        QAction passing("Passing");
        button->SetAction(&passing);
    }
    EXPECT_EQ(button->Action(), nullptr);
    int clicked = 0;
    button->SetOnNavigationClick([&](TNavigationButton &) { ++clicked; });
    // With no command linked, the click still reaches the handler.
    button->Click();
    EXPECT_EQ(clicked, 1);
}

// A shadow of width w covers the last w columns: w - 1 darkened ones and then the edge. For the
// panel's default of 5 on 200 pixels, x 194 is still face, 195 to 198 are darker by 3, 6, 9 and
// 12, and 199 is the edge colour. Width 1 leaves just the edge.
TEST(NavigationPainting, TheRightEdgeShadowDarkensBy3PerColumnThenTheEdgeColumn)
{
    const QColor edge(10, 20, 30);
    const QColor face = NavigationColour();
    EXPECT_EQ(face, QColor(238, 244, 249));
    struct TCase {
        const char *Control;
        std::function<QWidget *()> Make;
        int Width; // the control's default or the one set
    };
    const std::vector<TCase> cases = {
        {"panel by default", [&] { auto *c = new TNavigationPanel; c->SetEdgeColor(edge); return c; }, 5},
        {"panel of 2", [&] { auto *c = new TNavigationPanel; c->SetEdgeColor(edge); c->SetDropShadowWidth(2); return c; }, 2},
        {"group by default", [&] { auto *c = new TNavigationGroup; c->SetEdgeColor(edge); return c; }, 1},
        {"group of 4", [&] { auto *c = new TNavigationGroup; c->SetEdgeColor(edge); c->SetDropShadowWidth(4); return c; }, 4},
        {"button by default", [&] { auto *c = new TNavigationButton; c->SetEdgeColor(edge); return c; }, 1},
        {"button of 3", [&] { auto *c = new TNavigationButton; c->SetEdgeColor(edge); c->SetDropShadowWidth(3); return c; }, 3},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Control);
        // Make returns a new widget without a parent, so the unique_ptr has to own it.
        const std::unique_ptr<QWidget> control(test.Make());
        control->resize(200, 32);
        const QImage image = Render(*control);
        const int y = 2; // above every label
        EXPECT_EQ(Pixel(image, 200 - test.Width - 1, y), face);
        for (int column = 1; column < test.Width; ++column)
            EXPECT_EQ(Pixel(image, 200 - test.Width + column - 1, y), Darker(face, 3 * column)) << "column " << column;
        // The first and last of the 32 rows stand for the full height of the edge line.
        for (int row : {0, 31})
            EXPECT_EQ(Pixel(image, 199, row), edge);
    }
}

TEST(NavigationPainting, TheGroupsCaretPointsDownWhenUnfoldedAndRightWhenFolded)
{
    const QColor caret(200, 0, 0);
    struct TCase {
        int Indent, CarrotWidth;
    };
    for (const TCase &test : std::vector<TCase>{{0, 6}, {4, 5}, {10, 8}}) {
        SCOPED_TRACE(testing::Message() << "indent " << test.Indent << ", width " << test.CarrotWidth);
        QWidget panel;
        panel.resize(240, 300);
        auto *group = new TNavigationGroup(&panel);
        group->SetCaption("Data Transfer");
        group->SetCarrotColor(caret);
        group->SetIndent(test.Indent);
        group->SetCarrotWidth(test.CarrotWidth);
        group->resize(240, 32);
        EXPECT_EQ(group->MyLabel().pos(), QPoint(20 + test.Indent, 8));
        // The caret follows the label: the label starts at 20 + indent, so this is 7 pixels plus
        // the caret's own width past the label's right end. A longer caption or a larger indent
        // moves it along.
        const int left = group->MyLabel().width() + test.Indent + 27 + test.CarrotWidth;
        const int top = group->MyLabel().y();
        // Number of lines in the triangle, rounded up so that odd widths end in a single pixel:
        // width 6 gives lines of 6, 4 and 2, width 5 gives 5, 3 and 1, width 8 gives 8, 6, 4 and
        // 2.
        const int steps = (test.CarrotWidth + 1) / 2;

        // Unfolded has to come first, since a group starts that way and a single Toggle() then
        // folds it.
        for (bool folded : {false, true}) {
            SCOPED_TRACE(folded ? "folded" : "unfolded");
            if (folded)
                group->Toggle();
            const QImage image = Render(*group);
            // Lines of the triangle, each one pixel shorter at both ends.
            for (int step = 0; step < steps; ++step) {
                const int length = test.CarrotWidth - 2 * step;
                // Runs one pixel past both ends of the line, where the caret colour must be
                // absent, so a triangle drawn too wide fails as well as one too narrow.
                for (int along = -1; along <= length; ++along) {
                    const bool on = along >= 0 && along < length;
                    // Unfolded, a line is a row: it shifts down and starts one pixel further right
                    // per step. Folded, it is a column: it shifts right and starts one pixel lower
                    // per step, with its origin at top + 5 instead of top + 7.
                    const int x = folded ? left + step : left + step + along;
                    const int y = folded ? top + 5 + step + along : top + 7 + step;
                    EXPECT_EQ(Pixel(image, x, y) == caret, on) << "step " << step << " at " << x << "," << y;
                }
            }
            // Nothing of the caret past its tip.
            const QPoint tip = folded ? QPoint(left + steps, top + 5 + steps) : QPoint(left + steps, top + 7 + steps);
            EXPECT_NE(Pixel(image, tip.x(), tip.y()), caret);
        }
    }
}

TEST(NavigationPainting, SelectedAndHoverDrawTheirPictureAtTheTopLeftAndNormalTheFace)
{
    TNavigationButton button;
    button.resize(200, 32);
    const QColor selected(0, 90, 160);
    const QColor hover(150, 200, 250);
    // The order of the list carries the meaning: the first picture is for selected, the second for
    // hover. At 60 by 20 they are smaller than the button, so that picture and face can both be
    // sampled.
    button.SetImages({Solid(QSize(60, 20), selected), Solid(QSize(60, 20), hover)});
    struct TCase {
        const char *State;
        bool Selected, Hover;
        QColor TopLeft;
    };
    const std::vector<TCase> cases = {
        {"normal", false, false, NavigationColour()},
        {"hover", false, true, hover},
        {"selected", true, false, selected},
        {"selected under the mouse", true, true, selected},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.State);
        // One button serves all cases, so both states are set in each round instead of relying on
        // what the previous one left. When both are on, the selected picture wins.
        button.SetSelected(test.Selected);
        Hover(button, test.Hover);
        EXPECT_EQ(button.Hover(), test.Hover);
        const QImage image = Render(button);
        EXPECT_EQ(Pixel(image, 0, 0), test.TopLeft);
        // Column 59 and row 19 are the last ones of the picture; 60 and 20 below are the first
        // ones past it. Together they show that it is drawn at its own size, not stretched.
        EXPECT_EQ(Pixel(image, 59, 2), test.TopLeft);
        EXPECT_EQ(Pixel(image, 0, 19), test.TopLeft);
        // Past the picture the button's own colour.
        EXPECT_EQ(Pixel(image, 60, 2), NavigationColour());
        EXPECT_EQ(Pixel(image, 2, 20), NavigationColour());
        // Only the normal look draws the edge line.
        EXPECT_EQ(Pixel(image, 199, 2) == NavigationEdgeColour(), !test.Selected && !test.Hover);
    }
}

TEST(NavigationButton, IconAndIndentPlaceTheIconAndTheLabel)
{
    struct TCase {
        bool ShowIcon;
        int Indent;
        QPoint Label;
    };
    // Without an icon the label stays at x 20 and the indent has no effect on it. With one it
    // moves to 20 + indent + 22, the 16 pixel icon plus a gap of 6, so an indent of 7 gives 49.
    for (const TCase &test : std::vector<TCase>{{false, 0, {20, 8}}, {false, 7, {20, 8}}, {true, 0, {42, 8}}, {true, 7, {49, 8}}}) {
        SCOPED_TRACE(testing::Message() << "icon " << test.ShowIcon << ", indent " << test.Indent);
        TNavigationButton button;
        button.resize(240, 25);
        EXPECT_EQ(button.height(), 25);
        button.SetIndent(test.Indent);
        button.SetShowIcon(test.ShowIcon);
        EXPECT_EQ(button.MyLabel().pos(), test.Label);
        EXPECT_EQ(button.MyImage().isVisibleTo(&button), test.ShowIcon);
        if (test.ShowIcon)
            EXPECT_EQ(button.MyImage().geometry(), QRect(20 + test.Indent, 10, 16, 16));
    }
}

// Mainly produces a picture for viewing, with a selected entry, a hovered one, a version text and
// badges with one digit, two digits and a minus sign. The one expectation checks that the
// selection arrived.
TEST(MainNavigator, Screenshot)
{
    TNavigatorWindow window;
    TMainNavigator &navigator = *window.Navigator;
    ConfigureLaptopMode(navigator, false, false, window.Actions["anManualImport"]);
    // Triggers the action directly instead of clicking the entry, so the selection in the picture
    // comes through the link between action and button.
    window.Actions["anAlarmStatusView"].trigger();
    navigator.NavBtnAlarmStatus().SetCount(7);
    navigator.NavBtnReports().SetCount(3);
    navigator.NavBtnDownloads().SetCount(-2);
    navigator.NavBtnSites().SetCount(12);
    navigator.lblVeltoVersion().setText("5.0.1.0");
    Hover(navigator.Button("anDailyDataView"), true);
    window.Owner.resize(240, 860);
    QCoreApplication::processEvents();
    EXPECT_TRUE(navigator.NavBtnAlarmStatus().Selected());
    SaveWindowShot(window.Owner, "Navigator");
}

TEST(NavigationControls, StartWithTheirDefaults)
{
    // Written out as numbers instead of calling NavigationColour(), so a change to the shared
    // colours is noticed here.
    const QColor face(238, 244, 249);
    const QColor edge(214, 224, 234);
    const auto expectArial = [](const QLabel &label, int points, bool bold) {
        EXPECT_EQ(label.font().family(), "Arial");
        EXPECT_EQ(label.font().pointSize(), points);
        EXPECT_EQ(label.font().bold(), bold);
    };

    TNavigationPanel panel;
    EXPECT_EQ(panel.EdgeColor(), edge);
    EXPECT_EQ(panel.DropShadowWidth(), 5);
    EXPECT_EQ(Pixel(Render(panel), 0, 0), face);

    TNavigationGroup group;
    // A bare group is 220 high and a bare button 25; the 32 pixels seen in the navigator are
    // therefore set there and are not defaults of the controls.
    EXPECT_EQ(group.height(), 220);
    EXPECT_EQ(group.MyLabel().text(), "New Navigation Group");
    expectArial(group.MyLabel(), 10, true);
    EXPECT_EQ(group.MyLabel().pos(), QPoint(20, 8));
    EXPECT_TRUE(group.Selected());
    EXPECT_EQ(group.Indent(), 0);
    EXPECT_EQ(group.CarrotWidth(), 6);
    EXPECT_EQ(group.EdgeColor(), edge);
    EXPECT_EQ(group.DropShadowWidth(), 1);
    EXPECT_EQ(Pixel(Render(group), 0, 0), face);

    TNavigationButton button;
    EXPECT_EQ(button.height(), 25);
    EXPECT_EQ(button.MyLabel().text(), "New Navigation Button");
    expectArial(button.MyLabel(), 10, false);
    expectArial(button.CounterLabel(), 8, false);
    EXPECT_EQ(button.MyLabel().pos(), QPoint(20, 8));
    EXPECT_EQ(button.Action(), nullptr);
    EXPECT_FALSE(button.Selected());
    EXPECT_FALSE(button.Hover());
    EXPECT_FALSE(button.ShowIcon());
    // isVisibleTo() asks whether the child would appear if the button were shown. The button is
    // not shown here, so isVisible() would be false even for a child that is switched on.
    EXPECT_FALSE(button.MyImage().isVisibleTo(&button));
    EXPECT_EQ(button.Count(), 0);
    EXPECT_FALSE(button.MyCounterImage().isVisibleTo(&button));
    EXPECT_EQ(button.MyCounterImage().size(), QSize(48, 22));
    EXPECT_EQ(button.CounterLabel().pos(), QPoint(2, 3));
    // Tests the one flag, so a vertical alignment set along with it does not matter.
    EXPECT_TRUE(button.CounterLabel().alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(button.Images().isEmpty());
    EXPECT_EQ(button.Indent(), 0);
    EXPECT_EQ(button.EdgeColor(), edge);
    EXPECT_EQ(button.DropShadowWidth(), 1);
    EXPECT_EQ(Pixel(Render(button), 0, 0), face);
}
