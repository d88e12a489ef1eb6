#pragma once

#include "KroShare/uKroDateTime.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace kroshare {
class TIniFile;
} // namespace kroshare

using namespace kroshare;

namespace platform {
class TDialogs;
class TServiceControl;
} // namespace platform

namespace adminutility {

class TIniFileCvEmailDispatcher;
class TIniFileCvExporter;
class TIniFileCvMonitorServer;
class TIniFileCvTobrelle;

// What the pages need of their surroundings besides the settings models:
// the dialogs they show, the service manager and where unit files go.
// Tests pass a scripted dialog object, a fake service manager and a
// temporary unit folder.
struct TAdminEnvironment {
    platform::TDialogs *Dialogs = nullptr;  // must outlive every page
    std::shared_ptr<platform::TServiceControl> ServiceControl;
    std::string UnitFolder = "/etc/systemd/system";
    // False leaves the pages' timers stopped, so a test steps them by hand.
    bool RunTimers = true;
};

// The base of every page of the administration utility. The main window
// hands each page the utility's own settings file and the four settings
// models, then drives it with the text commands "INITIALIZE", "SAVE",
// "PRE_SAVE" and "RESTART"; a page ignores the commands it does not handle.
// Window thread only.
class TBaseConfigurationForm : public QWidget {
public:
    explicit TBaseConfigurationForm(TAdminEnvironment environment, QWidget *parent = nullptr);
    ~TBaseConfigurationForm() override;

    // Shows or hides the page's administrator controls.
    virtual void SetAdmin(bool admin);
    // Carries out a page command; errors surface as exceptions.
    virtual void Execute(const std::string &command);

    // The objects are owned by the main window and must outlive the page.
    void SetLocalIniFile(TIniFile *iniFile, const std::string &fileName);
    void SetIniFileCvMonitorServer(TIniFileCvMonitorServer *settings) { FMonitorSettings = settings; }
    void SetIniFileCvEmailDispatcher(TIniFileCvEmailDispatcher *settings) { FEmailSettings = settings; }
    void SetIniFileCvExporter(TIniFileCvExporter *settings) { FExporterSettings = settings; }
    void SetIniFileCvTobrelle(TIniFileCvTobrelle *settings) { FReportBuilderSettings = settings; }

    // Whether no service of the utility's own settings ([Services]
    // "Service<n>.Process", n = 0 to 1024) is installed and other than
    // stopped; false when the services cannot be listed, since they may run,
    // and then `unknownWhy` (if given) receives the manager's refusal.
    bool ServicesStopped(std::string *unknownWhy = nullptr);

    // The page's progress, which the main window's status panel shows; only
    // the services page fills it.
    std::int32_t Status() const { return FStatus; }
    TDateTime LastStatusChange() const { return FLastStatusChange; }

protected:
    const TAdminEnvironment FEnvironment;

    TIniFile *FLocalIniFile = nullptr;
    std::string FLocalIniFilename;
    TIniFileCvMonitorServer *FMonitorSettings = nullptr;
    TIniFileCvEmailDispatcher *FEmailSettings = nullptr;
    TIniFileCvExporter *FExporterSettings = nullptr;
    TIniFileCvTobrelle *FReportBuilderSettings = nullptr;

    std::int32_t FStatus = 0;
    std::int32_t FLastStatus = 0;
    TDateTime FLastStatusChange{};
};

} // namespace adminutility
