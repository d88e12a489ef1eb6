#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The client's application. Every exception that an event handler lets
// reach the event loop goes to the handler the main window installs (none:
// the default client exception report), instead of ending the program.
//
// Window thread only.
class TVeltoClientApplication : public QApplication {
public:
    using TExceptionHandler = std::function<void(const std::exception &)>;

    TVeltoClientApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The handler lives as long as what it captures; clear it before that goes.
    static void SetExceptionHandler(TExceptionHandler handler);
    static void HandleException(const std::exception &e);
};
