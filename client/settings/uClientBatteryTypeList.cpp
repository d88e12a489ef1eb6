/*
 * Holds the battery catalogue on the client and exchanges its records with the server. New records
 * get their starting values from SetItemDefaults, and SaveItem turns zero coefficients into the
 * "no value" mark just before sending. Both change the record inside an update bracket.
 */
#include "client/settings/uClientBatteryTypeList.h"

#include "KroShare/uItem.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uItemVCL.h"
#include "protocol/uCvServerModule.h"

#include <memory>

using namespace kroshare;
using namespace protocol;

TClientBatteryTypeList::TClientBatteryTypeList() : TManagedItems(std::make_unique<TBatteryTypes>())
{
    Items().SetSortFields("Manufacturer,Model");
    ListenToMessages();
}

void TClientBatteryTypeList::SaveItem(int key)
{
    TBatteryType *type = GetITemByPKey(key);
    if (!type)
        return;
    {
        // The inner block closes this bracket before the server call, so the changes are complete
        // when the record is sent.
        TItemUpdate bracket(*type);
        using TGetter = double (TBatteryType::*)() const;
        using TSetter = void (TBatteryType::*)(double);
        // Getter and setter pairs let one loop treat all ten coefficients alike; a further
        // coefficient needs only another pair here.
        const std::pair<TGetter, TSetter> coefficients[] = {
            {&TBatteryType::GetCapStd, &TBatteryType::SetCapStd},   {&TBatteryType::GetK1, &TBatteryType::SetK1},
            {&TBatteryType::GetK2, &TBatteryType::SetK2},           {&TBatteryType::GetTempStd, &TBatteryType::SetTempStd},
            {&TBatteryType::GetTcompn, &TBatteryType::SetTcompn},   {&TBatteryType::GetRic, &TBatteryType::SetRic},
            {&TBatteryType::GetRio, &TBatteryType::SetRio},         {&TBatteryType::GetIstd, &TBatteryType::SetIstd},
            {&TBatteryType::GetKstd, &TBatteryType::SetKstd},       {&TBatteryType::GetVm, &TBatteryType::SetVm}};
        // With K1 at 10 and Ric at 0, K1 stays 10 and Ric becomes NoValue. The cached record
        // itself is changed, not a copy.
        for (const auto &[get, set] : coefficients)
            if ((type->*get)() == 0)
                (type->*set)(NoValue);
    }
    ServerCalls().SaveBatteryType(*type);
    EndAddMode();
}

int TClientBatteryTypeList::GetPrimaryKey(TItemClass itemClass)
{
    return ServerCalls().GetNextID(itemClass->ClassName());
}

std::string TClientBatteryTypeList::GetUpdateMessageString() const
{
    return "MLEVENT_BATTERYTYPEUPDATED";
}

std::string TClientBatteryTypeList::GetDeleteMessageString() const
{
    return "MLEVENT_BATTERYTYPEDELETED";
}

void TClientBatteryTypeList::LoadItem(int key, TItem &item)
{
    ServerCalls().GetBatteryType(key, static_cast<TBatteryType &>(item));
}

void TClientBatteryTypeList::DoDeleteItem(int key)
{
    ServerCalls().DeleteBatteryType(key);
}

// Only these four values are preset; a preset the user sets to 0 is still saved as NoValue.
void TClientBatteryTypeList::SetItemDefaults(TItem &item)
{
    auto &type = static_cast<TBatteryType &>(item);
    TItemUpdate bracket(type);
    type.SetK1(10);
    type.SetTcompn(0.01);
    type.SetTempStd(25);
    type.SetK2(10);
}

void TClientBatteryTypeList::DoLoadItems()
{
    ServerCalls().GetBatteryTypes(BatteryTypes());
}
