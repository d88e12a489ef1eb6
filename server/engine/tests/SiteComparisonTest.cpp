/*
 * Checks how a site held in the store is compared with an exported site document, first through
 * the comparator classes alone and then through the engine's CompareSiteConfiguration. The fixture
 * stores one complete site, Document() exports it with an optional change, and Compared() loads
 * both sides and flattens the results into text lines that are checked in order. A test that wants
 * the store to differ takes its document before it adds to the store. The engine tests also check
 * which of the caller's records are filled and which stay as they were.
 */
#include "server/engine/tests/EngineDataDatabase.h"

#include "model/exports/uExportXMLWriter.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/sites/uConfigurationDifference.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"
#include "server/engine/uConfigurationComparatorV2.h"
#include "server/engine/uConfigurationComparisonV2.h"
#include "testing/uTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

// A stored site: a controller on socket settings, its site record, two
// battery types and one input of each compared kind on string 1 (two
// monoblock voltages). Documents are exports of it made as the client makes
// them, changed before they are written.
class SiteComparison : public EngineDataDatabase {
protected:
    // The order follows the keys: the connection settings come first because StoreController puts
    // their key into the controller, and the controller's key then goes into the site record and
    // the inputs. LoadStore comes after the inputs, and the test that adds another input calls it
    // again.
    SiteComparison()
    {
        FConnectionId = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &settings) {
            settings.SetHost("127.0.0.1");
            settings.SetPort(10001);
            settings.SetEnabled(true);
            settings.SetMonitorType(1);
        });
        FR3300Id = StoreController("North Hall");
        Stored<TSiteInfo>([&](TSiteInfo &site) {
            site.SetR3300ID(FR3300Id);
            site.SetDescription("Bay 2");
            site.SetDateOfInstallation(EncodeDate(2019, 3, 4));
            site.SetBatteryAge(2.5F);
        });
        StoreBatteryType("Maker", "AGM-12");
        StoreBatteryType("Maker", "GEL-6");
        // The third argument is the monoblock, 1 or 2 here and 0 for inputs that belong to no
        // single block. The fifth differs for each kind of input, so both voltage blocks share 1.
        AddInput(FR3300Id, 1, 1, 3, 1, "Block 1");
        AddInput(FR3300Id, 1, 2, 3, 1, "Block 2");
        AddInput(FR3300Id, 1, 0, 2, 2, "Ambient");
        AddInput(FR3300Id, 1, 0, 2, 3, "String 1");
        AddInput(FR3300Id, 1, 0, 2, 4, "Current");
        AddInput(FR3300Id, 1, 1, 3, 5, "Ohmic 1");
        AddInput(FR3300Id, 1, 1, 3, 7, "Post 1");
        LoadStore();
    }

    // Controllers stored here share FConnectionId and every field set but the name, so a second
    // one differs from the first in its key and name alone.
    int StoreController(const std::string &siteName)
    {
        return Stored<TCvR3300>([&](TCvR3300 &controller) {
            controller.SetSiteName(siteName);
            controller.SetConnectionInfoID(FConnectionId);
            controller.SetModBusAddress(247);
            controller.SetSoftwareVersion("2.1.0");
            controller.SetLastRunReadingStatus(EncodeDateTime(2024, 6, 10, 9, 30, 15, 250));
        });
    }

    static int StoreBatteryType(const std::string &manufacturer, const std::string &model)
    {
        return Stored<TBatteryType>([&](TBatteryType &type) {
            type.SetManufacturer(manufacturer);
            type.SetModel(model);
            type.SetRio(1.25);
        });
    }

    // The export of the stored site after the change, as item XML text.
    std::string Document(const std::function<void(TExportItem &)> &change = {})
    {
        TExportXMLWriter writer;
        TCvR3300s controllers;
        FEngine.Sites().GetR3300(FR3300Id, controllers);
        writer.AddR3300s(controllers);
        TSiteInfoes sites;
        FEngine.Sites().GetSiteInfoForR3300(FR3300Id, sites);
        writer.AddSiteInfoes(sites);
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetDeviceInputsForR3300(FR3300Id, inputs);
        writer.AddDeviceInputs(inputs);
        TExportItem &item = writer.ExportItem();
        // Connection settings and battery types are read straight into the export record's own
        // lists, while the records above go in through the writer's Add calls.
        FEngine.Connections().GetConnectionInfo(FConnectionId, item.GetConnectionInfoes());
        FEngine.Catalogue().GetBatteryTypes(item.GetBatteryTypes());
        // An empty function stands for an unchanged export; calling it would throw
        // std::bad_function_call. The change has to run before SaveToFile, since the text is taken
        // from the saved file.
        if (change)
            change(item);
        TTempFolder folder;
        writer.SaveToFile(folder.File("site.xml"));
        return ReadWholeFile(folder / "site.xml");
    }

    // The comparison of the stored site of the name with the document, one
    // line per result: object type, result type, field name, field index and
    // the positions in the stored and the document's lists.
    std::vector<std::string> Compared(const std::string &xml, const std::string &siteName = "North Hall")
    {
        // This function returns a value, so it can't use ASSERT macros, which need a void
        // function. A failed load is recorded as a test failure and the comparison still runs.
        TConfigurationComparisonFromXmlFileV2 file;
        EXPECT_TRUE(file.LoadFromString(xml));
        TConfigurationComparisonFromDatabaseV2 stored(FEngine);
        EXPECT_TRUE(stored.LoadFromDatabase(siteName));
        TConfigurationComparatorV2 comparator;
        // The stored site is passed first, so Object1Index refers to the stored lists and
        // Object2Index to the document's.
        comparator.CompareConfigurations(&stored.GetComparisonObject(), &file.GetComparisonObject());
        std::vector<std::string> lines;
        const TComparisonResults &results = comparator.GetConfigurationResults();
        for (int i = 0; i < results.Count(); ++i) {
            const TComparisonResult &result = results.GetItem(i);
            // A result without a field name leaves two spaces in its line, as in "Monoblock
            // Voltage Create new  0 -1 1": field index 0, no stored counterpart (-1), second
            // voltage input in the document (1).
            lines.push_back(std::string(ComparisonObjectTypeText(result.ObjectType)) + " " +
                            std::string(ComparisonResultTypeText(result.ResultType)) + " " + result.FieldName + " " +
                            std::to_string(result.FieldIndex) + " " + std::to_string(result.Object1Index) + " " +
                            std::to_string(result.Object2Index));
            // These hold for each result of each comparison made here, results for monoblock
            // inputs included: the block and string numbers stay 0 even where the input has them.
            EXPECT_EQ(result.ObjectMonoblockNumber, 0);
            EXPECT_EQ(result.ObjectStringNumber, 0);
            EXPECT_FALSE(result.Apply);
            EXPECT_EQ(result.Description, "");
        }
        return lines;
    }

    // The document leaves out the controller key of every input kind but the
    // string voltage: the reader keeps 0 for it, which differs from the
    // stored inputs' key. These are the results of an unchanged export, in
    // the document's input order; without the first `skipped` of them.
    static std::vector<std::string> UnreadControllerKeys(int skipped = 0)
    {
        // Seven inputs are stored but six lines are expected, as the string voltage keeps its key.
        // Both monoblock lines end in "0 0" although the blocks are two different inputs, so an
        // Update line doesn't tell which input it is about.
        const std::vector<std::string> lines = {
            "Monoblock Voltage Update R3300ID 1 0 0",   "Monoblock Voltage Update R3300ID 1 0 0",
            "Ambient Temperature Update R3300ID 1 0 0", "Current Update R3300ID 1 0 0",
            "Impedance Update R3300ID 1 0 0",           "Post Temperature Update R3300ID 1 0 0",
        };
        // `skipped` must lie between 0 and 6, as an iterator past the end is undefined. A value of
        // 1 drops the line of the first voltage block and 2 drops those of both, for tests that
        // expect something else there.
        return {lines.begin() + skipped, lines.end()};
    }

    // Takes `first` by value and appends to that copy. The order matters to the callers: results
    // for the controller, site, connection and battery types come before those for the inputs.
    static std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string> &second)
    {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

    template <typename T>
    static T &Record(TItems &list, int index)
    {
        // The cast is unchecked, so T must be the real class of the record at that index, and the
        // index must exist. For connection settings this means the socket class the fixture
        // stored.
        return static_cast<T &>(*list.GetItem(index));
    }

    int FConnectionId = 0;
    int FR3300Id = 0;
};

// The battery type of the model in the export record's list.
TBatteryType &BatteryType(TExportItem &item, const std::string &model)
{
    // The model is matched with its letter case. The reference points into the export record's own
    // list, so changes made through it reach the document.
    for (TBatteryType *type : item.GetBatteryTypes().Records())
        if (type->GetModel() == model)
            return *type;
    throw std::logic_error("no battery type " + model);
}

// The cases change only the document and leave the store alone, so each starts from the same site
// and their order has no effect.
TEST_F(SiteComparison, ADocumentListsWhatDiffersFromTheStoredSite)
{
    const struct {
        const char *Name;
        std::function<void(TExportItem &)> Change;
        std::vector<std::string> Expected;
    } cases[] = {
        {"unchanged: the device types and connection texts are rebuilt", nullptr, UnreadControllerKeys()},
        {"controller, site and connection fields",
         [](TExportItem &item) {
             // Three records get one changed field each, for example address 247 stored against 1
             // in the document, which gives field index 6. The results come as controller, site,
             // connection, whatever order the changes are made in.
             Record<TCvR3300>(item.GetCvR3300s(), 0).SetModBusAddress(1);
             Record<TSiteInfo>(item.GetSiteInfoes(), 0).SetDescription("Bay 3");
             Record<TConnectionInfoSocket>(item.GetConnectionInfoes(), 0).SetPort(10002);
         },
         Joined({"Monitor Configuration Update ModBusAddress 6 0 0", "Site Configuration Update Description 18 0 0",
                 "Connection Configuration Update Port 9 0 0"},
                UnreadControllerKeys())},
        {"the site name in other letter case", [](TExportItem &item) {
             // Compared() still looks up the stored site as "North Hall". The name field is
             // compared with its letter case, although finding a site by name ignores it.
             Record<TCvR3300>(item.GetCvR3300s(), 0).SetSiteName("NORTH hall");
         },
         Joined({"Monitor Configuration Update SiteName 3 0 0"}, UnreadControllerKeys())},
        {"connection settings of another kind are not compared",
         [](TExportItem &item) {
             TConnectionInfoes &list = item.GetConnectionInfoes();
             // The key is read before Clear() drops the record that holds it. The replacement
             // takes the same key, so the controller still refers to existing settings and only
             // their class differs; port 3 against 10001 then gives no result.
             const int key = list.GetItem(0)->GetPrimaryKey();
             list.Clear();
             auto &port = static_cast<TConnectionInfoComPort &>(*list.Add(&TConnectionInfoComPort::StaticClass()));
             port.SetConnectionInfoID(key);
             port.SetPort(3);
             port.EndUpdate();
         },
         UnreadControllerKeys()},
        {"a battery type field", [](TExportItem &item) { BatteryType(item, "GEL-6").SetRio(2.5); },
         Joined({"Battery Type Update Rio 3 0 0"}, UnreadControllerKeys())},
        // The writer writes the list last to first: the new type is the
        // document's first.
        {"a battery type of a model not stored",
         [](TExportItem &item) {
             // The model differs from the stored "AGM-12" only in letter case, which is enough to
             // make it a new type. Its line ends in "2 0": 2 is one past the stored positions 0
             // and 1, where a new input has -1 instead, and 0 is its place in the document.
             TBatteryType &type = *item.GetBatteryTypes().Add();
             type.SetManufacturer("Maker");
             type.SetModel("agm-12");
             type.EndUpdate();
         },
         Joined({"Battery Type Create new  0 2 0"}, UnreadControllerKeys())},
        {"an input moved to another monoblock",
         [](TExportItem &item) {
             // Block 3 of the document has no stored counterpart and is reported as new. Stored
             // block 2, now without a counterpart in the document, gives no line. Only block 1
             // keeps its usual key result, so both standard voltage lines are skipped and that one
             // is added back by hand.
             for (TDeviceInputMonoblockVoltage *block : item.GetDeviceInputMonoblockVoltages().Records())
                 if (block->GetMBNum() == 2)
                     block->SetMBNum(3);
         },
         Joined({"Monoblock Voltage Update R3300ID 1 0 0", "Monoblock Voltage Create new  0 -1 1"},
                UnreadControllerKeys(2))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Compared(Document(c.Change)), c.Expected);
    }
}

TEST_F(SiteComparison, ABatteryTypeIsComparedWithEveryStoredTypeOfItsModel)
{
    // Exported before the second GEL-6 is stored, so the document holds one type of that model and
    // the store two.
    const std::string xml = Document();
    StoreBatteryType("Other", "GEL-6");
    // The document's GEL-6 equals its own stored type and gives nothing for it. Against the type
    // of "Other" it differs in key and manufacturer; Rio is 1.25 in both and stays out.
    EXPECT_EQ(Compared(xml), Joined({"Battery Type Update BatteryTypeID 0 0 0", "Battery Type Update Manufacturer 1 0 0"},
                                    UnreadControllerKeys()));
}

TEST_F(SiteComparison, TheLaterOfTwoStoredInputsOfOneKindAtOnePositionIsTheCounterpart)
{
    // The document has to be taken before the second input is added, or it would hold both inputs.
    const std::string xml = Document();
    AddInput(FR3300Id, 1, 1, 3, 1, "Block 1 again");
    LoadStore();
    // Block 1 of the document meets "Block 1 again", so besides the controller key the input's own
    // key and its name differ. These three lines replace the first standard line, and block 2
    // keeps its own.
    EXPECT_EQ(Compared(xml), Joined({"Monoblock Voltage Update DeviceInputID 0 0 0",
                                     "Monoblock Voltage Update R3300ID 1 0 0",
                                     "Monoblock Voltage Update DeviceName 14 0 0"},
                                    UnreadControllerKeys(1)));
}

// Nothing to compare with gives nothing, and empties what an earlier
// comparison found; two loads of one stored site compare equal.
TEST_F(SiteComparison, IdenticalOrMissingConfigurationsGiveNoResult)
{
    TConfigurationComparisonFromDatabaseV2 first(FEngine);
    TConfigurationComparisonFromDatabaseV2 second(FEngine);
    ASSERT_TRUE(first.LoadFromDatabase("North Hall"));
    // Another spelling of the name finds the same site, which gives the second copy to compare
    // with the first.
    ASSERT_TRUE(second.LoadFromDatabase("north HALL"));
    TConfigurationComparisonFromXmlFileV2 file;
    ASSERT_TRUE(file.LoadFromString(Document()));
    TConfigurationComparisonFromXmlFileV2 incomplete;
    // The document still has a controller, but without a site record the load fails as a whole and
    // leaves R3300 null. That half-filled case is compared further down.
    EXPECT_FALSE(incomplete.LoadFromString(Document([](TExportItem &item) { item.GetSiteInfoes().Clear(); })));
    EXPECT_EQ(incomplete.GetComparisonObject().R3300, nullptr);
    // The failed load must leave the North Hall data in `first`, because resultsAfter needs
    // differences between it and the document.
    EXPECT_FALSE(first.LoadFromDatabase("South Hall"));

    TConfigurationComparatorV2 comparator;
    // One comparator serves all calls. Each call first makes a comparison that is known to find
    // something, so a count of 0 afterwards shows that the old results were cleared and not merely
    // that none were added.
    const auto resultsAfter = [&](const TConfigurationComparisonObjectV2 *a, const TConfigurationComparisonObjectV2 *b) {
        comparator.CompareConfigurations(&first.GetComparisonObject(), &file.GetComparisonObject());
        EXPECT_GT(comparator.GetConfigurationResults().Count(), 0);
        comparator.CompareConfigurations(a, b);
        return comparator.GetConfigurationResults().Count();
    };
    EXPECT_EQ(resultsAfter(&first.GetComparisonObject(), &second.GetComparisonObject()), 0);
    EXPECT_EQ(resultsAfter(&first.GetComparisonObject(), nullptr), 0);
    EXPECT_EQ(resultsAfter(nullptr, &file.GetComparisonObject()), 0);
    EXPECT_EQ(resultsAfter(&first.GetComparisonObject(), &incomplete.GetComparisonObject()), 0);
}

// Each line: object type, action, field name, field index, monoblock and
// string number.
std::vector<std::string> Lines(const TConfigurationDifferences &differences)
{
    std::vector<std::string> lines;
    // Types and actions are printed as numbers here, not as the texts Compared() uses. Action 2 is
    // an update, and type 4 is the monoblock voltage.
    for (const TConfigurationDifference *difference : differences.Records())
        lines.push_back(std::to_string(difference->GetObjectType()) + " " + std::to_string(difference->GetAction()) +
                        " " + difference->GetObjectFieldName() + " " +
                        std::to_string(difference->GetObjectFieldIndex()) + " " +
                        std::to_string(difference->GetMonoblockId()) + " " +
                        std::to_string(difference->GetStringNumber()));
    return lines;
}

TEST_F(SiteComparison, TheEngineGivesBothControllersAndOneDifferencePerResult)
{
    // The engine gets no site name of its own and finds the stored site by the one in the
    // document. "north hall" fits both stored names when letter case is ignored, and the first
    // stored is expected.
    const std::string xml = Document([](TExportItem &item) {
        TCvR3300 &controller = Record<TCvR3300>(item.GetCvR3300s(), 0);
        controller.SetSiteName("north hall");
        controller.SetModBusAddress(1);
    });
    // A later site whose name differs from the first only in case.
    StoreController("NORTH HALL");

    TConfigurationDifferences differences;
    // A difference already in the caller's list. Its action 7 makes it easy to recognise: it must
    // stay first, with the new ones appended after it.
    TConfigurationDifference &held = *differences.Add();
    held.SetAction(7);
    held.EndUpdate();
    const auto stored = TCvR3300::Create();
    stored->EndUpdate();
    const auto file = TCvR3300::Create();
    file->EndUpdate();
    ASSERT_TRUE(FEngine.Jobs().CompareSiteConfiguration(xml, differences, *stored, *file));

    EXPECT_EQ(stored->GetR3300ID(), FR3300Id);
    EXPECT_EQ(stored->GetSiteName(), "North Hall");
    EXPECT_EQ(stored->GetModBusAddress(), 247);
    // The export carries the stored controller's key, so both records show the same key while name
    // and address come from their own side.
    EXPECT_EQ(file->GetR3300ID(), FR3300Id);
    EXPECT_EQ(file->GetSiteName(), "north hall");
    EXPECT_EQ(file->GetModBusAddress(), 1);
    // After the held entry come two controller fields in the order of their indexes, 3 and 6, then
    // the six input lines. Types run 4, 4, 5, 7, 8, 9, and the string voltage has no line.
    EXPECT_EQ(Lines(differences), (std::vector<std::string>{
                                      "0 7  0 0 0",
                                      "0 2 SiteName 3 0 0",
                                      "0 2 ModBusAddress 6 0 0",
                                      "4 2 R3300ID 1 0 0",
                                      "4 2 R3300ID 1 0 0",
                                      "5 2 R3300ID 1 0 0",
                                      "7 2 R3300ID 1 0 0",
                                      "8 2 R3300ID 1 0 0",
                                      "9 2 R3300ID 1 0 0",
                                  }));
}

TEST_F(SiteComparison, WithoutAStoredSiteOrAWholeDocumentTheCallersRecordsStay)
{
    // All documents are built here, while the controller is still undeleted. In the last case the
    // text has 21 characters, so offset 20 is its final one, where the parser finds both elements
    // still open.
    const struct {
        const char *Name;
        std::string Xml;
        std::string Error;
    } cases[] = {
        {"a site not stored",
         Document([](TExportItem &item) { Record<TCvR3300>(item.GetCvR3300s(), 0).SetSiteName("South Hall"); }),
         "no error"},
        {"no controller", Document([](TExportItem &item) { item.GetCvR3300s().Clear(); }),
         "EVeltoServerEngine: The site configuration needs a controller, a site and a connection record"},
        {"no site record", Document([](TExportItem &item) { item.GetSiteInfoes().Clear(); }),
         "EVeltoServerEngine: The site configuration needs a controller, a site and a connection record"},
        {"no connection settings", Document([](TExportItem &item) { item.GetConnectionInfoes().Clear(); }),
         "EVeltoServerEngine: The site configuration needs a controller, a site and a connection record"},
        {"not item XML", "<TExportItems><Items>",
         "EItemXmlError: The document is not well-formed XML: Start-end tags mismatch at offset 20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TConfigurationDifferences differences;
        // One blank difference is put in beforehand; a count of 1 afterwards means the list was
        // neither cleared nor extended.
        differences.Add()->EndUpdate();
        const auto stored = TCvR3300::Create();
        stored->SetR3300ID(99);
        stored->EndUpdate();
        const auto file = TCvR3300::Create();
        file->SetR3300ID(98);
        file->EndUpdate();
        // Starts as true so that a call that throws leaves it true. The check below therefore
        // bites only in the case without an error, where the call must have returned false.
        bool found = true;
        EXPECT_EQ(ErrorOf([&] { found = FEngine.Jobs().CompareSiteConfiguration(c.Xml, differences, *stored, *file); }),
                  c.Error);
        EXPECT_FALSE(found && c.Error == "no error");
        EXPECT_EQ(differences.Count(), 1);
        EXPECT_EQ(stored->GetR3300ID(), 99);
        // For a site that is not stored the document itself is whole, so the file record is filled
        // from it and gets the exported key. Where the call throws, 98 stays. The stored record
        // keeps 99 in each case.
        EXPECT_EQ(file->GetR3300ID(), c.Error == "no error" ? FR3300Id : 98);
    }

    // A controller marked deleted is no stored site.
    Change<TCvR3300>(FR3300Id, [](TCvR3300 &controller) { controller.SetDeleted(true); });
    TConfigurationDifferences differences;
    const auto stored = TCvR3300::Create();
    stored->EndUpdate();
    const auto file = TCvR3300::Create();
    file->EndUpdate();
    // The export must still contain the deleted controller, since a document without one would end
    // in an exception and not in false.
    EXPECT_FALSE(FEngine.Jobs().CompareSiteConfiguration(Document(), differences, *stored, *file));
    EXPECT_EQ(differences.Count(), 0);
}

} // namespace
