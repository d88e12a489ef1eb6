#pragma once

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"
#include "server/calls/uCvCallPolicy.h"
#include "server/settings/uServerNamespace.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

class TCVTCPConnectionManager;
class TServerServices;
class TVeltoServerEngine;

// A handler class's own misuse (an operation it does not override, a
// connection of the wrong kind).
KRO_DECLARE_EXCEPTION(ECVRemoteProcHandler, Exception);

// Answers one call: the call server makes one object per call, runs Execute
// on the connection's thread and drops it. Execute runs the operation of the
// call name, which reads the request with NewReader where the call has one
// and writes the reply with NewWriter and Commit where it has one; failures
// leave Execute and the dispatch answers them.
//
// Not thread-safe: it lives on its connection's thread for one call.
class TCVRemoteProcHandler {
public:
    // `services` (the server's) and `connectionManager` must outlive the
    // handler.
    TCVRemoteProcHandler(const TServerServices &services, std::string messageName,
                         TCVTCPConnectionManager &connectionManager);
    virtual ~TCVRemoteProcHandler();
    TCVRemoteProcHandler(const TCVRemoteProcHandler &) = delete;
    TCVRemoteProcHandler &operator=(const TCVRemoteProcHandler &) = delete;

    // The base raises "<class> Please Override TCVRemoteProcHandler.Execute".
    virtual void Execute();
    virtual const char *ClassName() const { return "TCVRemoteProcHandler"; }

    const std::string &MessageName() const { return FMessageName; }
    TCVTCPConnectionManager &ConnectionManager() const { return FConnectionManager; }
    const TServerServices &Services() const { return FServices; }

protected:
    // The call's request packet, received once.
    std::unique_ptr<TCvParamRIndyCompression> NewReader();
    // A writer on the connection; its packet goes out on Commit.
    std::unique_ptr<TCvParamWIndyCompression> NewWriter(bool pass = true);

private:
    // Constant after construction.
    const TServerServices &FServices;
    const std::string FMessageName;
    TCVTCPConnectionManager &FConnectionManager;
};

// The base of the server's handler classes: their engine is the connection's.
class TCvVeltoServerRPCHandler : public TCVRemoteProcHandler {
public:
    using TCVRemoteProcHandler::TCVRemoteProcHandler;
    const char *ClassName() const override { return "TCvVeltoServerRPCHandler"; }

    // The names joined by CR LF, nothing before the first or after the last:
    // the text a class's Messages answers.
    static std::string CombineRPCMessages(const std::vector<std::string_view> &names);

protected:
    // The connection's engine; "TCvVeltoServerRPCHandler: Connection Manager
    // is incorrect class" when the connection has none.
    TVeltoServerEngine &GetEngine();
};

// One call a handler class answers, declared once: its name as the call
// table lists it, the operation that answers it on the handler, and who may
// make it (anyone logged in unless the rule says otherwise). A call without
// an operation is listed and answered by nothing: no request is read and no
// reply written.
template <class THandler>
struct TCvCall {
    std::string_view Name;
    std::function<void(THandler &)> Run;
    TCvCallRule Rule;
};

// The base of the server's handler classes, each of which declares its calls
// once, as `static std::span<const TCvCall<THandler>> Calls()`: the class's
// message list, its dispatch and its rows of the server's call policy all
// come from that table.
//
// Not thread-safe: one object serves one call on its connection's thread;
// the table is constant once built and read by any thread.
template <class THandler>
class TCvCallTableHandler : public TCvVeltoServerRPCHandler {
public:
    using TCvVeltoServerRPCHandler::TCvVeltoServerRPCHandler;

    static std::string Messages()
    {
        std::vector<std::string_view> names;
        for (const TCvCall<THandler> &call : THandler::Calls())
            names.push_back(call.Name);
        return CombineRPCMessages(names);
    }

    // The dispatch gives the name as the class lists it.
    void Execute() override
    {
        for (const TCvCall<THandler> &call : THandler::Calls())
            if (call.Name == MessageName()) {
                if (call.Run)
                    call.Run(static_cast<THandler &>(*this));
                return;
            }
    }
};

// A handler class as the call server registers it: its name (for log
// lines), the call names it answers (as its Messages text: names separated
// by commas, CR, LF or blanks), who may make them and how to make one for a
// call.
struct TCvHandlerClass {
    using TCreate = std::function<std::unique_ptr<TCVRemoteProcHandler>(
        const TServerServices &services, const std::string &name, TCVTCPConnectionManager &)>;
    std::string ClassName;
    std::string Messages;
    // The rules of a class with a call table, by call name; a class without
    // one (a test's own) brings none.
    std::vector<std::pair<std::string, TCvCallRule>> Rules;
    TCreate Create;
};

// The registration of a handler class T, which provides
// `static std::string Messages()` and a constructor (services, name,
// connection manager).
template <class T>
TCvHandlerClass HandlerClass(std::string className)
{
    TCvHandlerClass handlerClass{
        std::move(className), T::Messages(), {},
        [](const TServerServices &services, const std::string &name,
           TCVTCPConnectionManager &manager) -> std::unique_ptr<TCVRemoteProcHandler> {
            return std::make_unique<T>(services, name, manager);
        }};
    if constexpr (requires { T::Calls(); })
        for (const TCvCall<T> &call : T::Calls())
            handlerClass.Rules.emplace_back(call.Name, call.Rule);
    return handlerClass;
}

// The registered handler classes in order. A call name belongs to the first
// class that lists it, ignoring case.
//
// Not thread-safe while classes are added; afterwards (once the call server
// is active) any number of threads may look names up.
class TCvHandlerClasses {
public:
    struct TFound {
        const TCvHandlerClass *Class = nullptr;
        // The name as the class lists it.
        std::string RegisteredName;
    };

    // The names a Messages text lists: separated by commas, CR, LF or blanks.
    static std::vector<std::string> SplitMessages(std::string_view messages);

    void Add(TCvHandlerClass handlerClass);
    // Nothing when no class lists the name.
    std::optional<TFound> Find(std::string_view name) const;
    // The classes that list the name ignoring case, in order.
    std::vector<std::string> ClassesListing(std::string_view name) const;
    std::size_t Count() const { return FClasses.size(); }

private:
    struct TEntry {
        TCvHandlerClass Class;
        std::vector<std::string> Names;
    };
    std::vector<std::unique_ptr<TEntry>> FClasses;
};

} // namespace server
