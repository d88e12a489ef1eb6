// The administration utility: edits the other programs' settings files and
// restarts their services. Its own settings file VeltoAdminUtility.ini lies
// in the program folder (VELTO_HOME when set); "-admin" in any letter case
// starts it in administrator mode. Service control needs root; run as the
// daemons' user the rest works and service actions show the refusal.

#include "KroShare/uPublishedSecrets.h"
#include "KroShare/uVeltoSecurity.h"
#include "adminutility/ui/uMainForm.h"
#include "services/uEmailConfiguration.h"
#include "platform/uCvServiceStatus.h"
#include "platform/uDialogs.h"
#include "platform/uOSLog.h"
#include "platform/uProgramFolder.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uWindowProgram.h"

#include <QApplication>

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

int main(int argc, char **argv)
{
    if (!WindowDisplayAvailable()) {
        std::cerr << "VeltoAdminUtility needs a display (DISPLAY or WAYLAND_DISPLAY), or QT_QPA_PLATFORM=offscreen.\n";
        return 1;
    }
    // Every argument counts, the program path included; Qt takes its own
    // options out of argv.
    const std::vector<std::string> arguments(argv, argv + argc);
    QApplication application(argc, argv);
    QApplication::setApplicationName("VeltoAdminUtility");
    TQtDialogs dialogs;

    // The keys of the dispatcher's files that the utility writes and reads.
    for (const std::string &warning :
         PublishedSecretWarnings(platform::ProgramFolder() + "/security.dat",
                                 {{VeltoSecuritySlot::TestRequestKey, DefaultTestRequestKey},
                                  {VeltoSecuritySlot::DispatcherPasswordKey, DefaultDispatcherPasswordKey}}))
        platform::WriteOSLog("VeltoAdminUtility", warning, true);

    adminutility::TMainFormOptions options;
    options.IniFileName = platform::ProgramFolder() + "/VeltoAdminUtility.ini";
    options.Admin = adminutility::AdminSwitchGiven(arguments);
    options.Environment.Dialogs = &dialogs;
    options.Environment.ServiceControl = std::make_shared<platform::TSystemctlServiceControl>();
    try {
        adminutility::TMainForm window(std::move(options));
        window.show();
        return application.exec();
    } catch (const std::exception &error) {
        dialogs.MessageDlg(error.what(), platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        return 1;
    }
}
