/*
 * Checks the rules for connection settings, which ValidateConnection reports as messages added to
 * a list. Two helpers build connections that pass, and each test moves fields out of range and
 * compares the messages with their order. The rules depend on the kind of connection: sockets and
 * COM ports have their own, and a plain connection has none.
 */
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uConnectionValidation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace model;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The numbers sit on the edges of their ranges, for instance 3 retries, 1000 ms to connect and
// port 65535. An empty result for this socket thus also proves that the limits themselves are
// allowed.
std::unique_ptr<TConnectionInfoSocket> ValidSocket()
{
    auto socket = TConnectionInfoSocket::Create();
    socket->SetRetries(3);
    socket->SetConnectTimeOut(1000);
    socket->SetTimeOut(5000);
    socket->SetPort(65535);
    socket->SetHost("10.0.0.17");
    socket->EndUpdate();
    return socket;
}

std::unique_ptr<TConnectionInfoComPort> ValidComPort()
{
    auto comPort = TConnectionInfoComPort::Create();
    comPort->SetRetries(1);
    comPort->SetPort(1);
    comPort->EndUpdate();
    return comPort;
}

std::vector<std::string> Messages(const TConnectionInfo &connection)
{
    std::vector<std::string> messages;
    ValidateConnection(connection, messages);
    return messages;
}

} // namespace

TEST(ConnectionValidation, SocketReportsEveryProblemInOrder)
{
    auto socket = ValidSocket();
    EXPECT_THAT(Messages(*socket), IsEmpty());

    // Each number is now one step outside its range: 4, 999, 5001 and 0. All five faults are
    // reported together, so checking does not stop at the first one.
    socket->SetRetries(4);
    socket->SetConnectTimeOut(999);
    socket->SetTimeOut(5001);
    socket->SetPort(0);
    socket->SetHost("");
    // The entry already in the list has to survive in front: messages are appended and the list is
    // not cleared, so a caller can collect those of several connections.
    std::vector<std::string> messages{"kept"};
    ValidateConnection(*socket, messages);
    EXPECT_THAT(messages, ElementsAre("kept", "Invalid value for Retries field. Range is 1 to 3.",
                                      "Invalid value for Connect Timeout field. Range is 1000ms to 5000ms.",
                                      "Invalid value for Timeout field. Range is 1000ms to 5000ms.",
                                      "Invalid value for Port field. Range is 1 to 65535.",
                                      "Invalid Host IPAddress."));
}

TEST(ConnectionValidation, ComPortNumberRunsToTwoHundredFiftySix)
{
    auto comPort = ValidComPort();
    comPort->SetPort(256);
    EXPECT_THAT(Messages(*comPort), IsEmpty());

    comPort->SetPort(257);
    EXPECT_THAT(Messages(*comPort), ElementsAre("Invalid value for Port field. Range is 1 to 256."));

    comPort->SetRetries(0);
    comPort->SetPort(0);
    // A timeout of 0 adds no message, although a socket would report it: for a COM port the
    // timeout is not checked.
    comPort->SetTimeOut(0);
    EXPECT_THAT(Messages(*comPort), ElementsAre("Invalid value for Retries field. Range is 1 to 3.",
                                                "Invalid value for Port field. Range is 1 to 256."));
}

TEST(ConnectionValidation, PlainConnectionIsNotChecked)
{
    auto connection = TConnectionInfo::Create();
    // Values that a socket would report three times pass here, because the rules go by the actual
    // type of the object behind the reference.
    connection->SetRetries(-1);
    connection->SetTimeOut(-1);
    connection->SetConnectTimeOut(-1);
    connection->EndUpdate();
    EXPECT_THAT(Messages(*connection), IsEmpty());
}
