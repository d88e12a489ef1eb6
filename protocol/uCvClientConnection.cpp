#include "protocol/uCvClientConnection.h"

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "protocol/uCvCallTable.h"
#include "protocol/uCvFraming.h"

namespace protocol {

namespace {

constexpr std::string_view PlainLogin = "#VERIFY";
constexpr std::string_view DomainLogin = "#VERIFY:DOMAIN";

} // namespace

TCvClientConnection::TCvClientConnection(std::unique_ptr<TCvTransport> transport, std::size_t maxPacket)
    : FTransport(std::move(transport)), FGathering(*FTransport), FIndyCompression(FGathering, maxPacket)
{
    // A large request goes out in several writes: with Nagle's algorithm the
    // last one waits for the server's delayed acknowledgement, some 40 ms.
    FTransport->SetNoDelay();
}

void TCvClientConnection::Login(const TCvLoginOptions &options)
{
    // Each read sends what was gathered before it.
    TCvTransport &connection = FGathering;
    const std::string_view verify = options.Legacy ? PlainLogin : DomainLogin;
    const auto refuse = [&](const std::string &text) {
        connection.Close();
        throw ECvLoginRefused(text);
    };
    PutDataP(connection, verify);
    PutDataP(connection, options.Notification ? "1" : "0");
    const std::string challenge = GetDataP(connection, CvMaxLoginText);
    PutDataP(connection, UpperCase(options.UserName));
    PutDataP(connection, GetRandomChallenge(options.PasswordHash, challenge));
    if (!options.Legacy) {
        // A refusal comes where the domain check's flag would.
        const std::string checked = GetDataP(connection, CvMaxLoginText);
        if (checked != "1" && checked != "0")
            refuse(checked);
        const std::string domain = GetDataP(connection, CvMaxLoginText);
        const std::string group = GetDataP(connection, CvMaxLoginText);
        const bool member = checked == "1" && options.DomainCheck && options.DomainCheck(domain, group);
        PutDataP(connection, member ? "1" : "0");
    }
    const std::string answer = GetDataP(connection, CvMaxLoginText);
    if (answer != verify)
        refuse(answer);
}

namespace {

const TCvCallDescriptor &CallDescriptor(std::string_view name)
{
    const TCvCallDescriptor *call = FindCallDescriptor(name);
    if (!call)
        throw ECvUnknownCall("Unknown call " + std::string(name));
    return *call;
}

} // namespace

void TCvClientConnection::Call(std::string_view name, const std::function<void(TCvParamWIndyCompression &)> &request,
                               const std::function<void(TCvParamRIndyCompression &)> &reply)
{
    Send(name, request);
    Receive(name, reply);
}

void TCvClientConnection::Send(std::string_view name, const std::function<void(TCvParamWIndyCompression &)> &request)
{
    const TCvCallDescriptor &call = CallDescriptor(name);
    SetCvThreadCallName(std::string(name));
    // A write to a peer that has gone usually succeeds; only the reply would
    // fail, and by then the call may not be sent again.
    if (FTransport->PeerGone())
        throw ECvConnectionClosed("The connection to " + FTransport->PeerAddress() + " has ended");
    PutDataP(FGathering, name);
    if (call.HasRequest) {
        TCvParamWIndyCompression writer(FIndyCompression, true);
        try {
            if (request)
                request(writer);
            writer.Commit();
        } catch (...) {
            // The server waits for the request packet: the stream cannot be
            // brought back in step.
            Abort();
            throw;
        }
    }
    FGathering.Flush();
}

void TCvClientConnection::Receive(std::string_view name, const std::function<void(TCvParamRIndyCompression &)> &reply)
{
    if (!CallDescriptor(name).HasReply)
        return;
    TCvParamRIndyCompression reader(FIndyCompression);
    if (reply)
        reply(reader);
}

void TCvClientConnection::ReadNotifications(const std::function<void(const TCvNotification &)> &onNotification)
{
    for (;;)
        onNotification(ReadNotification(FGathering));
}

} // namespace protocol
