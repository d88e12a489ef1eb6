/*
 * Fills a configuration holder from record XML: a text or file is read into export items, and the
 * records of the first item are copied into the details. The two load methods differ only in the
 * reader call and meet in Populate, which passes the item to PopulateConfiguration. Reading
 * finishes before the details are touched. Device inputs are appended while the single records are
 * overwritten, so a second load into the same details adds to the inputs already there.
 */
#include "importexport/uSiteConfigurationDetails.h"

#include "model/rules/uDeviceInputUtils.h"

namespace importexport {

TSiteConfigurationDetails::TSiteConfigurationDetails()
    : FR3300(TCvR3300::Create()), FSiteInfo(TSiteInfo::Create()), FConnInfo(TConnectionInfo::Create())
{
    // Made records stay in their creation bracket until closed.
    FR3300->EndUpdate();
    FSiteInfo->EndUpdate();
    FConnInfo->EndUpdate();
}

// A null pointer is ignored, so ConnInfo can dereference the member without a check. A replacement
// destroys the old record, and references taken from ConnInfo earlier must not be used after it.
void TSiteConfigurationDetails::SetConnInfo(std::unique_ptr<TConnectionInfo> connInfo)
{
    if (connInfo)
        FConnInfo = std::move(connInfo);
}

namespace {

// Creates the copy from the source's runtime class; T only names the pointer type handed back. The
// caller must pick a T that the source really is, because the static_cast does not check it.
template <typename T>
std::unique_ptr<T> CopyOf(const TItem &source)
{
    std::unique_ptr<TItem> copy = source.ItemClass()->Create();
    {
        // The inner scope ends the bracket before ownership of the copy moves to the caller.
        TItemUpdate bracket(*copy, false);
        copy->Assign(source);
    }
    return std::unique_ptr<T>(static_cast<T *>(copy.release()));
}

} // namespace

void TSiteConfigurationFromXML::LoadConfigurationFromString(std::string_view xmlText,
                                                            TSiteConfigurationDetails &details) const
{
    TExportItems items;
    TItemXmlReader(FCipher.Settings).LoadItemsFromXmlData(items, xmlText, FCipher.PassPhrase);
    Populate(items, details);
}

void TSiteConfigurationFromXML::LoadConfiguration(const std::string &fileName, TSiteConfigurationDetails &details) const
{
    TExportItems items;
    TItemXmlReader(FCipher.Settings).LoadItemsFromXmlFile(items, fileName, FCipher.PassPhrase);
    Populate(items, details);
}

void TSiteConfigurationFromXML::Populate(TExportItems &items, TSiteConfigurationDetails &details) const
{
    // The item reader answers its one (then empty) export item also for a
    // document that holds none; an empty list would raise the index error.
    PopulateConfiguration(*static_cast<TExportItem *>(items.GetItem(0)), details);
}

void TSiteConfigurationFromXML::PopulateConfiguration(const TExportItem &item, TSiteConfigurationDetails &details)
{
    // A kind the item lacks leaves what the details already held, which for new details is the
    // empty record made by the constructor.
    if (!item.GetCvR3300s().IsEmpty()) {
        const TCvR3300 &r3300 = *static_cast<const TCvR3300 *>(item.GetCvR3300s().GetItem(0));
        details.SetSiteName(r3300.GetSiteName());
        details.R3300().Assign(r3300);
    }
    if (!item.GetSiteInfoes().IsEmpty())
        details.SiteInfo().Assign(*item.GetSiteInfoes().GetItem(0));
    // The connection is replaced, not assigned into like the two records above, because its class
    // comes from the file.
    if (!item.GetConnectionInfoes().IsEmpty())
        details.SetConnInfo(CopyOf<TConnectionInfo>(*item.GetConnectionInfoes().GetItem(0)));

    // The item keeps one list per kind, and these calls set the order of the inputs in the
    // details. A kind without a line here is not loaded.
    TDeviceInputs &inputs = details.DeviceInputs();
    AddDeviceInputs(inputs, item.GetDeviceInputMonoblockVoltages());
    AddDeviceInputs(inputs, item.GetDeviceInputAmbientTemperatures());
    AddDeviceInputs(inputs, item.GetDeviceInputStringVoltages());
    AddDeviceInputs(inputs, item.GetDeviceInputCurrents());
    AddDeviceInputs(inputs, item.GetDeviceInputImpedances());
    AddDeviceInputs(inputs, item.GetDeviceInputMBPostTemps());
    AddDeviceInputs(inputs, item.GetDeviceInputHumidities());
    AddDeviceInputs(inputs, item.GetDeviceInputCurrentRipples());
    AddDeviceInputs(inputs, item.GetDeviceInputMonoblockVoltageVariations());
    AddDeviceInputs(inputs, item.GetDeviceInputImpedanceVariations());
    AddDeviceInputs(inputs, item.GetDeviceInputMBPostTempVariations());
    AddDeviceInputs(inputs, item.GetDeviceInputStringVoltageVariations());
    AddDeviceInputs(inputs, item.GetDeviceInputMedianAmbientTemps());
    AddDeviceInputs(inputs, item.GetDeviceInputMedianBlockTemps());
    AddDeviceInputs(inputs, item.GetDeviceInputMBVoltageRipples());
    AddDeviceInputs(inputs, item.GetDeviceInputOhmicVariations());
    AddDeviceInputs(inputs, item.GetDeviceInputOhmicBaselines());
    AddDeviceInputs(inputs, item.GetDeviceInputOhmicRises());
    AddDeviceInputs(inputs, item.GetDeviceInputMBAmbientTemps());
    AddDeviceInputs(inputs, item.GetDeviceInputAmbientToBlockTemps());
}

void TSiteConfigurationFromXML::AddDeviceInputs(TDeviceInputs &dest, const TItems &source)
{
    for (const auto &item : source) {
        auto &input = *static_cast<TDeviceInput *>(dest.Add(item->ItemClass()));
        TItemUpdate bracket(input, false);
        input.Assign(*item);
        // The file's own texts are not trusted: both follow from the input's
        // class and position.
        input.SetDeviceType(DIClassToStringID(input.ItemClass()));
        // Both texts are set after Assign, which would otherwise overwrite them; the string and
        // block numbers used here are those just copied.
        input.SetConnectionString(EncodeMBConnString(input.GetMBStringNum(), input.GetMBNum()));
    }
}

} // namespace importexport
