/*
 * Connects call names to the handler classes that answer them and gives a running handler its
 * access to the connection. Add splits a class's message text once; Find then walks the classes in
 * the order they were added, so the first that lists a name wins, and hands back the listed
 * spelling for the caller to compare with the one it received. Handlers hold no packets
 * themselves: readers, writers and the engine all come from the connection manager they were built
 * with.
 */
#include "server/calls/uCVRemoteProcHandler.h"

#include "KroShare/uKroStrings.h"
#include "server/calls/uCVTCPConnectionManager.h"

#include <algorithm>

namespace server {

TCVRemoteProcHandler::TCVRemoteProcHandler(const TServerServices &services, std::string messageName,
                                           TCVTCPConnectionManager &connectionManager)
    : FServices(services), FMessageName(std::move(messageName)), FConnectionManager(connectionManager)
{
}

TCVRemoteProcHandler::~TCVRemoteProcHandler() = default;

void TCVRemoteProcHandler::Execute()
{
    throw ECVRemoteProcHandler(std::string(ClassName()) + " Please Override TCVRemoteProcHandler.Execute");
}

std::unique_ptr<TCvParamRIndyCompression> TCVRemoteProcHandler::NewReader()
{
    return FConnectionManager.Reader();
}

std::unique_ptr<TCvParamWIndyCompression> TCVRemoteProcHandler::NewWriter(bool pass)
{
    return FConnectionManager.Writer(pass);
}

std::string TCvVeltoServerRPCHandler::CombineRPCMessages(const std::vector<std::string_view> &names)
{
    std::string text;
    for (const std::string_view name : names) {
        if (!text.empty())
            text += "\r\n";
        text += name;
    }
    return text;
}

TVeltoServerEngine &TCvVeltoServerRPCHandler::GetEngine()
{
    // The engine belongs to the derived manager, so a handler run on a plain
    // TCVTCPConnectionManager ends with this exception.
    auto *manager = dynamic_cast<TCvVeltoServerConnectionManager *>(&ConnectionManager());
    if (!manager)
        throw ECVRemoteProcHandler("TCvVeltoServerRPCHandler: Connection Manager is incorrect class");
    return manager->Engine();
}

std::vector<std::string> TCvHandlerClasses::SplitMessages(std::string_view messages)
{
    std::vector<std::string> names;
    std::string name;
    const auto flush = [&] {
        // Empty pieces are dropped, so the CR LF that CombineRPCMessages writes acts as one
        // separator: "A\r\nB," gives A and B.
        if (!name.empty())
            names.push_back(std::move(name));
        name.clear();
    };
    for (const char c : messages) {
        if (c == ',' || c == '\r' || c == '\n' || c == ' ')
            flush();
        else
            name += c;
    }
    flush();
    return names;
}

void TCvHandlerClasses::Add(TCvHandlerClass handlerClass)
{
    auto entry = std::make_unique<TEntry>();
    // Split before the move below, which takes Messages along.
    entry->Names = SplitMessages(handlerClass.Messages);
    entry->Class = std::move(handlerClass);
    // Entries live on the heap, so the Class pointer that Find returns survives growth of the
    // vector.
    FClasses.push_back(std::move(entry));
}

std::optional<TCvHandlerClasses::TFound> TCvHandlerClasses::Find(std::string_view name) const
{
    for (const auto &entry : FClasses)
        for (const std::string &registered : entry->Names)
            if (SameText(registered, name))
                return TFound{&entry->Class, registered};
    return std::nullopt;
}

std::vector<std::string> TCvHandlerClasses::ClassesListing(std::string_view name) const
{
    std::vector<std::string> classes;
    for (const auto &entry : FClasses)
        if (std::ranges::any_of(entry->Names, [&](const std::string &listed) { return SameText(listed, name); }))
            classes.push_back(entry->Class.ClassName);
    return classes;
}

} // namespace server
