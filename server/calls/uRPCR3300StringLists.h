#pragma once

#include "KroShare/uIntegerList.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/engine/uVeltoServerEngine.h"

// The shape of the calls that send a controller id and its string numbers
// and get one record list back from one engine read.
template <typename TList, void (TVeltoServerEngine::*Read)(int, const TIntegerList &, TList &)>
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
    (h.GetEngine().*Read)(r3300Id, stringNumbers, list);
    const auto writer = h.NewWriter(true);
    writer->AddItems(list);
    writer->Commit();
}
