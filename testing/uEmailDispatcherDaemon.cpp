/*
 * Describes the e-mail dispatcher to the TServiceDaemon base: its program, files, time limits,
 * credentials and exception type; the start and stop work is left to that base.
 */
#include "testing/uEmailDispatcherDaemon.h"

#include "KroShare/uVeltoSecurity.h"

using namespace kroshare;

namespace {

void Raise(const std::string &message)
{
    throw EEmailDispatcherDaemonError(message);
}

// The SMTP account of the options, none without a user.
std::vector<TEmailDispatcherDaemon::TCredential> MailCredentials(const TEmailDispatcherDaemon::TOptions &options)
{
    if (options.SmtpUser.empty())
        return {};
    // Only the user decides whether an account is stored; an empty password is still passed along
    // with it.
    return {{VeltoSecuritySlot::MailUser, options.SmtpUser}, {VeltoSecuritySlot::MailPassword, options.SmtpPassword}};
}

} // namespace

// The options are not moved on, because the credentials are read from them in the same call and
// the evaluation order of arguments is not fixed.
TEmailDispatcherDaemon::TEmailDispatcherDaemon(TOptions options)
    : TServiceDaemon(OptionsFor({.Name = "e-mail dispatcher",
                                 .Path = VELTO_EMAIL_DISPATCHER_PROGRAM,
                                 .SettingsFile = "CvEmailDispatcher.ini",
                                 .StartedLine = ": Service started.\n",
                                 .StartTime = std::chrono::seconds(60),
                                 .StopTime = std::chrono::seconds(60),
                                 .LogFile = "CvEmailDispatcher.log"},
                                options, options.ShippedSettings),
                     {.Credentials = MailCredentials(options), .Throw = Raise})
{
}

TEmailDispatcherDaemon::TEmailDispatcherDaemon() : TEmailDispatcherDaemon(TOptions()) {}
