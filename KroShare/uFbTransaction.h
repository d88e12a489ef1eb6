#pragma once

#include "KroShare/uFbClient.h"

#include <string>
#include <string_view>

namespace Firebird {
class ITransaction;
}

namespace kroshare {

// One transaction on an attachment: read committed with record versions,
// no wait on locks, read and write, as every program of the system uses.
// Move-only; a transaction still active when the object goes is rolled back.
class TFbTransaction {
public:
    explicit TFbTransaction(TFbAttachment &attachment);
    ~TFbTransaction();
    TFbTransaction(TFbTransaction &&other) noexcept;
    TFbTransaction &operator=(TFbTransaction &&other) = delete;
    TFbTransaction(const TFbTransaction &) = delete;

    bool Active() const noexcept { return FTransaction != nullptr; }
    void Commit();
    void Rollback();

    // A statement without parameters or result, sent as it stands (DDL,
    // procedure texts whose colons belong to the procedure).
    void ExecuteImmediate(std::string_view sql);

    // Savepoints let a nested unit of work be undone without the rest.
    void Savepoint(const std::string &name);
    void ReleaseSavepoint(const std::string &name);
    void RollbackToSavepoint(const std::string &name);

    TFbAttachment &Attachment() const { return *FAttachment; }
    Firebird::ITransaction *Get() const noexcept { return FTransaction; }

private:
    TFbAttachment *FAttachment;
    Firebird::ITransaction *FTransaction;
};

} // namespace kroshare
