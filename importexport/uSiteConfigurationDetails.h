#pragma once

#include "importexport/uImportExportNamespace.h"
#include "model/exports/uExportItem.h"
#include "model/exports/uItemXmlReader.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"

#include <memory>
#include <string>
#include <string_view>

namespace importexport {

// One system's configuration as an import or configuration file gives it:
// the controller, site and connection records, the device inputs, the
// system name and the controller's address. A plain holder with no change
// tracking, never stored or sent; one thread at a time.
class TSiteConfigurationDetails {
public:
    TSiteConfigurationDetails();
    TSiteConfigurationDetails(const TSiteConfigurationDetails &) = delete;
    TSiteConfigurationDetails &operator=(const TSiteConfigurationDetails &) = delete;

    const std::string &SiteName() const { return FSitename; }
    void SetSiteName(std::string name) { FSitename = std::move(name); }

    TCvR3300 &R3300() { return *FR3300; }
    const TCvR3300 &R3300() const { return *FR3300; }
    TSiteInfo &SiteInfo() { return *FSiteInfo; }
    const TSiteInfo &SiteInfo() const { return *FSiteInfo; }
    // Of the base class until a reader puts a copy of a file's record here,
    // which keeps that record's class.
    TConnectionInfo &ConnInfo() { return *FConnInfo; }
    const TConnectionInfo &ConnInfo() const { return *FConnInfo; }
    void SetConnInfo(std::unique_ptr<TConnectionInfo> connInfo);

    TDeviceInputs &DeviceInputs() { return FDeviceInputs; }
    const TDeviceInputs &DeviceInputs() const { return FDeviceInputs; }

    const std::string &DefaultIPAddress() const { return FDefaultIPAddress; }
    void SetDefaultIPAddress(std::string address) { FDefaultIPAddress = std::move(address); }

private:
    std::string FSitename;
    std::unique_ptr<TCvR3300> FR3300;
    std::unique_ptr<TSiteInfo> FSiteInfo;
    std::unique_ptr<TConnectionInfo> FConnInfo;
    TDeviceInputs FDeviceInputs;
    std::string FDefaultIPAddress = "0.0.0.0";
};

// How encrypted record XML files are opened: the reader's marker, salt and
// initial vector (installation settings without built-in values) and the
// pass phrase. Empty: every file is read as plain XML.
struct TSiteXmlFileCipher {
    TItemXmlCipherSettings Settings;
    std::string PassPhrase;
};

// Turns a record XML site structure (one export item holding the controller,
// site and connection records and the device inputs) into configuration
// details. Holds nothing between loads; one thread at a time.
class TSiteConfigurationFromXML {
public:
    TSiteConfigurationFromXML() = default;
    explicit TSiteConfigurationFromXML(TSiteXmlFileCipher cipher) : FCipher(std::move(cipher)) {}

    // Read the records, then fill the details from the first export item.
    // A document that is no record XML raises the reader's error and leaves
    // the details as they were; one without an export item fills nothing.
    // The text may also be the bytes of an encrypted file (an archive's
    // entry), which the cipher opens.
    void LoadConfigurationFromString(std::string_view xmlText, TSiteConfigurationDetails &details) const;
    // The same from a plain or encrypted record XML file.
    void LoadConfiguration(const std::string &fileName, TSiteConfigurationDetails &details) const;

    // The first controller, site and connection records (each kind only
    // when the item has one) and every device input, added by kind.
    static void PopulateConfiguration(const TExportItem &item, TSiteConfigurationDetails &details);
    // Appends a copy of each input of `source`, with its device type and
    // connection text rebuilt from its class and position.
    static void AddDeviceInputs(TDeviceInputs &dest, const TItems &source);

private:
    void Populate(TExportItems &items, TSiteConfigurationDetails &details) const;

    const TSiteXmlFileCipher FCipher{};
};

} // namespace importexport
