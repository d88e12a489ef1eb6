#include "client/foundation/uClientClasses.h"

#include "client/foundation/uDischargeEvent.h"

void RegisterClientClasses()
{
    TDischargeEvents::Register();
}
