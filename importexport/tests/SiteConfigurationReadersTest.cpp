/*
 * Checks the readers that turn site files into a TSiteConfigurationDetails holder, with no
 * database involved. The XML and JSON configuration readers fill the holder with a site, its
 * connection and its inputs, and the limits reader then changes inputs already there, so it has to
 * run after a configuration reader. Further tests cover the version rule for a single limit, the
 * site name cut from a file name and the size cap on document files. The sample documents come
 * from the SiteStructureFiles helpers, whose keys, scopes and limit values reappear in the
 * expectations.
 */
#include "importexport/tests/SiteStructureFiles.h"
#include "importexport/uImporterSiteConfigurator.h"
#include "importexport/uSiteConfigurationDetails.h"
#include "importexport/uSiteConfigurationFromJSON.h"
#include "importexport/uSiteLimitsFromJSON.h"
#include "model/limits/uR3302Limit.h"
#include "model/rules/uDeviceInputUtils.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

using namespace model;
using namespace importexport;

using namespace SiteStructureFiles;

namespace {

class SiteConfigurationReaders : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the registration runs many times in one
    // process and must tolerate that.
    SiteConfigurationReaders() { RegisterClasses(); }

    // Keeps the order of the list, so one comparison checks both which inputs are present and how
    // they are sorted.
    static std::vector<int> Keys(const TDeviceInputs &inputs)
    {
        std::vector<int> keys;
        for (const TDeviceInput *input : inputs.Records())
            keys.push_back(input->GetDeviceInputID());
        return keys;
    }

    TTempFolder FFolder;
};

TEST_F(SiteConfigurationReaders, AHolderNoReaderFilledIsEmpty)
{
    const TSiteConfigurationDetails details;
    EXPECT_EQ(details.SiteName(), "");
    EXPECT_EQ(details.R3300().GetR3300ID(), 0);
    EXPECT_EQ(details.R3300().GetSiteName(), "");
    EXPECT_EQ(details.SiteInfo().GetSiteInfoID(), 0);
    // Until a reader supplies a concrete connection, the holder answers a plain TConnectionInfo,
    // so callers get a reference they can use and must check its class before casting.
    EXPECT_EQ(details.ConnInfo().ItemClass(), &TConnectionInfo::StaticClass());
    EXPECT_TRUE(details.DeviceInputs().IsEmpty());
    EXPECT_EQ(details.DefaultIPAddress(), "0.0.0.0");
}

TEST_F(SiteConfigurationReaders, RecordXmlFileFillsTheSiteAndRebuildsTypeAndConnectionText)
{
    const std::string file = FFolder.File("SITE STRUCTURE.xml");
    WriteSiteStructure(file, "North");

    TSiteConfigurationDetails details;
    TSiteConfigurationFromXML().LoadConfiguration(file, details);

    EXPECT_EQ(details.SiteName(), "North");
    // The reader passes on the file's own key. Replacing it with a stored one is the work of the
    // configurator, not of this step.
    EXPECT_EQ(details.R3300().GetR3300ID(), 7);
    EXPECT_EQ(details.R3300().GetHardwareVersion(), "3.0.0");
    EXPECT_EQ(details.SiteInfo().GetDescription(), "Hall North");
    // ConnInfo answers the base type. The cast succeeds only if the reader kept the socket class
    // of the record, without which host and port would be lost.
    const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&details.ConnInfo());
    ASSERT_NE(socket, nullptr) << details.ConnInfo().ClassName();
    EXPECT_EQ(socket->GetHost(), "192.168.5.5");

    // Monoblock voltages first, then string voltages, each kind in file order.
    ASSERT_EQ(details.DeviceInputs().Count(), 6);
    // Two strings of two blocks give four block voltages at 0 to 3, which leaves the two string
    // voltages at 4 and 5.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(details.DeviceInputs()[i]->ItemClass(), &TDeviceInputMonoblockVoltage::StaticClass()) << i;
    for (const TDeviceInput *input : details.DeviceInputs().Records()) {
        SCOPED_TRACE(input->GetDeviceInputID());
        EXPECT_EQ(input->GetDeviceType(), DIClassToStringID(input->ItemClass()));
        // AddInput plants 99 as the type text. This line makes sure the check above cannot pass
        // merely because the planted text equals the class's own id.
        EXPECT_NE(input->GetDeviceType(), "99");
        // The planted text says index 9 for both parts, so a match proves that it was rebuilt from
        // the string and block numbers.
        EXPECT_EQ(input->GetConnectionString(), EncodeMBConnString(input->GetMBStringNum(), input->GetMBNum()));
        // The name, unlike the type and connection texts, is taken from the file unchanged.
        EXPECT_EQ(input->GetDeviceName(), "Input " + std::to_string(input->GetDeviceInputID()));
    }
}

TEST_F(SiteConfigurationReaders, InputsAreAddedByKindInListOrderAfterWhatTheHolderHolds)
{
    TExportXMLWriter writer;
    FillSiteStructure(writer, "North");
    TExportItem &item = writer.ExportItem();
    // A second monitor record is ignored; a current comes after the voltages.
    auto &second = *item.GetCvR3300s().Add();
    second.SetSiteName("South");
    second.EndUpdate();
    // Key 200 on string 2, block 0, is the only current, which makes its place in the result easy
    // to tell.
    AddInput<TDeviceInputCurrent>(item.GetDeviceInputCurrents(), 200, 2, 0);

    TSiteConfigurationDetails details;
    AddInput<TDeviceInputMonoblockVoltage>(details.DeviceInputs(), 1, 1, 1);
    TSiteConfigurationFromXML::PopulateConfiguration(item, details);

    EXPECT_EQ(details.SiteName(), "North");
    EXPECT_EQ(details.R3300().GetSiteName(), "North");
    // Key 1 was in the holder before. FillSiteStructure numbers string by string, so the block
    // voltages are 100, 101, 103 and 104 and the string voltages 102 and 105. Adding kind by kind
    // moves 102 behind 104.
    EXPECT_EQ(Keys(details.DeviceInputs()), (std::vector<int>{1, 100, 101, 103, 104, 102, 105, 200}));
    // Index 7 is the last of the eight inputs, the current with key 200.
    const auto &moved = static_cast<const TDeviceInput &>(*details.DeviceInputs()[7]);
    EXPECT_EQ(moved.GetConnectionString(), EncodeMBConnString(2, 0));
    // The copy is the holder's own: the item can go.
    EXPECT_NE(&moved, item.GetDeviceInputCurrents()[0]);
}

TEST_F(SiteConfigurationReaders, XmlWithoutAnExportItemFillsNothing)
{
    TSiteConfigurationDetails details;
    // A name set beforehand shows whether a reader that finds nothing overwrites it with an empty
    // one.
    details.SetSiteName("Kept");
    const std::string empty = R"(<?xml version="1.0" encoding="UTF-8"?><TExportItems><Items/></TExportItems>)";
    // The item reader answers an empty export item for such a document.
    TSiteConfigurationFromXML().LoadConfigurationFromString(empty, details);
    EXPECT_EQ(details.SiteName(), "Kept");
    EXPECT_TRUE(details.DeviceInputs().IsEmpty());

    // ErrorOf answers "no error" when nothing is thrown, so this line demands an exception. The
    // two checks after it show that the failed load left the holder as it was.
    EXPECT_NE(ErrorOf([&] { TSiteConfigurationFromXML().LoadConfigurationFromString("not xml", details); }),
              "no error");
    EXPECT_TRUE(details.DeviceInputs().IsEmpty());
    EXPECT_EQ(details.SiteName(), "Kept");
}

TEST_F(SiteConfigurationReaders, R3302ConfigurationDocumentFillsAnR3302Controller)
{
    TSiteConfigurationDetails details;
    TSiteConfigurationFromJSON().LoadConfigurationFromString(ConfigurationJson("East", "10.1.2.3"), details);

    EXPECT_EQ(details.SiteName(), "East");
    EXPECT_EQ(details.DefaultIPAddress(), "10.1.2.3");
    const TCvR3300 &r3300 = details.R3300();
    // The document carries no record key, so the controller gets -1 rather than the 0 of an
    // untouched holder.
    EXPECT_EQ(r3300.GetR3300ID(), -1);
    EXPECT_EQ(r3300.GetSiteName(), "East");
    EXPECT_EQ(r3300.GetMonitorType(), 2);
    EXPECT_FALSE(r3300.GetConnectionEnabled());
    EXPECT_EQ(r3300.GetSoftwareVersion(), "2.4.1");
    EXPECT_EQ(r3300.GetHardwareVersion(), "B");
    // String voltage, current, two block voltages.
    ASSERT_EQ(details.DeviceInputs().Count(), 4);
    EXPECT_NE(FindDeviceInputByScopeId(details.DeviceInputs(), 21, 1), nullptr);
}

// What one limit of critical 4/1, warning 3/2 sets on an input, by string state.
TEST_F(SiteConfigurationReaders, ALimitSetsTheBandsOfItsStringStateUnlessItsVersionIsLower)
{
    using TBand = std::array<const char *, 4>; // high, low, warning high, warning low
    // The four names in a band stand in the same order as the numbers in values, and the checks
    // pair them by index. Changing one order means changing the other.
    const TBand idle{"IdleLimitHigh", "IdleLimitLow", "WarnIdleHigh", "WarnIdleLow"};
    const TBand floating{"FloatLimitHigh", "FloatLimitLow", "WarnFloatHigh", "WarnFloatLow"};
    const TBand charge{"ChgLimitHigh", "ChgLimitLow", "WarnChgHigh", "WarnChgLow"};
    const TBand discharge{"DchgLimitHigh", "DchgLimitLow", "WarnDchgHigh", "WarnDchgLow"};
    const TBand *bands[] = {&idle, &floating, &charge, &discharge};
    // The four values differ, so a swapped pair of fields would show. They are also small whole
    // numbers, which a float holds exactly, so comparing them as doubles is sound.
    const double values[] = {4, 1, 3, 2};
    // Must differ from each of the limit values, or a field that was wrongly set could pass as
    // untouched.
    constexpr double Untouched = -7;

    struct TCase {
        int InputVersion, LimitVersion, StringState;
        std::vector<const TBand *> Set;
        int Version;
    };
    // States 0 and 6 match no band, yet the input still takes version 3. Only a limit version
    // below the input's own, as with 3 against 4, leaves the version alone too.
    const TCase cases[] = {
        {0, 3, 1, {&idle}, 3},
        {0, 3, 2, {&floating}, 3},
        {0, 3, 3, {&charge}, 3},
        {0, 3, 4, {&discharge}, 3},
        {0, 3, 5, {&idle, &floating, &charge, &discharge}, 3},
        {0, 3, 6, {}, 3},
        {0, 3, 0, {}, 3},
        {3, 3, 1, {&idle}, 3}, // equal version: applied again
        {4, 3, 5, {}, 4},      // lower version: nothing changes
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.StringState) + ", versions " + std::to_string(c.InputVersion) +
                     "/" + std::to_string(c.LimitVersion));
        const auto input = TDeviceInputMonoblockVoltage::Create();
        input->SetVersion(c.InputVersion);
        // All sixteen fields get the marker first, so the test also notices a write to a band that
        // the state does not select.
        for (const TBand *band : bands)
            for (const char *field : *band)
                input->SetFieldByName(field, TVariant(Untouched));
        input->EndUpdate();
        const auto limit = TR3302Limit::Create();
        limit->SetVersion(c.LimitVersion);
        limit->SetStringState(c.StringState);
        limit->SetCriticalHigh(values[0]);
        limit->SetCriticalLow(values[1]);
        limit->SetWarningHigh(values[2]);
        limit->SetWarningLow(values[3]);
        limit->EndUpdate();

        TSiteLimitsFromJSON::ApplyLimit(*limit, *input);

        EXPECT_EQ(input->GetVersion(), c.Version);
        for (const TBand *band : bands) {
            // Bands are compared by address. This works because the cases and the bands array
            // point at the same four constants.
            const bool set = std::find(c.Set.begin(), c.Set.end(), band) != c.Set.end();
            for (std::size_t i = 0; i < band->size(); ++i)
                EXPECT_EQ(input->GetFieldByName((*band)[i]).AsDouble(), set ? values[i] : Untouched) << (*band)[i];
        }
    }
}

TEST_F(SiteConfigurationReaders, LimitsDocumentReachesInputsByScopeIdAndThresholdsTheStringInputs)
{
    TSiteConfigurationDetails details;
    TSiteConfigurationFromJSON().LoadConfigurationFromString(ConfigurationJson("East", "10.1.2.3"), details);
    // The configuration has to be loaded first: limits are matched by scope and measurement type
    // to inputs the holder already has.
    TSiteLimitsFromJSON().LoadLimitsFromString(LimitsJson(7), details);

    const TDeviceInputs &inputs = details.DeviceInputs();
    const TDeviceInput &a1 = *FindDeviceInputByScopeId(inputs, 21, 1);
    // The limit for scope 21 has state 1, so its critical high of 14.4 and warning low of 11.0 go
    // to the idle band.
    EXPECT_EQ(a1.GetIdleLimitHigh(), 14.4f);
    EXPECT_EQ(a1.GetWarnIdleLow(), 11.0f);
    const TDeviceInput &a2 = *FindDeviceInputByScopeId(inputs, 22, 1);
    EXPECT_EQ(a2.GetVersion(), 7);
    // State 5 spreads one limit over all bands, so the critical high of 14.6 must turn up four
    // times.
    for (float value : {a2.GetIdleLimitHigh(), a2.GetFloatLimitHigh(), a2.GetChgLimitHigh(), a2.GetDchgLimitHigh()})
        EXPECT_EQ(value, 14.6f);
    const auto &current = dynamic_cast<const TDeviceInputCurrent &>(*FindDeviceInputByScopeId(inputs, 20, 4));
    EXPECT_EQ(current.GetDchgLimitHigh(), 60.0f);
    EXPECT_EQ(current.GetDischargeThreshold(), -2.5);
    EXPECT_EQ(current.GetChargeThreshold(), 1.5);
    // The threshold record for scope 20 is split by input class: the current input takes the
    // charge and discharge currents, the voltage input the float voltage of 54.5.
    const auto &voltage = dynamic_cast<const TDeviceInputStringVoltage &>(*FindDeviceInputByScopeId(inputs, 20, 7));
    EXPECT_EQ(voltage.GetFloatVoltage(), 54.5);

    // The same document again at a lower version leaves block A2 as it is.
    TSiteLimitsFromJSON().LoadLimitsFromString(
        nlohmann::json{{"version", 6},
                       {"limits", nlohmann::json::array()},
                       {"ohmic_limits", {Limit(22, 1, 5, 1, 1, 1, 1)}},
                       {"string_state_thresholds", nlohmann::json::array()}}
            .dump(),
        details);
    // The second document would set every band of this block to 1, but its version 6 is below the
    // stored 7. The reference was taken before that load, so the reader has to leave the input
    // object in place.
    EXPECT_EQ(a2.GetIdleLimitHigh(), 14.6f);
    EXPECT_EQ(a2.GetVersion(), 7);
}

TEST_F(SiteConfigurationReaders, SiteNameFromTheLastExportSuffixOfTheTable)
{
    // With both [Alarms] and [SiteLog] in a name, [SiteLog] wins in either order, and the name is
    // cut where it starts. That leaves "A - [Alarms] B" in one case and "A" in the other. A name
    // without a known suffix gives an empty result.
    const struct {
        const char *Name, *Site;
    } cases[] = {
        {"North - [Discharge] 2019.csv", "North"},
        {"North - [Alarms].xml", "North"},
        {"A - [Alarms] B - [SiteLog].xml", "A - [Alarms] B"},       // the later suffix of the table decides
        {"A - [SiteLog] B - [Alarms].xml", "A"},                    // by table order, not file-name order
        {"A - [Charge] x - [Charge].xml", "A"},                     // a suffix's first occurrence
        {"North - Discharge 2019.csv", ""},
        {"North - [discharge].csv", ""},                            // letter case counts
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TImporterSiteConfigurator::GetSitenameFromFilename(c.Name), c.Site) << c.Name;
}

TEST_F(SiteConfigurationReaders, OversizedDocumentFileIsRefusedUnread)
{
    const std::string file = FFolder.File("configuration.json");
    // resize_file needs an existing file, so the left side of the comma writes an empty one and
    // the right side passes its path. Growing it this way avoids building the oversized content in
    // memory.
    std::filesystem::resize_file((WriteWholeFile(file, ""), file), MaxSiteDocumentSize + 1);
    TSiteConfigurationDetails details;
    EXPECT_EQ(ErrorOf([&] { TSiteConfigurationFromJSON().LoadConfigurationFromFile(file, details); }),
              "EInOutError: The file \"" + file + "\" is larger than " + std::to_string(MaxSiteDocumentSize) +
                  " bytes");
    // At exactly the cap the file is let through. It then fails in the parser, since the zero
    // bytes it was filled with are not JSON, and that different error proves the cap is inclusive.
    std::filesystem::resize_file(file, MaxSiteDocumentSize);
    EXPECT_NE(ErrorOf([&] { TSiteConfigurationFromJSON().LoadConfigurationFromFile(file, details); }).find("JSON"),
              std::string::npos);
}

} // namespace
