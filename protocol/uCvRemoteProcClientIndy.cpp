#include "protocol/uCvRemoteProcClientIndy.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uItem.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvSocketTransport.h"
#include "protocol/uTlsSrpClientTransport.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace protocol {

namespace {

void WriteVariant(TCvParamWIndyCompression &writer, const TVariant &value)
{
    switch (value.Type()) {
    case TVariant::TType::Integer: {
        const std::int64_t number = value.AsInteger();
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
            writer.AddInteger(static_cast<std::int32_t>(number));
        else
            writer.AddParam(std::to_string(number));
        return;
    }
    case TVariant::TType::Single:
    case TVariant::TType::Double:
        writer.AddDouble(value.AsDouble());
        return;
    case TVariant::TType::DateTime:
        writer.AddDateTime(value.AsDateTime());
        return;
    case TVariant::TType::String:
        writer.AddParam(value.AsString());
        return;
    case TVariant::TType::Boolean:
        writer.AddBoolean(value.AsBoolean());
        return;
    case TVariant::TType::Object:
        if (const auto *item = dynamic_cast<const TItem *>(value.AsObject())) {
            writer.AddItem(item);
            return;
        }
        if (const auto *items = dynamic_cast<const TItems *>(value.AsObject())) {
            writer.AddItems(*items);
            return;
        }
        break;
    case TVariant::TType::Empty:
        break;
    }
    throw Exception("Unsupported variant type");
}

} // namespace

class TCvRemoteProcClientIndy::TInCall {
public:
    TInCall(TCvRemoteProcClientIndy &owner, std::string_view name) : FOwner(owner)
    {
        const std::lock_guard guard(owner.FLock);
        if (owner.FInCall.exchange(true))
            throw ECvCallInProgress("Call " + std::string(name) + " was started while call " + owner.FCurrentCall +
                                    " is still in progress on this connection; it was not sent");
        owner.FCurrentCall = name;
    }
    ~TInCall()
    {
        const std::lock_guard guard(FOwner.FLock);
        FOwner.FCurrentCall.clear();
        FOwner.FInCall = false;
    }
    TInCall(const TInCall &) = delete;
    TInCall &operator=(const TInCall &) = delete;

private:
    TCvRemoteProcClientIndy &FOwner;
};

std::shared_ptr<TCvRemoteProcClientIndy> TCvRemoteProcClientIndy::Create(TCvRemoteProcOptions options)
{
    std::shared_ptr<TCvRemoteProcClientIndy> client(new TCvRemoteProcClientIndy(std::move(options)));
    client->Connect();
    return client;
}

TCvRemoteProcClientIndy::TCvRemoteProcClientIndy(TCvRemoteProcOptions options)
    : FOptions(std::move(options)), FThreadID(std::this_thread::get_id()), FCS("TCvRemoteProcClientIndy"),
      FReadTimeout(FOptions.ReadTimeout), FConnectTimeout(FOptions.ConnectTimeout)
{
    FOptions.UserName = UpperCase(FOptions.UserName);
    if (!FOptions.Secure)
        Log("Warning: the call connection to " + FOptions.Host + " is not encrypted; the server refuses such logins",
            ltNormal);
}

TCvRemoteProcClientIndy::~TCvRemoteProcClientIndy()
{
    Disconnect();
}

void TCvRemoteProcClientIndy::SetTimeout(std::chrono::milliseconds readTimeout,
                                         std::chrono::milliseconds connectTimeout)
{
    const std::lock_guard guard(FLock);
    FReadTimeout = readTimeout;
    FConnectTimeout = connectTimeout;
    if (FClient)
        FClient->SetReadTimeout(readTimeout);
}

bool TCvRemoteProcClientIndy::GetConnected() const
{
    return Client() != nullptr;
}

void TCvRemoteProcClientIndy::SetConnected(bool connected)
{
    if (connected)
        Connect();
    else
        Disconnect();
}

std::shared_ptr<ICvRemoteProcClient> TCvRemoteProcClientIndy::GetClone() const
{
    TCvRemoteProcOptions options = FOptions;
    {
        const std::lock_guard guard(FLock);
        options.ReadTimeout = FReadTimeout;
        options.ConnectTimeout = FConnectTimeout;
    }
    return Create(std::move(options));
}

TCvRemoteProcClientIndy::TClientPtr TCvRemoteProcClientIndy::Client() const
{
    const std::lock_guard guard(FLock);
    return FClient;
}

void TCvRemoteProcClientIndy::Connect()
{
    // The old connection goes before the new one is made: a failure leaves none.
    {
        TClientPtr old;
        const std::lock_guard guard(FLock);
        old.swap(FClient);
        if (old)
            old->Abort();
    }
    try {
        std::chrono::milliseconds readTimeout;
        std::chrono::milliseconds connectTimeout;
        {
            const std::lock_guard guard(FLock);
            readTimeout = FReadTimeout;
            connectTimeout = FConnectTimeout;
        }
        const std::string hash = GetPasswordHash(FOptions.UserName, FOptions.Password);
        std::unique_ptr<TCvTransport> transport;
        if (FOptions.Secure) {
            auto tls = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, FOptions.UserName, hash);
            tls->Connect(FOptions.Host, FOptions.Port, connectTimeout);
            transport = std::move(tls);
        } else {
            transport = TCvSocketTransport::Connect(FOptions.Host, FOptions.Port, connectTimeout);
        }
        auto client = std::make_shared<TCvClientConnection>(std::move(transport));
        client->SetReadTimeout(readTimeout);
        client->SetReadTimeoutHook(FOptions.ReadTimeoutHook);
        TCvLoginOptions login;
        login.UserName = FOptions.UserName;
        login.PasswordHash = hash;
        login.Notification = FOptions.Notification;
        login.Legacy = FOptions.Legacy;
        login.DomainCheck = [this](const std::string &domain, const std::string &group) {
            return SameText(domain, FOptions.DomainName) &&
                   std::any_of(FOptions.DomainGroups.begin(), FOptions.DomainGroups.end(),
                               [&](const std::string &mine) { return SameText(mine, group); });
        };
        client->Login(login);
        const std::lock_guard guard(FLock);
        FClient = std::move(client);
    } catch (...) {
        TCVLocalMessage::SendMessage(std::string(CvLostConnectionMessage), "");
        throw;
    }
}

void TCvRemoteProcClientIndy::Disconnect() noexcept
{
    TClientPtr dropped;
    const std::lock_guard guard(FLock);
    if (!FClient)
        return;
    // Shutting the socket wakes a call blocked on it. Only the creating
    // thread lets go of the object (a call still inside it holds its own
    // reference); from another thread it stays, so GetConnected stays true
    // and the next call finds it closed.
    FClient->Abort();
    if (std::this_thread::get_id() == FThreadID)
        dropped.swap(FClient);
}

void TCvRemoteProcClientIndy::Call(std::string_view name, const TCvRequestFiller &request, const TCvReplyReader &reply)
{
    const TInCall inCall(*this, name);
    Log("RPC:" + std::string(name), ltDebug);
    TClientPtr client = Client();
    if (!client) {
        Log("[RPC]---Reconnect", ltDebug);
        Connect();
        client = Client();
    }
    // Only a failure to send is retried: the server has seen no call it
    // would answer. A failing request filler ends the connection and is
    // raised as it comes.
    bool fillerFailed = false;
    const TCvRequestFiller fill = [&](TCvParamWIndyCompression &writer) {
        try {
            if (request)
                request(writer);
        } catch (...) {
            fillerFailed = true;
            throw;
        }
    };
    try {
        client->Send(name, fill);
    } catch (const ECvNetworkError &) {
        if (fillerFailed)
            throw;
        Log("FAILED RPC:" + std::string(name), ltDebug);
        try {
            Connect();
            client = Client();
            client->Send(name, fill);
        } catch (const std::exception &e) {
            if (fillerFailed)
                throw;
            throw ERPCConnectFailure("Original Error:" + CvExceptionClassName(e) + " " + e.what());
        }
    }
    client->Receive(name, reply);
}

void TCvRemoteProcClientIndy::RPCWithParams(std::string_view name, const std::vector<std::string> &params)
{
    bool named = false;
    try {
        Call(name, [&](TCvParamWIndyCompression &writer) {
            named = true;
            for (const std::string &param : params)
                writer.AddParam(param);
        });
    } catch (...) {
        if (named)
            Disconnect();
        throw;
    }
}

void TCvRemoteProcClientIndy::VariantCall(std::string_view name, const std::vector<TVariant> &args,
                                          const TCvReplyReader &reply)
{
    try {
        Call(
            name,
            [&](TCvParamWIndyCompression &writer) {
                for (const TVariant &arg : args)
                    WriteVariant(writer, arg);
            },
            reply);
    } catch (const ECvCallInProgress &) {
        // Refused before anything was written: the call in progress goes on.
        throw;
    } catch (...) {
        Disconnect();
        throw;
    }
}

TVariant TCvRemoteProcClientIndy::RemoteFunc(std::string_view name, const std::vector<TVariant> &args,
                                             TVariant::TType resultType)
{
    TVariant result;
    VariantCall(name, args, [&](TCvParamRIndyCompression &reader) {
        switch (resultType) {
        case TVariant::TType::Integer:
            result = TVariant(reader.GetInteger());
            break;
        case TVariant::TType::Single:
            result = TVariant(static_cast<float>(reader.GetDouble()));
            break;
        case TVariant::TType::Double:
            result = TVariant(reader.GetDouble());
            break;
        case TVariant::TType::DateTime:
            result = TVariant(reader.GetDateTime());
            break;
        case TVariant::TType::Boolean:
            result = TVariant(reader.GetBoolean());
            break;
        default:
            result = TVariant(reader.GetParam());
            break;
        }
    });
    return result;
}

std::vector<std::string> TCvRemoteProcClientIndy::RemoteFuncArray(std::string_view name,
                                                                  const std::vector<TVariant> &args)
{
    std::vector<std::string> result;
    VariantCall(name, args, [&](TCvParamRIndyCompression &reader) {
        while (reader.ParamsRead() < reader.ParamCount())
            result.push_back(reader.GetParam());
    });
    return result;
}

void TCvRemoteProcClientIndy::RemoteProc(std::string_view name, const std::vector<TVariant> &args)
{
    // The reply packet is received whole, whatever its values are.
    VariantCall(name, args, [](TCvParamRIndyCompression &) {});
}

void TCvRemoteProcClientIndy::ReadNotifications(const std::function<void(const TCvNotification &)> &onNotification)
{
    TClientPtr client = Client();
    if (!client) {
        Connect();
        client = Client();
    }
    client->ReadNotifications(onNotification);
}

} // namespace protocol
