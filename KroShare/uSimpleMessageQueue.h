#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace kroshare {

// A named text message, shared by whoever holds it; constant, so any thread
// may read it.
class ISimpleMessage {
public:
    virtual ~ISimpleMessage() = default;
    virtual const std::string &MessageName() const = 0;
    virtual const std::string &Data() const = 0;
};

class TSimpleMessage final : public ISimpleMessage {
public:
    TSimpleMessage(std::string message, std::string data) : FMessage(std::move(message)), FData(std::move(data)) {}

    const std::string &MessageName() const override { return FMessage; }
    const std::string &Data() const override { return FData; }

private:
    std::string FMessage;
    std::string FData;
};

// Messages in the order they were added. Thread-safe: any number of threads
// may add while one takes them out.
class TSimpleMessageQueue {
public:
    // Appends a new message at the end and answers it.
    std::shared_ptr<ISimpleMessage> Add(std::string name, std::string data);
    // Takes the oldest message out; nullptr when the queue is empty.
    std::shared_ptr<ISimpleMessage> PopNext();

private:
    std::mutex FLock;
    // Guarded by FLock.
    std::deque<std::shared_ptr<ISimpleMessage>> FList;
};

} // namespace kroshare
