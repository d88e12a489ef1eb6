#pragma once

#include "KroShare/uKroExceptions.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Firebird {
class FbException;
class IAttachment;
} // namespace Firebird

namespace kroshare {

// The client library ends every connection of the process as soon as SIGINT
// or SIGTERM arrives, while the program may still need them to stop in
// order. After this call it leaves those signals to the program's own
// handlers. Once, at program start.
void FbLeaveStopSignalsToTheProgram();

// A database failure that the framework itself reports (a missing column, a
// value that does not fit its parameter).
KRO_DECLARE_EXCEPTION(EDatabaseError, Exception);

// What a failed Firebird call reported: Firebird's formatted status text as
// the message, with the SQL code and the first GDS code for callers that
// tell one failure from another (a lock conflict, a unique-key violation).
class EFbErrorBase : public EDatabaseError {
public:
    EFbErrorBase(std::string message, int sqlCode, std::intptr_t gdsCode, bool connectionLost = false)
        : EDatabaseError(std::move(message)), FSQLCode(sqlCode), FGDSCode(gdsCode), FConnectionLost(connectionLost)
    {
    }

    int SQLCode() const noexcept { return FSQLCode; }
    std::intptr_t GDSCode() const noexcept { return FGDSCode; }
    // The attachment itself is gone (the network broke, the server or an
    // administrator ended it, the database was shut down): only a new
    // attachment helps.
    bool ConnectionLost() const noexcept { return FConnectionLost; }

private:
    int FSQLCode;
    std::intptr_t FGDSCode;
    bool FConnectionLost;
};

// Every failure of the Firebird client surfaces as this.
KRO_DECLARE_EXCEPTION(EFbError, EFbErrorBase);

// The database cannot be reached: an attachment was lost and a new one could
// not be made yet. Raised without trying while the next try is not due.
KRO_DECLARE_EXCEPTION(EDatabaseConnectionLost, EDatabaseError);

// Whether the failure means the attachment is gone (see ConnectionLost).
bool FbConnectionLost(const std::exception &e) noexcept;

// Turns the OO API's exception into ours; code that calls the OO API through
// a raw pointer catches Firebird::FbException and hands it here.
[[noreturn]] void RaiseFbError(const Firebird::FbException &e);

struct TFbConnectionParams {
    // A plain file path opens the embedded engine, "localhost:/path" goes
    // through the server.
    std::string Database;
    std::string User;
    std::string Password;
    std::string Role;              // empty: none
    std::string Charset = "NONE";  // the connection's character set
    unsigned PageSize = 8192;      // used when the database is created
};

// One attachment to a database. Move-only; the destructor detaches and
// never throws.
class TFbAttachment {
public:
    // Creates the database (SQL dialect 3) and stays attached to it.
    static TFbAttachment Create(const TFbConnectionParams &params);
    static TFbAttachment Attach(const TFbConnectionParams &params);

    ~TFbAttachment();
    TFbAttachment(TFbAttachment &&other) noexcept;
    TFbAttachment &operator=(TFbAttachment &&other) noexcept;

    // Both leave the object empty when they succeed; when they fail it stays
    // attached. Detaching an empty object does nothing.
    void Detach();
    void Drop();

    bool Attached() const noexcept { return FAttachment != nullptr; }
    Firebird::IAttachment *Get() const noexcept { return FAttachment; }

private:
    explicit TFbAttachment(Firebird::IAttachment *attachment) noexcept : FAttachment(attachment) {}
    static TFbAttachment Open(const TFbConnectionParams &params, bool create);
    void Close() noexcept;

    Firebird::IAttachment *FAttachment;
};

} // namespace kroshare
