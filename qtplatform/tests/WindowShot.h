#pragma once

#include <QCoreApplication>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <string>

// Saves a shown window as <name>.png in the folder VELTO_SCREENSHOT_DIR names,
// so a run on a real display leaves pictures to look at; without the
// variable nothing is saved.
inline void SaveWindowShot(QWidget &window, const std::string &name)
{
    const QString folder = qEnvironmentVariable("VELTO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    window.grab().save(folder + "/" + QString::fromStdString(name) + ".png");
}
