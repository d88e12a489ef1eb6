#include "tools/upgradecheck/uRegisterData.h"

KRO_ITEM_IMPLEMENTATION(TRegisterData, TRegisterData_Rules, "RegisterData", "RegisterDataID", 21,
                        TRegisterData_FIELDS)

void RegisterUpgradeClasses()
{
    TRegisterDatas::Register();
}

void UnRegisterUpgradeClasses()
{
    TRegisterDatas::UnRegister();
}
