#pragma once

#include "KroShare/uKroExceptions.h"
#include "server/controllers/r3302/uJSONUtils.h"
#include "server/settings/uServerNamespace.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace server {

class TR3302Connection;

// How every request of an R3302 fails: the message is that of the failure
// underneath (a transport error's class name, a missing member, ...).
KRO_DECLARE_EXCEPTION(ECvR3302RequestError, Exception);

// One call of the R3302 API. A request is made on a connection with its
// inputs, run once with Execute, and then its results are read; they are
// only valid after Execute returned normally.
//
// Not thread-safe: one thread makes, runs and reads a request. The
// connection serialises the exchanges of all requests that share it.
class TR3302Request {
public:
    // The connection must outlive the request.
    explicit TR3302Request(TR3302Connection &connection) : FConnection(connection) {}
    virtual ~TR3302Request() = default;
    TR3302Request(const TR3302Request &) = delete;
    TR3302Request &operator=(const TR3302Request &) = delete;

    // Runs the request. Every failure of the system's exception family
    // (transport, connection, reading the reply) becomes
    // ECvR3302RequestError with the same message; others pass unchanged.
    void Execute();

    // The tolerant field readers of TJSONUtils.
    static bool CheckJSONFieldByName(const nlohmann::json *object, std::string_view name)
    {
        return TJSONUtils::CheckJSONFieldByName(object, name);
    }
    static bool CheckJSONFieldByIndex(const nlohmann::json *list, int index)
    {
        return TJSONUtils::CheckJSONFieldByIndex(list, index);
    }
    static std::string ReadJSONStringByName(const nlohmann::json *object, std::string_view name,
                                            std::string_view defaultValue)
    {
        return TJSONUtils::ReadJSONStringByName(object, name, defaultValue);
    }
    static std::string ReadJSONStringByIndex(const nlohmann::json *list, int index, std::string_view defaultValue)
    {
        return TJSONUtils::ReadJSONStringByIndex(list, index, defaultValue);
    }
    static int ReadJSONNumber(const nlohmann::json *object, std::string_view name, int defaultValue)
    {
        return TJSONUtils::ReadJSONNumber(object, name, defaultValue);
    }

protected:
    virtual void DoExecute() = 0;

    TR3302Connection &Connection() const { return FConnection; }

private:
    TR3302Connection &FConnection;
};

} // namespace server
