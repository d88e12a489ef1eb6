#include "server/uServerClasses.h"

#include "server/alarms/uR3300AlarmType.h"
#include "server/alarms/uSHIDLookup.h"
#include "server/alarms/uSensorData.h"
#include "server/alarms/uSensorMBData.h"
#include "server/controllers/uCSVDownloadData.h"
#include "server/controllers/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3302ConnMgrItem.h"
#include "server/controllers/uMemoryDownloadReaders.h"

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
