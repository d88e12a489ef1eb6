/*
 * Registers the server's own record classes one after another, then the memory download readers,
 * so that a program has one call to make instead of one for each unit.
 */
#include "server/uServerClasses.h"

#include "model/rules/uR3300AlarmType.h"
#include "model/rules/uSHIDLookup.h"
#include "model/rules/uSensorData.h"
#include "model/rules/uSensorMBData.h"
#include "server/controllers/r3302/uCSVDownloadData.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3302/uCvR3302ConnMgrItem.h"
#include "server/controllers/r3300/uMemoryDownloadReaders.h"

namespace server {

void RegisterServerClasses()
{
    TSHIDLookups::Register();
    TR3300AlarmTypes::Register();
    TSensorDatas::Register();
    TSensorMBDatas::Register();
    TCvR3300ConnMgrItems::Register();
    TCvR3302ConnMgrItems::Register();
    TCSVDownloadDatas::Register();
    RegisterMemoryDownloadReaders();
}

} // namespace server
