/*
 * Checks a connection's settings by its concrete class and collects the problems as text.
 * ValidateConnection picks the limits, and CheckRange turns each breach into one message.
 */
#include "model/sites/uConnectionValidation.h"

#include "KroShare/uKroUtils.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"

namespace model {

namespace {

// The limits come twice, as numbers for the test and as text for the message, so change both
// together. Retries of 5 gives "Invalid value for Retries field. Range is 1 to 3."
void CheckRange(std::vector<std::string> &messages, int value, int low, int high, const char *caption,
                const char *lowText, const char *highText)
{
    if (!ValueInRange(value, low, high))
        messages.push_back(std::string("Invalid value for ") + caption + " field. Range is " + lowText + " to " +
                           highText + ".");
}

} // namespace

void ValidateConnection(const TConnectionInfo &connection, std::vector<std::string> &messages)
{
    if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&connection)) {
        CheckRange(messages, socket->GetRetries(), 1, 3, "Retries", "1", "3");
        CheckRange(messages, socket->GetConnectTimeOut(), 1000, 5000, "Connect Timeout", "1000ms", "5000ms");
        CheckRange(messages, socket->GetTimeOut(), 1000, 5000, "Timeout", "1000ms", "5000ms");
        CheckRange(messages, socket->GetPort(), 1, 65535, "Port", "1", "65535");
        // Only an empty host is reported; the form of the address is not checked.
        if (socket->GetHost().empty())
            messages.emplace_back("Invalid Host IPAddress.");
    } else if (const auto *comPort = dynamic_cast<const TConnectionInfoComPort *>(&connection)) {
        // The timeouts of a serial connection are not checked here.
        CheckRange(messages, comPort->GetRetries(), 1, 3, "Retries", "1", "3");
        CheckRange(messages, comPort->GetPort(), 1, 256, "Port", "1", "256");
    }
}

} // namespace model
