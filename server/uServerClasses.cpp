#include "server/uServerClasses.h"

#include "server/alarms/uSHIDLookup.h"
#include "server/controllers/uCvR3300ConnectionMgr.h"

void RegisterServerClasses()
{
    TSHIDLookups::Register();
    TCvR3300ConnMgrItems::Register();
}
