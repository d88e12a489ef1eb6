/*
 * Drives a Modbus connection against a simulated controller over TLS and over a serial line. The
 * TLS tests issue their own certificates: Encrypt sets the port rule, then ConnectTls starts the
 * simulator, fits the settings to its port and opens the connection. The serial tests go through
 * Connect, prepare what the simulator sends and compare register values, error texts and error
 * counts. Simulator, settings and connection are shared fixture members, so a test that connects
 * again drops the old connection first.
 */
#include "server/controllers/tests/ModbusLinkFixture.h"

#include "server/controllers/r3300/uCvModBCOMPortConnection.h"
#include "server/controllers/r3300/uModBSynapseConnection.h"
#include "server/settings/uModBLinkParameters.h"
#include "testing/uLogCapture.h"
#include "testing/uTestCertificate.h"
#include "testing/uTestSupport.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace server;

// Encrypt has to come before ConnectTls, which reads the offset and the settings only while it
// connects.
class ModbusTls : public ModbusLink {
protected:
    ModbusTls()
        : FAuthority(FFolder.Path()),
          FCertificate(FAuthority.IssueServerCertificate("controller", {{}, {"127.0.0.1"}}))
    {
    }

    TR3300SimulatorOptions TlsOptions(const TTestCertificateFiles &files) const
    {
        return {TR3300SimulatorTransport::Tls, "127.0.0.1", 0, files.Certificate.string(), files.Key.string()};
    }

    // The encrypted range starts at the simulator's port, or just above it.
    void Encrypt(bool enabled, int startOffset)
    {
        FSettings.EncryptionEnabled = enabled;
        FStartOffset = startOffset;
    }

    void ConnectTls(const TTestCertificateFiles &files)
    {
        // The port is known only once the simulator listens.
        FSimulator = std::make_unique<TR3300Simulator>(TlsOptions(files));
        // With the simulator on port 40000, offset 0 starts the encrypted range at 40000 and the
        // link speaks TLS; offset 1 starts it at 40001 and the same port stays plain.
        FSettings.EncryptionStartPort = FSimulator->Port() + FStartOffset;
        auto socket = TConnectionInfoSocket::Create();
        socket->SetHost("127.0.0.1");
        socket->SetPort(FSimulator->Port());
        socket->EndUpdate();
        // The member is set before Open, so a connection whose opening throws can still be asked
        // for its last error.
        FConnection = TCvModBConnection::NewModBConnection(*socket, FSettings);
        FConnection->Open();
        FConnection->SetActive(true);
    }

    // Members are built in this order, and it has to stay so: the authority takes the folder's
    // path, and the certificate is issued by the authority.
    TTempFolder FFolder;
    TTestCertificateAuthority FAuthority;
    TTestCertificateFiles FCertificate;
    int FStartOffset = 0;
};

TEST_F(ModbusTls, PortsFromTheStartPortSpeakTls)
{
    Encrypt(true, 0);
    ConnectTls(FCertificate);
    EXPECT_TRUE(dynamic_cast<TModBSynapseConnection &>(*FConnection).UsesTls());
    FSimulator->SetHoldingRegisters(247, 0x0100, {0x0BAD});
    TReadHolding read(*FConnection, 0x0100, 1);
    read.Read();
    EXPECT_EQ(read.Values, std::vector<std::uint16_t>{0x0BAD});
}

TEST_F(ModbusTls, PortsBelowTheStartPortOrEncryptionOffArePlain)
{
    // Two ways to a plain link: encryption on with the range starting one port too high, and
    // encryption off with the port inside the range.
    for (const auto &[enabled, offset] : {std::pair{true, 1}, std::pair{false, 0}}) {
        Encrypt(enabled, offset);
        // A plain client talking to a TLS server: the server hangs up.
        ConnectTls(FCertificate);
        EXPECT_FALSE(dynamic_cast<TModBSynapseConnection &>(*FConnection).UsesTls());
        TReadHolding read(*FConnection, 0x0100, 1);
        EXPECT_EQ(ErrorOf([&] { read.Read(); }), "ECVConnectionError: End of file");
        EXPECT_FALSE(FConnection->Active());
        FConnection.reset();
    }
}

TEST_F(ModbusTls, CheckedCertificatesMustLeadToTheAuthorityAndNameTheHost)
{
    Encrypt(true, 0);
    FSettings.ValidateCertificates = true;
    FSettings.CAFile = FAuthority.Files().Certificate.string();
    // This certificate passes both checks, as it comes from the authority in CAFile and names
    // 127.0.0.1. It shows that the refusals below are not due to the settings.
    ConnectTls(FCertificate);
    TReadHolding read(*FConnection, 0x0100, 1);
    read.Read();
    FConnection.reset();

    // Each refused certificate fails one check alone: the first names the right host but signs
    // itself, the second comes from the authority but names 10.1.2.3.
    const struct {
        const char *Name;
        TTestCertificateFiles Files;
        const char *Error;
    } refused[] = {
        {"self-signed", MakeSelfSignedServerCertificate(FFolder.Path(), "self", {{}, {"127.0.0.1"}}),
         "EModBSynapseConnection: Certificate rejected: self-signed certificate"},
        {"another host", FAuthority.IssueServerCertificate("other", {{"controller.example"}, {"10.1.2.3"}}),
         "EModBSynapseConnection: Certificate rejected: IP address mismatch"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf([&] { ConnectTls(c.Files); }), c.Error);
        EXPECT_EQ(FConnection->LastConnectionError(), 10091);
        EXPECT_NE(FConnection->LastConnectionMsg().find("Certificate rejected"), std::string::npos)
            << FConnection->LastConnectionMsg();
        FConnection.reset();
    }
}

// Unchecked certificates are warned of once per process: by the first TLS
// link, or by the server's start, after which the links keep quiet.
TEST_F(ModbusTls, UncheckedCertificatesAreWarnedOfOnce)
{
    // The threadsafe style starts the test program anew for the child, so a warning already given
    // in this process does not count there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool serverWarned : {false, true}) {
        SCOPED_TRACE(serverWarned ? "after the server's warning" : "the link's own");
        // The child opens two links in a row and exits with 0 only if the counts fit: one link
        // warning and no server warning on its own, or none and one after the server's. The search
        // texts do not overlap, since only the server's has "and R3302" in it.
        EXPECT_EXIT(
            {
                TLogCapture capture;
                if (serverWarned)
                    WarnOfUncheckedControllerCertificates();
                Encrypt(true, 0);
                ConnectTls(FCertificate);
                FConnection.reset();
                ConnectTls(FCertificate);
                const auto linkWarnings = TLogCapture::Containing("of R3300 controllers are not checked").size();
                const auto serverWarnings =
                    TLogCapture::Containing("of R3300 and R3302 controllers are not checked").size();
                std::exit(linkWarnings == (serverWarned ? 0u : 1u) && serverWarnings == (serverWarned ? 1u : 0u)
                              ? 0
                              : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(ModbusLink, SerialLineCarriesFramesWithItsSettings)
{
    Connect({.Transport = TR3300SimulatorTransport::Serial});
    // What the line was set to; a pseudo-terminal keeps all but the parity.
    const int probe = ::open(FSimulator->SerialDevice().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    // termios2 holds the speed as a plain number, so a rate that has no B constant can be read
    // back.
    termios2 settings{};
    ASSERT_EQ(::ioctl(probe, TCGETS2, &settings), 0);
    ::close(probe);
    EXPECT_EQ(settings.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(settings.c_ospeed, 250000u) << "a rate outside the standard list";
    using TPort = TCvModBCOMPortConnection;
    // The parity cannot be read back from the pseudo-terminal, so the translation of the record's
    // codes is checked directly.
    EXPECT_EQ(TPort::ParityOfRecord(3), platform::TSerialParity::Even);
    EXPECT_EQ(TPort::ParityOfRecord(5), platform::TSerialParity::Space);
    EXPECT_EQ(TPort::StopBitsOfRecord(1), platform::TSerialStopBits::One);
    EXPECT_EQ(TPort::StopBitsOfRecord(3), platform::TSerialStopBits::Two);

    FSimulator->SetHoldingRegisters(247, 0x0100, {0x0102, 0x0304});
    TReadHolding read(*FConnection, 0x0100, 2);
    read.Read();
    EXPECT_EQ(read.Values, (std::vector<std::uint16_t>{0x0102, 0x0304}));
}

TEST_F(ModbusLink, SerialLineKeepsASecondFrameForTheNextRead)
{
    Connect({.Transport = TR3300SimulatorTransport::Serial});
    // Two replies in one go: the first answers, the second waits in the buffer
    // and the next exchange clears it away as unexpected data.
    FSimulator->Script({.Function = 3, .ReplyRaw = FrameText(3, {2, 0x11, 0x11}) + FrameText(3, {2, 0x22, 0x22})});
    FSimulator->SetHoldingRegisters(247, 0x0100, {0x3333});
    TReadHolding read(*FConnection, 0x0100, 1);
    read.Read();
    EXPECT_EQ(read.Values, std::vector<std::uint16_t>{0x1111});
    // Taken after the first read, so the one error more comes from clearing away the second frame.
    const int errors = FConnection->FModBusErrors;
    read.Read();
    EXPECT_EQ(read.Values, std::vector<std::uint16_t>{0x3333});
    EXPECT_EQ(FConnection->FModBusErrors, errors + 1);
}

TEST_F(ModbusLink, SerialLineEndsTheExchangeOnANotificationInsteadOfAReply)
{
    Connect({.Transport = TR3300SimulatorTransport::Serial});
    // The notification is all that comes back: Silence holds back the reply itself.
    FSimulator->Script({.Function = 3, .Notify = std::vector<std::uint8_t>{0x00, 0x01}, .Silence = true});
    TReadHolding read(*FConnection, 0x0100, 1);
    EXPECT_EQ(ErrorOf([&] { read.Read(); }),
              "ECVConnectionError: Modbus exception returned from R3300: Unknown Exception.");
    EXPECT_EQ(Received(100).size(), 0u) << "no acknowledgement on the serial read path";
}

TEST_F(ModbusLink, SerialLineAcknowledgesANotificationFoundBeforeARequest)
{
    Connect({.Transport = TR3300SimulatorTransport::Serial});
    // Sent before any request, so the notification is already waiting when the read starts. The
    // read must acknowledge it and still get its own reply.
    FSimulator->SendRaw(FrameText(100, {0x00, 0x03}));
    FSimulator->SetHoldingRegisters(247, 0x0100, {0x0042});
    TReadHolding read(*FConnection, 0x0100, 1);
    read.Read();
    EXPECT_EQ(read.Values, std::vector<std::uint16_t>{0x0042});
    const std::vector<TR3300Request> acks = Received(100);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].Data, (std::vector<std::uint8_t>{0x10, 0x00, 0xA5, 0xA5}));
}

TEST_F(ModbusLink, SerialPortsRefuseOneAndAHalfStopBits)
{
    TR3300Simulator simulator({.Transport = TR3300SimulatorTransport::Serial});
    // Ties the COM number to the simulator's pseudo-terminal, so that opening COM57 gets as far as
    // configuring a real device.
    platform::MapSerialPort(SerialPortNumber, simulator.SerialDevice());
    auto port = TConnectionInfoComPort::Create();
    port->SetPort(SerialPortNumber);
    port->SetBaudRate(250000);
    port->SetParity(1);
    // Code 2 lies between 1 for one stop bit and 3 for two. Making the connection accepts it; Open
    // is what refuses.
    port->SetStopBits(2);
    port->EndUpdate();
    const std::unique_ptr<TCvModBConnection> connection = TCvModBConnection::NewModBConnection(*port, FSettings);
    EXPECT_EQ(ErrorOf([&] { connection->Open(); }),
              "EModBComPortConnection: Error 22 Cannot configure port settings for COM57");

    // No device is mapped to 58, so this fails earlier, at opening the port instead of configuring
    // it.
    port->SetPort(58);
    EXPECT_EQ(ErrorOf([&] { TCvModBConnection::NewModBConnection(*port, FSettings)->Open(); }),
              "EModBComPortConnection: Cannot open port COM58");
}

// The device goes away under an open port: the write fails, is counted, the
// port is closed, and the exchange ends with the port's error.
TEST_F(ModbusLink, SerialWriteFailureClosesThePort)
{
    Connect({.Transport = TR3300SimulatorTransport::Serial});
    ASSERT_TRUE(FConnection->GetConnected());
    FSimulator.reset();
    const int errors = FConnection->FModBusErrors;
    TReadHolding read(*FConnection, 0x0100, 1);
    EXPECT_EQ(ErrorOf([&] { read.Read(); }),
              "EModBComPortConnection: Write error 5:Write error: Input/output error COM57");
    EXPECT_FALSE(FConnection->GetConnected());
    // A hung-up line reads as empty: only the write counts.
    EXPECT_EQ(FConnection->FModBusErrors, errors + 1);
}
