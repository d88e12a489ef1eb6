#include "server/uServerClasses.h"

#include "server/alarms/uSHIDLookup.h"

void RegisterServerClasses()
{
    TSHIDLookups::Register();
}
