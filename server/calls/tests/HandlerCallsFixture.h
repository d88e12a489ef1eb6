#pragma once

#include "server/calls/tests/CallServerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace server;

// The messages a notification connection receives, read on a thread of
// their own until the reader goes.
class TNotificationReader {
public:
    explicit TNotificationReader(std::unique_ptr<TCvClientConnection> connection)
        : FConnection(std::move(connection)), FThread([this] { Read(); })
    {
    }
    ~TNotificationReader()
    {
        FConnection->Abort();
        FThread.join();
    }
    TNotificationReader(const TNotificationReader &) = delete;
    TNotificationReader &operator=(const TNotificationReader &) = delete;

    // "NAME:data" of each message received, in order.
    std::vector<std::string> Received() const
    {
        std::lock_guard guard(FLock);
        return FReceived;
    }

    // Waits until that many messages of the name have come; false after the limit.
    bool WaitFor(const std::string &name, std::size_t count = 1,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        std::unique_lock guard(FLock);
        return FArrived.wait_for(guard, limit, [&] { return CountLocked(name) >= count; });
    }

    std::size_t Count(const std::string &name) const
    {
        std::lock_guard guard(FLock);
        return CountLocked(name);
    }

private:
    void Read()
    {
        try {
            FConnection->ReadNotifications([this](const TCvNotification &notification) {
                std::lock_guard guard(FLock);
                FReceived.push_back(notification.Name + ":" + notification.Data);
                FArrived.notify_all();
            });
        } catch (const std::exception &) {
            // The reader went, or the server ended the connection.
        }
    }

    std::size_t CountLocked(const std::string &name) const
    {
        std::size_t count = 0;
        for (const std::string &message : FReceived)
            count += message.starts_with(name + ":");
        return count;
    }

    mutable std::mutex FLock;
    mutable std::condition_variable FArrived;
    std::vector<std::string> FReceived;
    // Constant after construction; the thread last.
    const std::unique_ptr<TCvClientConnection> FConnection;
    std::thread FThread;
};

// The server's call server with its handler classes and policy, over a
// seeded scratch database, and a client logged in at the Admin level.
class HandlerCallsFixture : public CallServerFixture {
protected:
    explicit HandlerCallsFixture(const TServerParameters &settings = ServerParameters())
        : CallServerFixture(settings)
    {
    }

    void SetUp() override
    {
        FServer.SetActive(true);
        FClient = LogIn(FServer, FAdmin.Name, FAdmin.Password);
    }

    // A call whose request is one integer and whose reply is one record of
    // class T (nullptr when the record is of another class or missing).
    template <class T>
    static std::unique_ptr<T> RecordCall(TCvClientConnection &client, std::string_view call, int key)
    {
        std::unique_ptr<TItem> record;
        client.Call(
            call, [&](TCvParamWIndyCompression &w) { w.AddInteger(key); },
            [&](TCvParamRIndyCompression &r) { record = r.GetItem(); });
        if (!dynamic_cast<T *>(record.get()))
            return nullptr;
        return std::unique_ptr<T>(static_cast<T *>(record.release()));
    }

    // A call whose request is one record and whose reply, when it has one,
    // is a boolean; false for a call without reply.
    static bool SaveCall(TCvClientConnection &client, std::string_view call, const TItem *record)
    {
        bool answer = false;
        client.Call(
            call, [&](TCvParamWIndyCompression &w) { w.AddItem(record); },
            [&](TCvParamRIndyCompression &r) { answer = r.GetBoolean(); });
        return answer;
    }

    // A notification connection of the user, read on a thread of its own.
    std::unique_ptr<TNotificationReader> Notifications(const std::string &login, const std::string &password)
    {
        return std::make_unique<TNotificationReader>(LogIn(FServer, login, password, true));
    }

    TTestUser FAdmin = AddUser("chief", "Admin", "Ch1ef-pw");
    TCvVeltoBORemoteProcManager FServer{FServices, LoopbackOptions(), FCache};
    std::unique_ptr<TCvClientConnection> FClient;
};
