#include "client/foundation/uCvRemoteProcClient.h"

#include "client/foundation/uClientDialogs.h"
#include "KroShare/uKroExceptions.h"
#include "protocol/uCvRemoteProcClientIndy.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

using namespace kroshare;
using namespace protocol;

namespace {

struct TMainConnection {
    std::mutex Lock;  // guards Connection and WindowThread
    TCvRemoteProcClientPtr Connection;
    // The thread that created the main connection; unset without one.
    std::thread::id WindowThread;
};

TMainConnection &Main()
{
    static TMainConnection main;
    return main;
}

// Prompts open on the window thread (one inside another's event loop counts twice).
std::atomic<int> OpenPrompts{0};

// Exit handlers run in reverse order of registration: registered after the
// holder exists and after the first connection started the TLS library, the
// main connection closes before either of them is torn down.
void RegisterKillClientAtExit()
{
    Main();
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(KillClient); });
}

TCvRemoteProcClientPtr Assigned()
{
    TMainConnection &main = Main();
    const std::lock_guard guard(main.Lock);
    if (!main.Connection)
        throw Exception(std::string(RPCClientNotAssigned));
    return main.Connection;
}

void Assign(TCvRemoteProcClientPtr connection, std::thread::id windowThread)
{
    TMainConnection &main = Main();
    {
        const std::lock_guard guard(main.Lock);
        main.Connection.swap(connection);
        main.WindowThread = windowThread;
    }
    // The one replaced closes here, outside the lock, when this was its last holder.
}

class TPromptOpen {
public:
    TPromptOpen() { ++OpenPrompts; }
    ~TPromptOpen() { --OpenPrompts; }
    TPromptOpen(const TPromptOpen &) = delete;
    TPromptOpen &operator=(const TPromptOpen &) = delete;
};

} // namespace

TCvRemoteProcClientPtr GetRPCClient()
{
    TCvRemoteProcClientPtr main = Assigned();
    if (main->ThreadID() == std::this_thread::get_id())
        return main;
    return main->GetClone();
}

TCvRemoteProcClientPtr GetNewRPCClient()
{
    return Assigned()->GetClone();
}

bool RPCConnected()
{
    TMainConnection &main = Main();
    const std::lock_guard guard(main.Lock);
    return main.Connection != nullptr;
}

TCvRemoteProcClientPtr ConnectMainRPCClient(TCvRemoteProcOptions options)
{
    options.ReadTimeoutHook = AskToWaitForReply;
    TCvRemoteProcClientPtr connection = TCvRemoteProcClientIndy::Create(options);
    RegisterKillClientAtExit();
    Assign(connection, connection->ThreadID());
    return connection;
}

void DisconnectRPC()
{
    Assign(nullptr, {});
}

void KillClient()
{
    DisconnectRPC();
}

TCvServerModule ServerCalls()
{
    return TCvServerModule(GetRPCClient());
}

bool AskToWaitForReply()
{
    {
        TMainConnection &main = Main();
        const std::lock_guard guard(main.Lock);
        if (main.WindowThread != std::this_thread::get_id())
            return false;
    }
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    if (!dialogs)
        return false;
    const TPromptOpen open;
    return dialogs->MessageDlg(std::string(ReadTimeoutPrompt), platform::TMsgDlgType::Warning,
                               platform::TMsgDlgButtons::RetryCancel) == platform::TModalResult::Retry;
}

bool MainCallWaitsOnPrompt()
{
    if (OpenPrompts.load() == 0)
        return false;
    TMainConnection &main = Main();
    const std::lock_guard guard(main.Lock);
    return main.Connection && main.Connection->InCall();
}
