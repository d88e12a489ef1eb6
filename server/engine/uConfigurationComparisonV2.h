#pragma once

// The two sides of a site configuration comparison: the configuration of a
// stored site, and the one an item XML document (an exported site
// structure) describes.

#include "model/exports/uExportItem.h"
#include "model/exports/uItemXmlReader.h"
#include "server/engine/uConfigurationComparatorV2.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>
#include <string_view>

namespace server {

class TVeltoServerEngine;

// Loads a stored site: its controller, site record, connection settings,
// every battery type of the database and the controller's device inputs
// (from the device-input store), and owns them. One thread at a time.
class TConfigurationComparisonFromDatabaseV2 {
public:
    // Reads through the engine, which must outlive the loader.
    explicit TConfigurationComparisonFromDatabaseV2(TVeltoServerEngine &engine);

    // The first controller not deleted whose site name equals the name
    // without regard to case; false, with nothing loaded, when there is none.
    bool LoadFromDatabase(const std::string &siteName);
    const TConfigurationComparisonObjectV2 &GetComparisonObject() const { return FComparisonObject; }

private:
    // The controller's key; -1 when none has the name.
    int GetSiteID(const std::string &siteName);
    void LoadConfiguration(int r3300Id);

    TVeltoServerEngine &FEngine;
    std::unique_ptr<TCvR3300> FR3300;
    std::unique_ptr<TSiteInfo> FSiteInfo;
    std::unique_ptr<TConnectionInfo> FConnInfo;
    TBatteryTypes FBatteryTypes;
    TDeviceInputs FDeviceInputs;
    TConfigurationComparisonObjectV2 FComparisonObject;
};

// Reads an item XML document and takes its configuration: the first
// controller, site record and connection settings of its export record, its
// battery types, and copies of its inputs of the six compared kinds, in the
// order monoblock voltages, ambient temperatures, string voltages, currents,
// ohmic values, post temperatures. The document does not carry the device
// type and connection text of most input kinds, so each copy gets those of
// its class and its string and monoblock numbers; every record counts as
// stored, as the database's do, so that equal configurations compare equal.
// Owns its reader, the records read and the copies. One thread at a time.
class TConfigurationComparisonFromXmlFileV2 {
public:
    TConfigurationComparisonFromXmlFileV2();

    // False, the configuration left empty, when the document lacks a
    // controller, a site record or connection settings. A document the
    // reader cannot read raises its error.
    bool LoadFromString(std::string_view xml);
    const TConfigurationComparisonObjectV2 &GetComparisonObject() const { return FComparisonObject; }

private:
    bool LoadConfigurationPointers();
    void AddDeviceInputs(const TExportItem &exportItem);

    TItemXmlReader FItemXmlReader;
    TExportItems FItems;
    TDeviceInputs FDeviceInputs;
    TConfigurationComparisonObjectV2 FComparisonObject;
};

} // namespace server
