/*
 * Wraps Qt's event delivery so that a standard exception leaving an event handler goes to
 * HandleException and the event is reported as not handled. One installed handler serves the whole
 * program.
 */
#include "client/shell/uVeltoClientApplication.h"

#include "client/foundation/uClientExceptionReport.h"

namespace {

TVeltoClientApplication::TExceptionHandler &InstalledHandler()
{
    // Created on first use, so it exists whichever static initialiser asks for it first.
    static TVeltoClientApplication::TExceptionHandler handler;
    return handler;
}

} // namespace

TVeltoClientApplication::TVeltoClientApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TVeltoClientApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleException(e);
    }
    return false;
}

void TVeltoClientApplication::SetExceptionHandler(TExceptionHandler handler)
{
    InstalledHandler() = std::move(handler);
}

void TVeltoClientApplication::HandleException(const std::exception &e)
{
    // A copy: the handler may replace itself (a log-out clears it).
    if (const TExceptionHandler handler = InstalledHandler())
        handler(e);
    else
        ReportClientException(e);
}
