// The operator's client. "-ini <profile>" names the connection profile
// (VeltoClient.ini by default) in ~/.config/Corvane/Velto/Profiles;
// "-debug" turns on debug mode, stored in the profile; "-admin" is
// accepted without effect. Default.ini and ErrorCodes.ini lie in the program
// folder (VELTO_HOME when set).

#include "KroShare/uKroFrameworkClasses.h"
#include "client/foundation/uClientClasses.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoSecureActionMgr.h"
#include "client/reporting/uReportViewRegistry.h"
#include "client/shell/uMain.h"
#include "client/shell/uVeltoClientApplication.h"
#include "qtplatform/uQtDialogs.h"
#include "model/uModelClasses.h"
#include "qtplatform/uWindowProgram.h"

#include <clocale>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

int main(int argc, char **argv)
{
    if (!WindowDisplayAvailable()) {
        std::cerr << "VeltoClient needs a display (DISPLAY or WAYLAND_DISPLAY), or QT_QPA_PLATFORM=offscreen.\n";
        return 1;
    }
    const std::vector<std::string> arguments(argv, argv + argc);
    TVeltoClientApplication application(argc, argv);
    QApplication::setApplicationName("Velto");
    // Qt takes the locale's forms; numbers in files and on the wire stay "C".
    std::setlocale(LC_NUMERIC, "C");
    SetClientDialogs(std::make_shared<TQtDialogs>());
    // The records the server's replies carry, and the client's rights table.
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterClientClasses();
    // The new-report wizard's request views.
    registerReportViewClasses();
    const TSecureActionMgrRegistration rights(&CreateSecureActionMgr<TVeltoSecureActionMgr>);

    TMainFormOptions options;
    options.Arguments = arguments;
    int result = 0;
    try {
        TMainForm window(std::move(options));
        window.show();
        result = application.exec();
    } catch (const EMainFormStart &) {
        // The reason has been shown.
        result = 1;
    } catch (const std::exception &error) {
        std::cerr << "VeltoClient: " << error.what() << "\n";
        result = 1;
    }
    ClearClientDialogs();
    return result;
}
