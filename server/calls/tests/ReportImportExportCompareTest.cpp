#include "server/calls/tests/R3300HandlerFixture.h"

#include "model/exports/uExportItem.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uConfigurationDifference.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

// A site configuration compared with the stored sites, and finished reports
// fetched, as a client does: the world's R3300 with its site record is the
// stored site (it has no inputs); documents are exports of it, changed
// before they are written.
class SiteComparisonAndReportCalls : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &world) {
            Stored<TSiteInfo>([&](TSiteInfo &site) {
                site.SetR3300ID(world.R3300());
                site.SetDescription("Bay 2");
            });
        });
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    }
    static void TearDownTestSuite()
    {
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }

    void SetUp() override { FClient = World().LogIn(World().Admin()); }

    // The export of the stored R3300 after the change, as item XML text.
    static std::string Document(const std::function<void(TCvR3300 &)> &change)
    {
        TGlobalDataCache cache;
        const TServerServices services(ServerParameters());
        TVeltoServerEngine engine(cache, services);
        const int r3300 = World().R3300();
        TExportXMLWriter writer;
        TCvR3300s controllers;
        engine.Sites().GetR3300(r3300, controllers);
        change(static_cast<TCvR3300 &>(*controllers.GetItem(0)));
        writer.AddR3300s(controllers);
        TSiteInfoes sites;
        engine.Sites().GetSiteInfoForR3300(r3300, sites);
        writer.AddSiteInfoes(sites);
        TExportItem &item = writer.ExportItem();
        engine.Connections().GetConnectionInfo(World().R3300Link(), item.GetConnectionInfoes());
        engine.Catalogue().GetBatteryTypes(item.GetBatteryTypes());
        TTempFolder folder;
        writer.SaveToFile(folder.File("site.xml"));
        return ReadWholeFile(folder / "site.xml");
    }

    struct TCompared {
        bool Found = false;
        std::vector<std::string> Differences;
        std::unique_ptr<TCvR3300> Described, Stored;
    };

    TCompared Compare(const std::string &document)
    {
        TCompared compared;
        FClient->Call(
            "COMPARE_SITE_CONFIGURATION",
            [&](auto &w) {
                w.AddInteger(0);
                w.AddParam(document);
            },
            [&](auto &r) {
                compared.Found = r.GetBoolean();
                TConfigurationDifferences differences;
                r.GetItems(differences);
                for (const TConfigurationDifference *difference : differences.Records())
                    compared.Differences.push_back(std::to_string(difference->GetObjectType()) + " " +
                                                   std::to_string(difference->GetAction()) + " " +
                                                   difference->GetObjectFieldName());
                compared.Described = RecordAs<TCvR3300>(r.GetItem());
                compared.Stored = RecordAs<TCvR3300>(r.GetItem());
            });
        return compared;
    }

    std::unique_ptr<TCvClientConnection> FClient;
};

// The stored site of the document's name: found, the differences, the
// controller as the document describes it, then as stored.
TEST_F(SiteComparisonAndReportCalls, AStoredSiteAnswersTheDifferencesAndBothControllers)
{
    const TCompared compared = Compare(Document([](TCvR3300 &r3300) { r3300.SetModBusAddress(7); }));
    EXPECT_TRUE(compared.Found);
    EXPECT_EQ(compared.Differences, (std::vector<std::string>{"0 2 ModBusAddress"}));
    ASSERT_TRUE(compared.Described && compared.Stored);
    EXPECT_EQ(compared.Described->GetModBusAddress(), 7);
    EXPECT_EQ(compared.Stored->GetModBusAddress(), TR3300HandlerWorld::R3300Slave);
    for (const TCvR3300 *r3300 : {compared.Described.get(), compared.Stored.get()}) {
        EXPECT_EQ(r3300->GetR3300ID(), World().R3300());
        EXPECT_EQ(r3300->GetSiteName(), "North");
    }
    ExpectLegacyVersionInStep(*FClient, "COMPARE_SITE_CONFIGURATION");
}

// A site of a name not stored: not found, no differences, the document's
// controller and an empty stored one.
TEST_F(SiteComparisonAndReportCalls, AnUnknownSiteAnswersFalseAndAnEmptyStoredController)
{
    const TCompared compared = Compare(Document([](TCvR3300 &r3300) { r3300.SetSiteName("Nowhere"); }));
    EXPECT_FALSE(compared.Found);
    EXPECT_TRUE(compared.Differences.empty());
    ASSERT_TRUE(compared.Described && compared.Stored);
    EXPECT_EQ(compared.Described->GetSiteName(), "Nowhere");
    EXPECT_EQ(compared.Described->GetR3300ID(), World().R3300());
    EXPECT_EQ(compared.Stored->GetR3300ID(), 0);
    EXPECT_EQ(compared.Stored->GetSiteName(), "");
    ExpectLegacyVersionInStep(*FClient, "COMPARE_SITE_CONFIGURATION");
}

// A document the server cannot read fails the call, and the connection
// stays in step.
TEST_F(SiteComparisonAndReportCalls, ADocumentNotReadFailsTheCall)
{
    EXPECT_EQ(ErrorReply([&] { Compare("<TExportItems><Items>"); }),
              "Velto error: The document is not well-formed XML: Start-end tags mismatch at offset 20");
    ExpectLegacyVersionInStep(*FClient, "COMPARE_SITE_CONFIGURATION");
}

// A generated report comes whole in one reply, byte for byte, however long,
// and is viewed from then on; a viewed one comes again. One whose file is
// missing or lies outside the report folder fails the call.
TEST_F(SiteComparisonAndReportCalls, AGeneratedReportComesWholeAndIsThenViewed)
{
    std::string bytes;
    for (int i = 0; i < 3 * 102400 + 17; ++i)
        bytes.push_back(static_cast<char>(i * 7 % 256));
    WriteWholeFile(World().Daemon().Home() / "Report3_1.pdf", bytes);
    const auto saved = [&](const std::string &filename) {
        auto item = TReportItem::Create();
        item->SetUsername("CHIEF");
        item->SetState(risGenerated);
        item->SetFilename(filename);
        item->EndUpdate();
        int key = 0;
        FClient->Call(
            "SAVEREPORTITEM", [&](auto &w) { w.AddItem(item.get()); }, [&](auto &r) { key = r.GetInteger(); });
        return key;
    };
    const auto state = [&](int key) {
        int stored = -1;
        FClient->Call(
            "GETREPORTITEM", [key](auto &w) { w.AddInteger(key); },
            [&](auto &r) { stored = RecordAs<TReportItem>(r.GetItem())->GetState(); });
        return stored;
    };
    const auto report = [&](int key) {
        std::string received;
        FClient->Call(
            "GETREPORT", [key](auto &w) { w.AddInteger(key); }, [&](auto &r) { received = r.GetBytes(); });
        return received;
    };

    // Compared whole, not printed: the file is long.
    const auto same = [&](const std::string &received) {
        return received.size() == bytes.size() && received == bytes;
    };
    const int key = saved("Report3_1.pdf");
    ASSERT_GT(key, 0);
    EXPECT_TRUE(same(report(key)));
    EXPECT_EQ(state(key), risViewed);
    EXPECT_TRUE(same(report(key)));
    EXPECT_EQ(state(key), risViewed);

    const struct {
        std::string Filename, Error;
    } refused[] = {
        {"Report9_9.pdf", "Velto error: Cannot open file \"" +
                              fs::weakly_canonical(World().Daemon().Home() / "Report9_9.pdf").string() +
                              "\". No such file or directory"},
        {"../outside.pdf", "Report file ../outside.pdf is not a report of the report folder"},
    };
    for (const auto &each : refused) {
        SCOPED_TRACE(each.Filename);
        const int item = saved(each.Filename);
        EXPECT_EQ(ErrorReply(*FClient, "GETREPORT", [item](auto &w) { w.AddInteger(item); }), each.Error);
        ExpectLegacyVersionInStep(*FClient, "GETREPORT");
    }
}

} // namespace
