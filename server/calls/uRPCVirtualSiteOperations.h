#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uItems.h"
#include "server/calls/uRPCVirtualSiteHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// One call of the virtual-site handler, the operation that answers it and
// who may make it: the operation reads the request from the handler, does
// the work and writes the reply; what it raises becomes the call's error
// reply.
using TVirtualSiteOperationEntry = TCvCall<TRPCVirtualSiteHandler>;

// The operation families of the virtual-site handler, each in a unit of its
// own; a name is answered by exactly one of them.

// Configuration updates, limits and notification jobs, version information,
// creating and synchronising device inputs, device-input queries
// (uRPCVirtualSiteConfig).
std::span<const TVirtualSiteOperationEntry> VirtualSiteConfigOperations();
// Keys and records of the join tables and string groups
// (uRPCVirtualSiteJoins).
std::span<const TVirtualSiteOperationEntry> VirtualSiteJoinOperations();
// Data headers, details, summaries, data points and the live blocks read
// from the controller (uRPCVirtualSiteData).
std::span<const TVirtualSiteOperationEntry> VirtualSiteDataOperations();

// The replies most operations end with.
namespace VirtualSiteReplies {

inline void Boolean(TRPCVirtualSiteHandler &h, bool value)
{
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(value);
    writer->Commit();
}

inline void Integers(TRPCVirtualSiteHandler &h, const TIntegerList &list)
{
    const auto writer = h.NewWriter(true);
    writer->AddIntegers(list);
    writer->Commit();
}

inline void Items(TRPCVirtualSiteHandler &h, const TItems &items)
{
    const auto writer = h.NewWriter(true);
    writer->AddItems(items);
    writer->Commit();
}

} // namespace VirtualSiteReplies

} // namespace server
