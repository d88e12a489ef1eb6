/*
 * Starts a Firebird transaction when the object is built and holds its interface pointer until a
 * commit, a rollback or the destructor ends it. A null pointer marks an object with nothing left
 * to end: it is set after a successful commit or rollback and in the source of a move. Savepoints
 * are plain SQL sent through ExecuteImmediate, so they belong to this same transaction.
 */
#include "KroShare/uFbTransaction.h"

#include "KroShare/uFbApi.h"
#include "KroShare/uKroLog.h"

#include <utility>

namespace kroshare {

namespace {

Firebird::ITransaction *StartTransaction(TFbAttachment &attachment)
{
    return FbApi::Call([&] {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        const std::unique_ptr<Firebird::IXpbBuilder, FbApi::TDisposer> tpb(
            FbApi::Util()->getXpbBuilder(status, Firebird::IXpbBuilder::TPB, nullptr, 0));
        tpb->insertTag(status, static_cast<unsigned char>(isc_tpb_write));
        tpb->insertTag(status, static_cast<unsigned char>(isc_tpb_read_committed));
        tpb->insertTag(status, static_cast<unsigned char>(isc_tpb_rec_version));
        // A lock conflict is reported at once as an error instead of waiting for the other
        // transaction.
        tpb->insertTag(status, static_cast<unsigned char>(isc_tpb_nowait));
        // The buffer belongs to the builder, so the transaction must start before tpb is disposed.
        return attachment.Get()->startTransaction(status, tpb->getBufferLength(status), tpb->getBuffer(status));
    });
}

} // namespace

TFbTransaction::TFbTransaction(TFbAttachment &attachment)
    : FAttachment(&attachment), FTransaction(StartTransaction(attachment))
{
}

// The source is left with null, so only one of the two destructors rolls back.
TFbTransaction::TFbTransaction(TFbTransaction &&other) noexcept
    : FAttachment(other.FAttachment), FTransaction(std::exchange(other.FTransaction, nullptr))
{
}

TFbTransaction::~TFbTransaction()
{
    Firebird::ITransaction *transaction = std::exchange(FTransaction, nullptr);
    if (!transaction)
        return;
    try {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        transaction->rollback(status);
        return;
    } catch (const Firebird::FbException &e) {
        // Building or logging the message may throw too, and an exception that leaves a destructor
        // ends the program.
        try {
            KroLog("Rolling back a transaction failed: " + FbApi::FormatStatus(e.getStatus()), kltError);
        } catch (...) {
        }
    } catch (...) {
    }
    // Reached only when the rollback threw; a successful one has already released the interface.
    transaction->release();
}

// A successful commit or rollback releases the interface; after a failure
// the transaction is still ours and still open.
void TFbTransaction::Commit()
{
    FbApi::Call([&] {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        FTransaction->commit(status);
    });
    // Skipped when the commit throws, so Active() stays true and the caller can still roll back.
    FTransaction = nullptr;
}

void TFbTransaction::Rollback()
{
    FbApi::Call([&] {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        FTransaction->rollback(status);
    });
    FTransaction = nullptr;
}

void TFbTransaction::ExecuteImmediate(std::string_view sql)
{
    const std::string text(sql);
    FbApi::Call([&] {
        FbApi::TStatus holder;
        auto *status = holder.Get();
        FAttachment->Get()->execute(status, FTransaction, static_cast<unsigned>(text.size()), text.c_str(), 3, nullptr,
                                    nullptr, nullptr, nullptr);
    });
}

void TFbTransaction::Savepoint(const std::string &name)
{
    ExecuteImmediate("SAVEPOINT " + name);
}

void TFbTransaction::ReleaseSavepoint(const std::string &name)
{
    ExecuteImmediate("RELEASE SAVEPOINT " + name);
}

void TFbTransaction::RollbackToSavepoint(const std::string &name)
{
    ExecuteImmediate("ROLLBACK TO SAVEPOINT " + name);
}

} // namespace kroshare
