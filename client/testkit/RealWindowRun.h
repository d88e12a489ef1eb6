#pragma once

#include "client/testkit/RecordingXdgOpen.h"
#include "client/testkit/XdoTool.h"
#include "client/testkit/XvfbDisplay.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// The environment entries of a program shown in a real window: Qt's X
// platform, the display, the test's pinned locale and the recording
// xdg-open first on the PATH, for TDaemonProcess::Spawn (which puts them in
// place of the test's own) or a daemon fixture's Environment. Without a
// display (nullptr) the entries name none, so the program is told to use X
// and finds no display.
inline std::vector<std::string> RealWindowEnvironment(const TXvfbDisplay *display, const TRecordingXdgOpen &xdgOpen)
{
    std::vector<std::string> environment{"QT_QPA_PLATFORM=xcb", "LC_ALL=en_GB.UTF-8", "PATH=" + xdgOpen.PathValue()};
    if (display)
        environment.push_back("DISPLAY=" + display->Name());
    return environment;
}

// One real-window run of a program: a private display, xdotool on it and a
// recording xdg-open. Spawn the program (a TDaemonProcess) with
// Environment(), find its window with XdoTool.SearchWindow, drive it with
// keys and clicks, and check the effects on the server, in files and in
// XdgOpen.Lines(). Declare the program after this object, so it ends before
// its display does.
//
// The test's thread only, as TXvfbDisplay.
class TRealWindowRun {
public:
    TXvfbDisplay Display;
    TXdoTool XdoTool{Display};
    TRecordingXdgOpen XdgOpen;

    std::vector<std::string> Environment() const { return RealWindowEnvironment(&Display, XdgOpen); }

    // The screen now; also saved as <name>.png in the folder
    // VELTO_SCREENSHOT_DIR names, when it names one, for a person to look at.
    QImage Screenshot(const std::string &name) const
    {
        QImage screen = Display.Screenshot();
        const QString folder = qEnvironmentVariable("VELTO_SCREENSHOT_DIR");
        if (!folder.isEmpty() && !screen.save(folder + "/" + QString::fromStdString(name) + ".png", "PNG"))
            throw std::runtime_error("Cannot save the screenshot " + name + " in " + folder.toStdString());
        return screen;
    }
};
