/*
 * Gathers the server's parameters into the settings for Modbus links, with the socket logging
 * switch passed by address, and keeps a process-wide flag for the one-time warning about unchecked
 * certificates.
 */
#include "server/settings/uModBLinkParameters.h"

#include "KroShare/uKroLog.h"

#include <atomic>

namespace server {

namespace {

std::atomic<bool> CertificateWarningGiven{false};

} // namespace

TModBLinkSettings ModBLinkSettingsFromServerParameters(const TServerParameters &parameters)
{
    const TServerParameters::TServer &server = parameters.Server;
    return {
        .Retries = server.ModbusRetries,
        .Nagle = server.ModbusNagle,
        .EncryptionEnabled = server.R3300EncryptionEnabled,
        .EncryptionStartPort = server.R3300EncryptionStartPort,
        .ValidateCertificates = server.TLSValidateControllerCertificate,
        .CAFile = server.TLSControllerCAFile,
        .ModbusLogging = parameters.Debugging.ModbusLogging,
        .LogSocket = &parameters.Log.LogSocket,
    };
}

void WarnOfUncheckedControllerCertificates()
{
    // exchange sets the flag and returns its old value in one step, so when threads call together
    // just one logs the line.
    if (!CertificateWarningGiven.exchange(true))
        KroLog("TLS certificates of R3300 and R3302 controllers are not checked "
               "(TLS_VALIDATE_CONTROLLER_CERTIFICATE is off)",
               kltError);
}

bool UncheckedControllerCertificatesWarned()
{
    return CertificateWarningGiven.load();
}

} // namespace server
