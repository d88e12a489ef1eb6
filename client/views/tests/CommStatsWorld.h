#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/testkit/ClientBesideOtherOperator.h"
#include "client/views/uCommStatsForm.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteCommStats.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uStoredRecord.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// The communication statistics page's world: the kit's daemon with North
// (the R3300 on its simulator) and South (the R3302 on its simulator), and
// beside them systems whose connections are disabled, so that the server
// never talks to them:
// - "Harbour" on serial port COM 7, with statistics stored before the
//   daemon started: 200 reads, 3 errors, 1 time-out, its last time-out and
//   last connection at fixed times;
// - "Quarry" on 192.0.2.10:4001, with statistics: 950 reads, 19 errors,
//   12 time-outs, the last connection never;
// - "Dock 4, "East"", an R3302 on 192.0.2.20:502, which never connected
//   (no statistics), its name holding a comma and quotes;
// - "Old Mill", deleted, with statistics the server still lists;
// - unless quiet, "Spare", an R3302 on 192.0.2.40:502 without statistics,
//   which a test deletes and saves again.
// The server keeps the stored statistics in memory and answers them as they
// are until something counts or resets them. Its R3300 connection pool adds
// what it counted to every R3300's statistics every 30 s, making zero
// statistics for an R3300 that has none; an R3302's are made only by its
// requests. So the R3300s here have stored statistics, North's zero.
//
// Quiet, North is deleted and South's connection disabled: nothing counts,
// and every row stays as stored.
namespace commstats {
inline constexpr int HarbourPort = 7;
inline constexpr const char *QuarryHost = "192.0.2.10";
inline constexpr int QuarryPort = 4001;
inline constexpr const char *DockHost = "192.0.2.20";
inline constexpr int DockPort = 502;
inline constexpr const char *DockName = "Dock 4, \"East\"";
inline const TDateTime HarbourLastTimeout = EncodeDateTime(2024, 12, 15, 9, 5, 0, 0);
inline const TDateTime HarbourLastSuccess = EncodeDateTime(2024, 12, 16, 14, 30, 15, 0);
inline const TDateTime QuarryLastTimeout = EncodeDateTime(2024, 12, 17, 6, 45, 0, 0);
} // namespace commstats

struct TCommStatsSeed {
    int Harbour = 0, HarbourLink = 0;
    int Quarry = 0, QuarryLink = 0;
    int Dock = 0, DockLink = 0;
    int OldMill = 0;
    int Spare = 0, SpareLink = 0;
};

class CommStatsWorld : public TClientBesideOtherOperator {
protected:
    static void SetUpCommStatsWorld(bool quiet)
    {
        TOtherOperatorCalls::SetUpTestSuite({}, [quiet](TR3300HandlerWorld &world) { Seed(world, quiet); });
    }

    void LogOut() override
    {
        View.reset();
        TClientBesideOtherOperator::LogOut();
    }

    // A new view, shown, once its first statistics have arrived; with
    // debugMode as "-debug" sets it.
    void NewView(bool debugMode = false)
    {
        View.reset();
        TVeltoClientIniConsts settings = VeltoClientIniConsts();
        settings.DebugEnabled = debugMode;
        SetVeltoClientIniConsts(settings);
        View = std::make_unique<TCommStatsForm>();
        View->resize(1200, 420);
        View->show();
        ASSERT_TRUE(Client->RunUntil([this] { return View->DataCount() > 0; }));
    }

    // Runs until a statistics job pushed from now on has been handed back.
    bool NextData()
    {
        const int count = View->DataCount();
        return Client->RunUntil([&] { return View->DataCount() > count + 1; });
    }

    TVirtualStringTree &Grid() const { return *View->VSTVeltoServerSites; }
    // The column's texts of every row, in the grid's order.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (TVirtualNode *node : Grid().VisibleNodes())
            texts.push_back(Grid().Text(*node, column).toStdString());
        return texts;
    }
    std::vector<std::string> Systems() const { return Column(TCommStatsForm::colSystem); }
    // The row of the system, or nullptr.
    TVirtualNode *RowOf(int r3300Id) const
    {
        for (TVirtualNode *node : Grid().VisibleNodes())
            if (Grid().NodeData<std::int64_t>(*node) == r3300Id)
                return node;
        return nullptr;
    }
    std::array<std::string, TCommStatsForm::ColumnCount> Texts(int r3300Id) const
    {
        std::array<std::string, TCommStatsForm::ColumnCount> texts;
        if (TVirtualNode *node = RowOf(r3300Id))
            for (int column = 0; column < TCommStatsForm::ColumnCount; ++column)
                texts[static_cast<std::size_t>(column)] = Grid().Text(*node, column).toStdString();
        return texts;
    }
    void Select(int r3300Id)
    {
        TVirtualNode *node = RowOf(r3300Id);
        ASSERT_NE(node, nullptr);
        Grid().SetFocusedCell(*node, TCommStatsForm::colSystem);
        Grid().SetSelected(*node, true);
        UpdateSecureActions(*View);
    }

    // The statistics the server answers now, on the other operator's
    // connection.
    static std::unique_ptr<TSiteCommStats> ServerStats(int r3300Id)
    {
        TSiteCommStatses list;
        TCvServerModule::GetSiteStats(list, OtherClient().Connection());
        for (const TSiteCommStats *stats : list.Records())
            if (stats->GetR3300ID() == r3300Id) {
                auto copy = TSiteCommStats::Create();
                copy->Assign(*stats);
                return copy;
            }
        return nullptr;
    }

    static const TCommStatsSeed &Seeded() { return FSeed; }

    std::unique_ptr<TCommStatsForm> View;

private:
    static void Seed(TR3300HandlerWorld &world, bool quiet)
    {
        using namespace commstats;
        if (quiet) {
            for (const int link : {world.R3300Link(), world.R3302Link()})
                Change<TConnectionInfoSocket>(link, [](TConnectionInfoSocket &info) { info.SetEnabled(false); });
            Change<TCvR3300>(world.R3300(), [](TCvR3300 &r3300) { r3300.SetDeleted(true); });
        } else {
            StoreStats(world.R3300(), 0, 0, 0, {}, {});
            FSeed.SpareLink = Socket("192.0.2.40", 502, 2);
            FSeed.Spare = System("Spare", FSeed.SpareLink, "", false, 2);
        }
        FSeed.HarbourLink = ::Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &info) {
            info.SetPort(HarbourPort);
            info.SetEnabled(false);
            info.SetMonitorType(1);
        });
        FSeed.Harbour = System("Harbour", FSeed.HarbourLink, "3.1.0 ");
        FSeed.QuarryLink = Socket(QuarryHost, QuarryPort);
        FSeed.Quarry = System("Quarry", FSeed.QuarryLink, "2.9.4");
        FSeed.DockLink = Socket(DockHost, DockPort, 2);
        FSeed.Dock = System(DockName, FSeed.DockLink, "", false, 2);
        FSeed.OldMill = System("Old Mill", Socket("192.0.2.30", 502), "1.0.0", true);
        StoreStats(FSeed.Harbour, 200, 3, 1, HarbourLastTimeout, HarbourLastSuccess);
        StoreStats(FSeed.Quarry, 950, 19, 12, QuarryLastTimeout, {});
        StoreStats(FSeed.OldMill, 10, 0, 0, {}, {});
    }
    static int Socket(const std::string &host, int port, int model = 1)
    {
        return ::Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(host);
            info.SetPort(port);
            info.SetEnabled(false);
            info.SetMonitorType(model);
        });
    }
    static int System(const std::string &name, int link, const std::string &version, bool deleted = false,
                      int model = 1)
    {
        return ::Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(name);
            r3300.SetConnectionInfoID(link);
            r3300.SetSoftwareVersion(version);
            r3300.SetMonitorType(model);
            r3300.SetModBusAddress(1);
            r3300.SetDeleted(deleted);
        });
    }
    static void StoreStats(int r3300Id, int reads, int errors, int timeouts, TDateTime lastTimeout,
                           TDateTime lastSuccess)
    {
        ::Stored<TSiteCommStats>([&](TSiteCommStats &stats) {
            stats.SetSiteCommStatsID(r3300Id);
            stats.SetR3300ID(r3300Id);
            stats.SetCountModBusReads(reads);
            stats.SetCountModbusError(errors);
            stats.SetCountConnTimeout(timeouts);
            stats.SetLastTimeout(lastTimeout);
            stats.SetLastSuccessfulCon(lastSuccess);
        });
    }

    static inline TCommStatsSeed FSeed;
};
