#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Makes the test program's application when a program's own class is to
// be tested (set before main, by a header of that program's test kit).
using TQtTestApplicationFactory = std::unique_ptr<QApplication> (*)(int &argc, char **argv);
inline TQtTestApplicationFactory QtTestApplicationFactory = nullptr;

// The process's one Qt application for window tests, headless unless the
// environment names another platform. It is made before the first test and
// freed after the last, while Qt's own globals still exist.
class TQtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        FApplication = QtTestApplicationFactory ? QtTestApplicationFactory(FArgc, FArgv)
                                                : std::make_unique<QApplication>(FArgc, FArgv);
    }
    void TearDown() override { FApplication.reset(); }

private:
    int FArgc = 1;
    char FName[11] = "VeltoTests";
    char *FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApplication;
};

// Registered before main by every test program that includes this header;
// gtest owns the environment.
inline ::testing::Environment *const QtTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtTestEnvironment);

// Runs act on the modal window that the next call opens, once it is shown
// (a modal box blocks the call until act closes it).
inline void OnNextModal(std::function<void(QWidget &)> act)
{
    const auto shared = std::make_shared<std::function<void(QWidget &)>>(std::move(act));
    struct TPoll {
        static void Next(std::shared_ptr<std::function<void(QWidget &)>> act)
        {
            QTimer::singleShot(5, [act] {
                if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
                    (*act)(*modal);
                else
                    Next(act);
            });
        }
    };
    TPoll::Next(shared);
}
