/*
 * Queries the matching event keys first, then has a collector fetch the events for them; FLoading
 * turns away a second Load until the collector's callback or Cancel clears it.
 */
#include "client/shell/uEventsQuery.h"

#include "protocol/uCvServerModule.h"

using namespace protocol;

TEventsQuery::TEventsQuery(QObject *owner) : FOwner(owner) {}

TEventsQuery::~TEventsQuery()
{
    FLoader.reset();
}

void TEventsQuery::Load(TCvServerModule &module)
{
    if (FLoading)
        return;
    // The old collector was given FKeys and FEvents, so it goes before they are emptied.
    FLoader.reset();
    FKeys.Clear();
    FEvents.Clear();
    FLoadFailure = false;
    module.GetEventHistory(FR3300ID, FStartDateTime, FEndDateTime, FAlarmType, Any, FSeverity, FStringState,
                           FStringNumber, FMonoblockNumber, FReadingState, FKeys);
    if (FKeys.Count() == 0)
        return;
    FLoading = true;
    FLoader = std::make_unique<TItemCollector>(
        FKeys, FEvents, FOwner,
        [this](TItemCollector &collector) {
            FLoadFailure = collector.LoadFailure();
            FLoading = false;
        },
        TItemCollectorOptions{.CallName = "RPC_GETEVENTSBYID", .BatchSize = 100});
}

void TEventsQuery::Cancel()
{
    FLoader.reset();
    // Left set, this would make the next Load return at once.
    FLoading = false;
}
