#pragma once

#include "KroShare/uFbTransaction.h"

#include <type_traits>

using namespace kroshare;

namespace services {

// Runs one operation of the maintenance helpers in a transaction of its own
// on the attachment, committed when the work returns; a failure rolls it
// back and reaches the caller. Statements the work makes end with it, so
// none is open at the commit.
template <typename TWork>
auto InOwnTransaction(TFbAttachment &database, TWork work)
{
    TFbTransaction transaction(database);
    if constexpr (std::is_void_v<std::invoke_result_t<TWork, TFbTransaction &>>) {
        work(transaction);
        transaction.Commit();
    } else {
        auto result = work(transaction);
        transaction.Commit();
        return result;
    }
}

} // namespace services
