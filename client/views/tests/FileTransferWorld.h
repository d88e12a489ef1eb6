#pragma once

#include "client/foundation/uClientMonitorQueue.h"
#include "client/testkit/LoggedInClient.h"
#include "server/calls/tests/R3300HandlerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace server;

// The file-transfer world: the running server with its completed-exports
// folder, in which each test places the files it fetches, and an
// administrator logged in on the window thread; per test a job queue of its
// own and an empty local download folder.
class FileTransferWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite() { R3300HandlerCalls::SetUpTestSuite(); }

    void SetUp() override
    {
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
    }

    // The folder the server serves as location "Exports".
    static std::filesystem::path ServerExports() { return World().Daemon().Home() / "Exports" / "Complete"; }
    static std::filesystem::path Downloads() { return World().Daemon().Home() / "client-downloads"; }

    static void WriteWhole(const std::filesystem::path &file, const std::string &bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string ReadWhole(const std::filesystem::path &file)
    {
        std::ifstream stream(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }
    // Bytes that differ from one position to the next.
    static std::string Bytes(std::size_t size)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 256) % 251);
        return bytes;
    }

    bool RunUntil(const std::function<bool()> &done) { return Client.RunUntil(done, std::chrono::seconds(30)); }

    TLoggedInClient Client{World(), World().Admin()};
    TClientMonitorQueue Queue;
};
