#pragma once

#include "KroShare/uIntegerList.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerNamespace.h"

#include <type_traits>
#include <utility>

namespace server {

// The shape of the calls that send a controller id and its string numbers
// and get one record list back from one read of an engine's store (Store,
// e.g. &TVeltoServerEngine::RealTime).
template <auto Store>
using TStoreOf = std::remove_reference_t<decltype((std::declval<TVeltoServerEngine &>().*Store)())>;
template <typename TList, auto Store, void (TStoreOf<Store>::*Read)(int, const TIntegerList &, TList &)>
void StringsToList(TRPCR3300Handler &h)
{
    int r3300Id = 0;
    TIntegerList stringNumbers;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        reader->GetIntegers(stringNumbers);
    }
    TList list;
    ((h.GetEngine().*Store)().*Read)(r3300Id, stringNumbers, list);
    const auto writer = h.NewWriter(true);
    writer->AddItems(list);
    writer->Commit();
}

} // namespace server
