#pragma once

#include "client/shell/uViewCommands.h"

#include <QWidget>

#include <map>

class QAction;
class QLabel;
class TNavigationButton;
class TNavigationGroup;
class TNavigationPanel;

// The main window's navigator (pNavigator, 240 pixels wide): from the top
// an 8-pixel spacer, the entries Dashboard, Alarm Status and Reports, the
// groups "Real-Time", "Graph By", "Data Transfer" and "Settings" each in a
// panel of its own, a filler, and a 27-pixel panel with the version label.
// Every entry is bound to its command's action; the actions belong to the
// main window and must outlive the navigator.
//
// Window thread only.
class TMainNavigator : public QWidget {
    Q_OBJECT

public:
    TMainNavigator(const TViewActions &actions, QWidget *parent = nullptr);

    // The entry of the command so named ("anHomeView", ...).
    TNavigationButton &Button(const QString &commandName) const;
    TNavigationButton &NavBtnAlarmStatus() const { return Button("anAlarmStatusView"); }
    TNavigationButton &NavBtnReports() const { return Button("anReportsView"); }
    TNavigationButton &NavBtnDownloads() const { return Button("anMemoryDownloadView"); }
    TNavigationButton &NavBtnSites() const { return Button("anSiteConfigView"); }
    TNavigationButton &NavBtnImport() const { return Button("anManualImport"); }
    TNavigationButton &NavBtnExport() const { return Button("anManualExport"); }
    TNavigationButton &NavBtnUsers() const { return Button("anUserConfigView"); }

    // A group's header and its panel, by the group's title ("Real-Time", ...).
    TNavigationGroup &Group(const QString &title) const;
    TNavigationPanel &GroupPanel(const QString &title) const;

    void SetDataTransferHeight(int height);
    QLabel &lblVeltoVersion() const { return *FVersionLabel; }

private:
    std::map<QString, TNavigationButton *> FButtons;
    std::map<QString, TNavigationGroup *> FGroups;
    QLabel *FVersionLabel;
};

// Shows the entries of the Data Transfer group that this edition and this
// installation offer, after each login: the laptop edition imports; a file
// "ExportEnabled" beside the program (exportEnabled) also offers imports
// and exports. imports is the Imports command.
void ConfigureLaptopMode(TMainNavigator &navigator, bool laptopEdition, bool exportEnabled, QAction &imports);
