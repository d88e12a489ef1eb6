#pragma once

#include <exception>
#include <functional>
#include <memory>

// The application's exception report: where the client's background work
// (job queues, the item collector, soft timers, private messages) sends an
// exception that no caller is left to catch. The default writes an
// error-level log line with the class name and message and shows the message
// through the dialog slot; the shell installs its own. Call it on the window
// thread.
using TClientExceptionReport = std::function<void(const std::exception &)>;

// Any thread; an empty report restores the default.
void SetClientExceptionReport(TClientExceptionReport report);
void ReportClientException(const std::exception &e);
// The default report, for an installed one that adds to it.
void DefaultClientExceptionReport(const std::exception &e);

// The one slot for a handler of server error replies: a view that knows what
// a server refusal means to its operator installs itself with its handler;
// the exception report then hands every ERPCServerException to it instead
// of the default. The owner keeps the handler alive while it is installed
// (the slot holds only a weak reference to the owner). Empty by default.
using TServerErrorHandler = std::function<void(const std::exception &)>;
void SetServerErrorHandler(std::weak_ptr<void> owner, TServerErrorHandler handler);
// Hands a server error reply to the installed handler; false when the
// exception is no such reply or no handler is installed.
bool PassToServerErrorHandler(const std::exception &e);
void ClearServerErrorHandler();
