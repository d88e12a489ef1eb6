/*
 * Builds the link settings field by field from the server's parameters; LogSocket alone is handed
 * over as an address inside them, so it shows later changes of that switch.
 */
#include "server/uModBLinkParameters.h"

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
