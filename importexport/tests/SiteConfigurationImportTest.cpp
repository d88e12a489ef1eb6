/*
 * Writes small XML, zip and 7z site files, imports them into a scratch database and checks the
 * site, connection and input records stored there. On the full path a helper makes the file,
 * GetImportSiteId finds or adds the site it names, and UpdateSiteConfiguration loads the inputs
 * under the key that call answered. Other tests stop after the first step, work on the site lookup
 * directly, or call LoadConfiguration to fill a details holder without looking at the database.
 * Stored records are loaded back by key, so the checks see what was saved.
 */
#include "importexport/tests/SiteStructureFiles.h"
#include "importexport/uImporterSiteConfigurator.h"
#include "importexport/uSiteConfigurationControl.h"
#include "KroShare/uIntegerList.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace importexport;

using namespace SiteStructureFiles;

namespace {

// Configurator and the default argument of Zip share this password, so an archive made without
// naming one can be opened. The wrong-password case has to pass a different one.
constexpr const char *ZipPassword = "Zip Pass 1";

// The configurator on a scratch database with the device-input store loaded,
// and a folder for the files each test makes.
class SiteConfigurationImport : public EngineDataDatabase {
protected:
    SiteConfigurationImport() { LoadStore(); }

    // Working is handed over as a path and is not created here, which lets the 7z test check that
    // an import left no such folder behind.
    TImporterSiteConfigurator Configurator() { return {FEngine, FFolder.File("Working"), ZipPassword}; }

    // A second call with the same name writes to the same path, so one test can offer the
    // configurator a changed site name under an unchanged file name.
    std::string SiteStructure(const std::string &siteName, const std::string &name = "SITE STRUCTURE.xml")
    {
        const std::string file = FFolder.File(name);
        WriteSiteStructure(file, siteName);
        return file;
    }

    // A zip of the named contents under the configurator's password (or `password`).
    std::string Zip(const std::string &name, const std::map<std::string, std::string> &entries,
                    const std::string &password = ZipPassword)
    {
        const std::string file = FFolder.File(name);
        TZipArchiveWriter writer(file, password);
        // The map yields its entries sorted by name, whatever order the caller listed them in.
        // Tests that depend on which entry comes first must reckon with this order.
        for (const auto &[entryName, contents] : entries)
            writer.AddData(entryName, contents);
        writer.Save();
        return file;
    }

    // A 7z archive made by the 7-Zip program of the named contents.
    std::string SevenZip(const std::string &name, const std::map<std::string, std::string> &entries)
    {
        const std::string file = FFolder.File(name);
        // EXPECT is used because an ASSERT macro cannot leave a function that returns a value. If
        // the 7-Zip program is absent or fails, the test is marked failed but still goes on with
        // the path.
        EXPECT_TRUE(Write7z(file, FFolder / (name + ".d"), entries)) << file;
        return file;
    }

    std::vector<std::unique_ptr<TDeviceInput>> StoredInputs(int siteId)
    {
        TIntegerList keys;
        // The engine answers keys alone. Each record is then loaded by its key, so the result has
        // one entry per key, in the order of the list.
        FEngine.DeviceInputs().GetDeviceInputIDsForR3300(siteId, keys, true);
        std::vector<std::unique_ptr<TDeviceInput>> inputs;
        for (int i = 0; i < keys.Count(); ++i)
            inputs.push_back(Loaded<TDeviceInput>(keys.Get(i)));
        return inputs;
    }

    TTempFolder FFolder;
};

// The file offers key 7, hardware version 3.0.0 and host 192.168.5.5. None of these may reach the
// new site, which takes only its name from the file and gets fixed virtual values and a local
// address.
TEST_F(SiteConfigurationImport, UnknownR3300SiteFromXmlIsAddedVirtualWithADisabledLocalSocket)
{
    TImporterSiteConfigurator configurator = Configurator();
    const int siteId = configurator.GetImportSiteId(SiteStructure("North"));

    const std::unique_ptr<TCvR3300> r3300 = Loaded<TCvR3300>(siteId);
    // Stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(r3300, nullptr);
    EXPECT_EQ(r3300->GetSiteName(), "North");
    EXPECT_EQ(r3300->GetMonitorType(), 1);
    EXPECT_EQ(r3300->GetHardwareVersion(), "Virtual");
    EXPECT_EQ(r3300->GetSoftwareVersion(), "Virtual");
    EXPECT_FALSE(r3300->GetDeleted());
    // Loading the socket through the key held by the controller also proves that the two records
    // are linked.
    const std::unique_ptr<TConnectionInfoSocket> socket =
        Loaded<TConnectionInfoSocket>(r3300->GetConnectionInfoID());
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->GetHost(), "127.0.0.1");
    EXPECT_EQ(socket->GetPort(), 10001);
    EXPECT_FALSE(socket->GetEnabled());
    EXPECT_EQ(socket->GetMonitorType(), 1);
    EXPECT_EQ(Count(&TSiteInfo::StaticClass()), 1);

    // Found again by its exact name; a name differing in case is another site.
    EXPECT_EQ(configurator.GetImportSiteId(SiteStructure("North")), siteId);
    const int other = configurator.GetImportSiteId(SiteStructure("NORTH"));
    EXPECT_NE(other, siteId);
    EXPECT_EQ(Loaded<TCvR3300>(other)->GetSiteName(), "NORTH");
    // Three calls leave two controllers: the repeated North added none.
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 2);
}

TEST_F(SiteConfigurationImport, ADeletedSiteOfTheNameIsNotFound)
{
    TSiteConfigurationControl control(FEngine);
    const int first = control.AddNetworkSite("West", 1, 10001, "127.0.0.1");
    std::unique_ptr<TCvR3300> r3300 = Loaded<TCvR3300>(first);
    r3300->SetDeleted(true);
    {
        // The access lock lives only in this block, so it is released before the control looks the
        // name up again.
        TKroItemAccessLock access;
        access->PutInstance(*r3300);
    }
    EXPECT_EQ(control.FindMonitorId("West"), -1);
    // A deleted record does not hold its name: the same name can be added again, and the lookup
    // then answers the new site.
    const int second = control.AddNetworkSite("West", 1, 10001, "127.0.0.1");
    EXPECT_EQ(control.FindMonitorId("West"), second);
}

TEST_F(SiteConfigurationImport, SecondLoadKeepsTheStoredKeysAndAddsNoInput)
{
    TImporterSiteConfigurator configurator = Configurator();
    const std::string file = SiteStructure("North");
    const int siteId = configurator.GetImportSiteId(file);
    configurator.UpdateSiteConfiguration(file, siteId);

    // String voltages carry monoblock number 0, so their pairs do not collide with those of the
    // blocks. String 1 gives (1,0), (1,1) and (1,2), and string 2 does likewise, which makes the
    // six keys expected below.
    std::map<std::pair<int, int>, int> keys; // (string, monoblock) → key
    for (const auto &input : StoredInputs(siteId)) {
        EXPECT_EQ(input->GetR3300ID(), siteId);
        EXPECT_EQ(input->GetDeviceType(), DIClassToStringID(input->ItemClass()));
        // The first input in the file has key 100. Storing the file's keys would make inputs of
        // different sites collide.
        EXPECT_NE(input->GetDeviceInputID(), 100) << "the file's keys are not the site's";
        keys[{input->GetMBStringNum(), input->GetMBNum()}] = input->GetDeviceInputID();
    }
    ASSERT_EQ(keys.size(), 6u);
    // Counts the inputs of the whole database, so a duplicate stored under some other site would
    // show as well.
    const int count = Count(&TDeviceInput::StaticClass());

    configurator.UpdateSiteConfiguration(file, siteId);
    const auto again = StoredInputs(siteId);
    EXPECT_EQ(again.size(), 6u);
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), count);
    // For a pair not met in the first load, operator[] answers 0, which does not match a stored
    // key.
    for (const auto &input : again)
        EXPECT_EQ(input->GetDeviceInputID(), (keys[{input->GetMBStringNum(), input->GetMBNum()}]));
}

TEST_F(SiteConfigurationImport, SevenZipR3302SiteIsReachedOnPort80WithTheDocumentsLimits)
{
    const std::string file = SevenZip("East.7z", {{"configuration.json", ConfigurationJson("East", "10.20.30.40")},
                                                  {"limits.json", LimitsJson(7)}});
    TImporterSiteConfigurator configurator = Configurator();
    const int siteId = configurator.GetImportSiteId(file);
    configurator.UpdateSiteConfiguration(file, siteId);

    const std::unique_ptr<TCvR3300> r3300 = Loaded<TCvR3300>(siteId);
    // A site from the R3302 documents gets type 2 and keeps the address in the document, whereas
    // one from record XML gets type 1 and the local address.
    EXPECT_EQ(r3300->GetMonitorType(), 2);
    EXPECT_EQ(r3300->GetHardwareVersion(), "Virtual");
    const auto socket = Loaded<TConnectionInfoSocket>(r3300->GetConnectionInfoID());
    EXPECT_EQ(socket->GetHost(), "10.20.30.40");
    EXPECT_EQ(socket->GetPort(), 80);
    EXPECT_FALSE(socket->GetEnabled());

    const auto inputs = StoredInputs(siteId);
    // Scope 20 gives a voltage and a current, scopes 21 and 22 one block voltage each.
    ASSERT_EQ(inputs.size(), 4u);
    TDeviceInputs stored;
    for (const auto &input : inputs) {
        // The lookup by scope works on a TDeviceInputs list, so the loaded records are copied into
        // one. Each copy is made with the class of its source, or the cast to TDeviceInputCurrent
        // below would throw.
        TItem *copy = stored.Add(input->ItemClass());
        copy->Assign(*input);
        copy->EndUpdate();
    }
    const TDeviceInput &a2 = *FindDeviceInputByScopeId(stored, 22, 1); // string state 5: every band
    EXPECT_EQ(a2.GetVersion(), 7);
    // The limit for scope 22 is 14.6 and 10.6 critical, 14.2 and 11.5 warning. Each of the four
    // checks takes another value from another band, so together they touch all four bands.
    EXPECT_EQ(a2.GetIdleLimitHigh(), 14.6f);
    EXPECT_EQ(a2.GetDchgLimitLow(), 10.6f);
    EXPECT_EQ(a2.GetWarnChgHigh(), 14.2f);
    EXPECT_EQ(a2.GetWarnFloatLow(), 11.5f);
    // Voltage and current share scope 20, so the measurement type, here 4, has to pick the input.
    const auto &current = dynamic_cast<const TDeviceInputCurrent &>(*FindDeviceInputByScopeId(stored, 20, 4));
    EXPECT_EQ(current.GetDchgLimitHigh(), 60.0f);
    EXPECT_EQ(current.GetDischargeThreshold(), -2.5);
    EXPECT_EQ(current.GetChargeThreshold(), 1.5);
    // Read in memory: nothing reached the working folder.
    EXPECT_FALSE(std::filesystem::exists(FFolder / "Working"));
}

TEST_F(SiteConfigurationImport, ZipPrefersTheRecordXmlAndTakesASiteNameFromEntryNames)
{
    // The XML's controller record is dropped, so the site name comes from
    // the entries: the first that carries an export suffix.
    TExportXMLWriter writer;
    FillSiteStructure(writer, "FromXml");
    writer.ExportItem().GetCvR3300s().Clear();
    writer.SaveToFile(FFolder.File("structure.xml"));
    const std::string file =
        Zip("both.zip", {{"a.txt", "-"},
                         {"configuration.json", ConfigurationJson("FromJson", "10.1.1.1")},
                         {"SITE STRUCTURE.xml", ReadWholeFile(FFolder / "structure.xml")},
                         {"South - [Discharge] 2019.csv", "x"},
                         {"Other - [Alarms].csv", "x"}});

    TSiteConfigurationDetails details;
    // Neither FromXml nor FromJson may come out as the name: the first went with the cleared
    // record, and the second is in a document that is passed over once the XML is found.
    ASSERT_TRUE(Configurator().LoadConfiguration(file, details));
    EXPECT_EQ(details.DeviceInputs().Count(), 6); // the XML's, not the document's 4
    EXPECT_EQ(details.SiteName(), "Other");       // the writer keeps the map's name order: "Other - [Alarms].csv" first
}

TEST_F(SiteConfigurationImport, ZipWithTheR3302DocumentsTakesItsLimits)
{
    const std::string file = Zip("east.zip", {{"configuration.json", ConfigurationJson("East", "10.1.1.1")},
                                              {"limits.json", LimitsJson(7)}});
    TSiteConfigurationDetails details;
    Configurator().LoadConfiguration(file, details);
    EXPECT_EQ(details.SiteName(), "East");
    EXPECT_EQ(FindDeviceInputByScopeId(details.DeviceInputs(), 21, 1)->GetIdleLimitHigh(), 14.4f);
}

TEST_F(SiteConfigurationImport, PreparationFailuresNameTheirReasonAndAddNoSite)
{
    const std::string empty = FFolder.File("empty.xml");
    WriteWholeFile(empty, R"(<?xml version="1.0" encoding="UTF-8"?><TExportItems><Items/></TExportItems>)");
    WriteWholeFile(FFolder / "notes.txt", "x");
    WriteWholeFile(FFolder / "Upper.TXT", "x");
    // Zip data under a .7z name: the extension does not make it a 7z archive, and the error must
    // name the file.
    const std::string clientExport = Zip("export.7z", {{"SITE STRUCTURE.xml", "x"}}, "");
    const std::string noConfiguration = Zip("data.zip", {{"North - [Discharge].csv", "x"}});
    // Here the structure file is found but holds no inputs, which gives a different message from
    // an archive without any configuration file.
    const std::string noInputs = Zip("noinputs.zip", {{"SITE STRUCTURE.xml", ReadWholeFile(empty)}});
    const std::string wrongPassword = Zip("other.zip", {{"SITE STRUCTURE.xml", "x"}}, "another password");
    const std::string no7zConfiguration = SevenZip("data.7z", {{"North - [Discharge].csv", "x"}});

    // The file "no extension" is never written. Its error still speaks of the format, so the
    // extension is judged before the file is needed. Upper.TXT shows that the message keeps the
    // letter case.
    const struct {
        std::string File, Error;
    } cases[] = {
        {FFolder.File("notes.txt"), "Exception: Unknown file format:.txt"},
        {FFolder.File("Upper.TXT"), "Exception: Unknown file format:.TXT"},
        {FFolder.File("no extension"), "Exception: Unknown file format:"},
        {noConfiguration, "Exception: Site configuration file not found"},
        {no7zConfiguration, "Exception: Site configuration file not found"},
        {noInputs, "Exception: Configuration not found"},
        {empty, "Exception: Configuration not found"},
        {clientExport, "EArchive: Could not determine the Format of " + clientExport},
        {wrongPassword, "EArchive: " + std::string("Incorrect passphrase")},
    };
    for (const auto &c : cases) {
        // A fresh configurator for each case keeps a failure from affecting the next one.
        TImporterSiteConfigurator configurator = Configurator();
        EXPECT_EQ(ErrorOf([&] { configurator.GetImportSiteId(c.File); }), c.Error) << c.File;
    }
    // One count after the loop covers all cases, as a site added by any of them would remain.
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 0);
}

} // namespace
