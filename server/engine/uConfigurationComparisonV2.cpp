/*
 * Fills a comparison object from one of two sources, the database by site name or an item XML
 * string. Each loader keeps the records itself and exposes only pointers to them, so the object is
 * emptied before the records behind it are replaced and filled once the new ones are there. Both
 * report false when the source lacks the site.
 */
#include "server/engine/uConfigurationComparisonV2.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroStrings.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/engine/uVeltoServerEngine.h"

namespace server {

// ---- TConfigurationComparisonFromDatabaseV2 ----

TConfigurationComparisonFromDatabaseV2::TConfigurationComparisonFromDatabaseV2(TVeltoServerEngine &engine)
    : FEngine(engine)
{
}

bool TConfigurationComparisonFromDatabaseV2::LoadFromDatabase(const std::string &siteName)
{
    // An unknown name returns before anything is reset, so the records of an earlier load stay in
    // place.
    const int r3300Id = GetSiteID(siteName);
    if (r3300Id == -1)
        return false;
    LoadConfiguration(r3300Id);
    return true;
}

int TConfigurationComparisonFromDatabaseV2::GetSiteID(const std::string &siteName)
{
    TCvR3300s controllers;
    FEngine.Sites().GetR3300sFromDB(controllers, false);
    for (const TCvR3300 *controller : controllers.Records())
        if (SameText(controller->GetSiteName(), siteName))
            return controller->GetR3300ID();
    return -1;
}

void TConfigurationComparisonFromDatabaseV2::LoadConfiguration(int r3300Id)
{
    // The old pointers go first: the assignments below replace the records they refer to, and a
    // load that throws midway would otherwise leave them dangling.
    FComparisonObject = {};
    FR3300 = FEngine.Sites().GetR3300(r3300Id);
    FSiteInfo = FEngine.Sites().GetSiteInfoForR3300(r3300Id);
    // The controller holds the connection's ID, so it has to be loaded first; without a controller
    // there is no connection either.
    FConnInfo = FR3300 ? FEngine.Connections().GetConnectionInfo(FR3300->GetConnectionInfoID()) : nullptr;
    FBatteryTypes.Clear();
    FEngine.Catalogue().GetBatteryTypes(FBatteryTypes);
    FDeviceInputs.Clear();
    TIntegerList keys;
    FEngine.DeviceInputs().GetDeviceInputIDsForR3300(r3300Id, keys, false);
    FEngine.DeviceInputs().GetDeviceInputsByID(keys, &FDeviceInputs, false);
    FComparisonObject = {FR3300.get(), FSiteInfo.get(), FConnInfo.get(), &FBatteryTypes, &FDeviceInputs};
}

// ---- TConfigurationComparisonFromXmlFileV2 ----

TConfigurationComparisonFromXmlFileV2::TConfigurationComparisonFromXmlFileV2()
{
    FComparisonObject.DeviceInputs = &FDeviceInputs;
}

bool TConfigurationComparisonFromXmlFileV2::LoadFromString(std::string_view xml)
{
    // The pointers refer into FItems and must be dropped before it is cleared. The input list is
    // attached again at once, so a failed load shows it empty, not nullptr.
    FComparisonObject = {};
    FDeviceInputs.Clear();
    FComparisonObject.DeviceInputs = &FDeviceInputs;
    FItems.Clear();
    FItemXmlReader.LoadItemsFromXmlString(FItems, xml);
    return LoadConfigurationPointers();
}

bool TConfigurationComparisonFromXmlFileV2::LoadConfigurationPointers()
{
    if (FItems.Count() == 0)
        return false;
    // Only the first export item is used, and from it only the first controller, site and
    // connection. All three are checked before a pointer is set, so a document lacking one leaves
    // all of them nullptr.
    const TExportItem &exportItem = *FItems.GetItem(0);
    if (exportItem.GetCvR3300s().Count() == 0 || exportItem.GetSiteInfoes().Count() == 0 ||
        exportItem.GetConnectionInfoes().Count() == 0)
        return false;
    FComparisonObject.R3300 = exportItem.GetCvR3300s().GetItem(0);
    FComparisonObject.SiteInfo = exportItem.GetSiteInfoes().GetItem(0);
    FComparisonObject.ConnInfo = exportItem.GetConnectionInfoes().GetItem(0);
    FComparisonObject.BatteryTypes = &exportItem.GetBatteryTypes();
    AddDeviceInputs(exportItem);
    return true;
}

void TConfigurationComparisonFromXmlFileV2::AddDeviceInputs(const TExportItem &exportItem)
{
    const TItems *lists[] = {
        &exportItem.GetDeviceInputMonoblockVoltages(), &exportItem.GetDeviceInputAmbientTemperatures(),
        &exportItem.GetDeviceInputStringVoltages(),    &exportItem.GetDeviceInputCurrents(),
        &exportItem.GetDeviceInputImpedances(),        &exportItem.GetDeviceInputMBPostTemps(),
    };
    for (const TItems *list : lists)
        for (const auto &record : *list) {
            const auto &source = static_cast<const TDeviceInput &>(*record);
            // The copy gets the source's exact class, because the comparator pairs inputs by
            // class.
            TDeviceInput &copy = *FDeviceInputs.Add(source.ItemClass());
            {
                TItemUpdate bracket(copy, false);
                copy.Assign(source);
                // These follow Assign so that the type text and connection string derived from the
                // class and the numbers are the ones that stand.
                copy.SetDeviceType(DIClassToStringID(source.ItemClass()));
                copy.SetConnectionString(EncodeMBConnString(source.GetMBStringNum(), source.GetMBNum()));
            }
            // CompareItem also reports differing record states, so each copy ends as isPersistent
            // whatever state the copying left.
            copy.ForceState(isPersistent);
        }
}

} // namespace server
