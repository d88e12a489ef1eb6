#include "uModelClasses.h"

#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
#include "uVeltoLogItem.h"

void RegisterModelClasses()
{
    TCvR3300s::Register();
    TConnectionInfoes::Register();
    TConnectionInfoSockets::Register();
    TConnectionInfoComPorts::Register();
    TVeltoLogItems::Register();
}
