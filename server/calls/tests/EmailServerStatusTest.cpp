/*
 * Asks a running server daemon for the email server's status while a shell script plays the
 * service manager. The suite starts one daemon with the script's folder first on its PATH. Each
 * case then replaces the state file that the script prints, logs in afresh and compares the text
 * of the reply. The script also notes its arguments, from which the test checks at the end what
 * the server asked for.
 */
#include "KroShare/uKroChallenge.h"
#include "platform/uCvServiceStatus.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace kroshare;
using namespace protocol;

namespace fs = std::filesystem;

namespace {

constexpr auto Limit = std::chrono::seconds(30);

// The monitoring server with a stand-in `systemctl` first on its PATH: the
// stand-in records its arguments and prints the file "state" beside it, or
// fails when there is none, as a machine without a service manager does.
class EmailServerStatus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FManager = std::make_unique<TTempFolder>();
        // Because of exec, the script ends with the exit status of cat, which is a failure when
        // the state file is missing.
        WriteWholeFile(*FManager / "systemctl", "#!/bin/sh\n"
                                                "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/arguments\"\n"
                                                "exec cat \"$(dirname \"$0\")/state\"\n");
        fs::permissions(*FManager / "systemctl", fs::perms::owner_all);
        FDatabase = std::make_unique<TScratchDatabase>(TScratchDatabase::TKind::Server);
        TServerDaemon::TOptions options;
        // The inherited PATH follows the folder, so that other programs, such as the script's own
        // dirname and cat, are still found.
        options.Environment.push_back("PATH=" + FManager->Path().string() + ":" + std::getenv("PATH"));
        FDaemon = std::make_unique<TServerDaemon>(*FDatabase, std::move(options));
        FDaemon->Start();
    }
    // The daemon goes first, since it uses the database and the folder.
    static void TearDownTestSuite()
    {
        FDaemon.reset();
        FDatabase.reset();
        FManager.reset();
    }

    // Each call opens a connection of its own. The same password hash serves the transport's
    // handshake and the login; a failure in any step leaves as an exception.
    static std::string Status()
    {
        const std::string hash = GetPasswordHash("GLOBAL", FDaemon->GlobalPassword());
        auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", hash);
        transport->Connect("127.0.0.1", FDaemon->Port(), Limit);
        TCvClientConnection client(std::move(transport));
        client.SetReadTimeout(Limit);
        client.Login({"GLOBAL", hash, false, false, {}});
        std::string text;
        client.Call("RPC_EMAILSERVERSTATUS", {}, [&](auto &r) { text = r.GetParam(); });
        return text;
    }

    static inline std::unique_ptr<TTempFolder> FManager;
    static inline std::unique_ptr<TScratchDatabase> FDatabase;
    static inline std::unique_ptr<TServerDaemon> FDaemon;
};

TEST_F(EmailServerStatus, TheDispatchersUnitStateGivesTheText)
{
    struct TCase {
        const char *State; // nullptr: the manager cannot be asked
        std::string Text;
    };
    // Only active counts as running, and only inactive or failed as stopped. A unit that is still
    // activating gets the same text as one that is not found.
    const TCase cases[] = {
        {"LoadState=loaded\nActiveState=active\n", "Email Server is Running"},
        {"LoadState=loaded\nActiveState=inactive\n", "Email Server is Stopped"},
        {"LoadState=loaded\nActiveState=failed\n", "Email Server is Stopped"},
        {"LoadState=loaded\nActiveState=activating\n", "Email Server is not installed"},
        {"LoadState=not-found\nActiveState=inactive\n", "Email Server is not installed"},
        {nullptr, "Email Server is not installed"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.State ? c.State : "no manager");
        // Removing a file that is not there is no error, so this also works in the first round.
        // The nullptr case relies on it to leave no state behind.
        fs::remove(*FManager / "state");
        if (c.State)
            WriteWholeFile(*FManager / "state", c.State);
        EXPECT_EQ(Status(), c.Text);
    }
    const std::string asked = ReadWholeFile(*FManager / "arguments");
    // The file gains a line with each run of the script; the first one is enough here.
    EXPECT_EQ(asked.substr(0, asked.find('\n')),
              "show --property=LoadState,ActiveState,FreezerState -- " + std::string(platform::EmailDispatcherUnit));
}

} // namespace
