#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <string>

// Pictures for a person to look at, saved as <name>.png in the folder
// VELTO_SCREENSHOT_DIR names; without the variable nothing is saved, so runs
// side by side never write over each other's files. Main thread only (Qt's
// widgets and the images they grab).

inline void SaveShot(const QImage &picture, const std::string &name)
{
    const QString folder = qEnvironmentVariable("VELTO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    picture.save(folder + "/" + QString::fromStdString(name) + ".png");
}

inline void SaveShot(const QPixmap &picture, const std::string &name)
{
    SaveShot(picture.toImage(), name);
}

// A shown window, once its pending events (layouts, repaints) are handled.
inline void SaveWindowShot(QWidget &window, const std::string &name)
{
    if (qEnvironmentVariable("VELTO_SCREENSHOT_DIR").isEmpty())
        return;
    QCoreApplication::processEvents();
    SaveShot(window.grab(), name);
}
