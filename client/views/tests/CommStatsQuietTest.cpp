#include "client/views/tests/CommStatsWorld.h"

#include "KroShare/uKroStrings.h"
#include "client/foundation/uSecureAction.h"
#include "protocol/uCvProtocolErrors.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uTestSupport.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace kroshare;
using namespace protocol;

namespace fs = std::filesystem;

// The page against the daemon when no system is polled: every row shows
// what the server was started with, so texts, order and the saved file are
// known to the byte.
class CommStatsQuiet : public CommStatsWorld {
protected:
    static void SetUpTestSuite() { SetUpCommStatsWorld(true); }

    // The names in the grid's order, of the systems named only.
    std::vector<std::string> OrderOf(const std::set<std::string> &names) const
    {
        std::vector<std::string> order;
        for (const std::string &name : Systems())
            if (names.contains(name))
                order.push_back(name);
        return order;
    }
    // Clicks the column's header as the operator does.
    void ClickHeader(int column)
    {
        QHeaderView &header = *Grid().header();
        const QPoint at(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                        header.height() / 2);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, at);
    }
};

namespace {

// A save dialog that records what it was offered.
class TRecordingDialogs : public TScriptedDialogs {
public:
    std::optional<std::string> SaveFileName(const platform::TFileDialogOptions &options) override
    {
        Offered.push_back(options);
        return TScriptedDialogs::SaveFileName(options);
    }
    std::vector<platform::TFileDialogOptions> Offered;
};

std::string FileText(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

using TTexts = std::array<std::string, TCommStatsForm::ColumnCount>;

} // namespace

// One row per system that is not deleted: Old Mill's statistics reach the
// page, but its row does not. Stored statistics as their cells show them,
// "COM" and the port of the serial system, "-" for systems that never
// connected; the rows ordered by name at first.
TEST_F(CommStatsQuiet, OneRowPerSystemNotDeletedWithItsStatistics)
{
    NewView();
    using namespace commstats;
    EXPECT_EQ(Systems(), (std::vector<std::string>{DockName, "Harbour", "Quarry", "South"}));
    EXPECT_EQ(RowOf(Seeded().OldMill), nullptr);
    EXPECT_EQ(RowOf(World().R3300()), nullptr) << "North is deleted";
    std::set<int> listed;
    for (const TSiteCommStats *stats : View->CommStats().Records())
        listed.insert(stats->GetR3300ID());
    EXPECT_TRUE(listed.contains(Seeded().OldMill));

    const TTexts never{" ", "", "-", "-", "-", "-", "-", "-", "-", "-"};
    const auto neverConnected = [&](const std::string &name) {
        TTexts texts = never;
        texts[TCommStatsForm::colSystem] = name;
        return texts;
    };
    const struct {
        const char *Name;
        int System;
        TTexts Expected;
    } rows[] = {
        {"serial", Seeded().Harbour,
         {"", "Harbour", "3.1.0", "200", "1.5%  (3)", "0.5%  (1)", "15/12/2024 09:05", "16/12/2024 14:30", "COM",
          "7"}},
        {"network, never connected since its reset", Seeded().Quarry,
         {"", "Quarry", "2.9.4", "950", "2.0%  (19)", "1.3%  (12)", "17/12/2024 06:45", "", QuarryHost, "4001"}},
        {"never connected", Seeded().Dock, neverConnected(DockName)},
        {"South, disabled", World().R3302(), neverConnected("South")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(Texts(row.System), row.Expected);
    }
}

// With "-debug" the system's key follows its name and the connection's key
// its address.
TEST_F(CommStatsQuiet, DebugModeShowsTheSystemAndConnectionKeys)
{
    NewView(true);
    ASSERT_TRUE(View->DebugMode());
    const std::string harbour = std::to_string(Seeded().Harbour);
    const std::string quarry = std::to_string(Seeded().Quarry);
    EXPECT_EQ(Texts(Seeded().Harbour)[TCommStatsForm::colSystem], "Harbour(" + harbour + ")");
    EXPECT_EQ(Texts(Seeded().Harbour)[TCommStatsForm::colAddress],
              "COM (" + std::to_string(Seeded().HarbourLink) + ")");
    EXPECT_EQ(Texts(Seeded().Harbour)[TCommStatsForm::colPort], "7");
    EXPECT_EQ(Texts(Seeded().Quarry)[TCommStatsForm::colSystem], "Quarry(" + quarry + ")");
    EXPECT_EQ(Texts(Seeded().Quarry)[TCommStatsForm::colAddress],
              std::string(commstats::QuarryHost) + " (" + std::to_string(Seeded().QuarryLink) + ")");
    // Without statistics nothing is added.
    EXPECT_EQ(Texts(Seeded().Dock)[TCommStatsForm::colSystem], commstats::DockName);
}

// Each click on a header sorts by its column, the direction turned. Systems
// without statistics count as the least in the statistics columns; the
// times sort later first; "Port" puts the serial system (0) first.
TEST_F(CommStatsQuiet, SortsByEachColumnClicked)
{
    NewView();
    using C = TCommStatsForm::TColumn;
    const std::string dock = commstats::DockName;
    const std::set<std::string> seeded{dock, "Harbour", "Quarry"};
    const std::set<std::string> withoutStats{dock, "South"};
    const struct {
        int Column;
        Qt::SortOrder Direction;
        // The seeded systems' order, in that direction.
        std::vector<std::string> Seeded;
        // Whether the systems without statistics lead (or trail) the rows.
        bool StatsColumn;
    } clicks[] = {
        {C::colTotalReads, Qt::DescendingOrder, {"Quarry", "Harbour", dock}, true},
        {C::colTotalReads, Qt::AscendingOrder, {dock, "Harbour", "Quarry"}, true},
        {C::colErrors, Qt::DescendingOrder, {"Quarry", "Harbour", dock}, true},
        {C::colTimeouts, Qt::AscendingOrder, {dock, "Harbour", "Quarry"}, true},
        {C::colLastTimeout, Qt::DescendingOrder, {"Harbour", "Quarry", dock}, true},
        {C::colLastConnection, Qt::AscendingOrder, {dock, "Harbour", "Quarry"}, true},
        {C::colAddress, Qt::DescendingOrder, {"Harbour", dock, "Quarry"}, false},
        {C::colPort, Qt::AscendingOrder, {"Harbour", dock, "Quarry"}, false},
        {C::colPort, Qt::DescendingOrder, {"Quarry", dock, "Harbour"}, false},
        {C::colFirmware, Qt::AscendingOrder, {dock, "Quarry", "Harbour"}, false},
        {C::colSystem, Qt::DescendingOrder, {"Quarry", "Harbour", dock}, false},
        {C::colSystem, Qt::AscendingOrder, {dock, "Harbour", "Quarry"}, false},
    };
    for (const auto &click : clicks) {
        SCOPED_TRACE(Grid().HeaderText(click.Column).toStdString() +
                     (click.Direction == Qt::AscendingOrder ? " ascending" : " descending"));
        ClickHeader(click.Column);
        EXPECT_EQ(Grid().SortColumn(), click.Column);
        EXPECT_EQ(Grid().SortDirection(), click.Direction);
        EXPECT_EQ(OrderOf(seeded), click.Seeded);
        if (click.StatsColumn) {
            const std::vector<std::string> systems = Systems();
            const auto lead = click.Direction == Qt::AscendingOrder ? systems.begin() : systems.end() - 2;
            EXPECT_EQ(std::set<std::string>(lead, lead + 2), withoutStats);
        }
    }
    // Every system's own order, as the grid shows it from the start.
    EXPECT_EQ(Systems(), (std::vector<std::string>{dock, "Harbour", "Quarry", "South"}));
    // South's address (a loopback host) goes before the others.
    ClickHeader(C::colAddress);
    ASSERT_EQ(Grid().SortDirection(), Qt::DescendingOrder);
    ClickHeader(C::colAddress);
    ASSERT_EQ(Grid().SortDirection(), Qt::AscendingOrder);
    const std::vector<std::string> byAddress = Systems();
    EXPECT_EQ(byAddress, (std::vector<std::string>{"South", "Quarry", dock, "Harbour"}));
    // A refresh keeps the order chosen.
    ASSERT_TRUE(NextData());
    EXPECT_EQ(Systems(), byAddress);
}

// "Save to File": the offered name and folder, a name without extension
// given ".csv", and the file: a header of the captions, then the rows as
// the grid orders them; UTF-8, CR LF, a field quoted with its quotes
// doubled when it holds a comma, a quote or a line break.
TEST_F(CommStatsQuiet, SaveToFileWritesTheGridAsTheGoldenFile)
{
    auto dialogs = std::make_shared<TRecordingDialogs>();
    SetClientDialogs(dialogs);
    NewView();
    const TTempFolder folder;
    dialogs->AnswerFile((folder.Path() / "communications").string());
    UpdateSecureActions(*View);
    ASSERT_TRUE(View->anSaveReport->isEnabled());
    View->anSaveReport->trigger();

    ASSERT_EQ(dialogs->Offered.size(), 1U);
    const platform::TFileDialogOptions &offered = dialogs->Offered.front();
    EXPECT_EQ(offered.FileName, "Battery monitor communications.csv");
    EXPECT_EQ(fs::path(offered.Folder), fs::path(std::getenv("HOME")) / "Documents/Corvane/Velto");
    EXPECT_TRUE(fs::is_directory(offered.Folder));
    EXPECT_EQ(offered.Filter, "CSV (*.csv)");
    EXPECT_TRUE(dialogs->Messages().empty());

    const fs::path golden = fs::path(std::getenv("VELTO_SOURCE_DIR")) / "client/views/tests/golden/CommStats.csv";
    EXPECT_EQ(FileText(folder.Path() / "communications.csv"), FileText(golden));
}

// Clear All, Clear Selected and Refresh Selected follow the level's rights
// and the selection; Save to File is always there. A Guest (seeded without
// 1101-1103) has the three disabled, and the server refuses the version
// refresh forced through the stub and through the page.
TEST_F(CommStatsQuiet, ActionsFollowTheRightsAndTheSelection)
{
    const struct {
        const char *Level;
        const TDaemonUser &User;
        bool Allowed;
    } levels[] = {{"Admin", World().Admin(), true}, {"Guest", World().Guest(), false}};
    for (const auto &level : levels) {
        SCOPED_TRACE(level.Level);
        LogInAs(level.User);
        NewView();
        const auto enabled = [&] {
            UpdateSecureActions(*View);
            return std::vector<bool>{View->anResetAll->isEnabled(), View->anResetSite->isEnabled(),
                                     View->anForceUpdate->isEnabled(), View->anSaveReport->isEnabled()};
        };
        const bool a = level.Allowed;
        EXPECT_EQ(enabled(), (std::vector<bool>{a, false, false, true})) << "nothing selected";
        Select(Seeded().Dock);
        EXPECT_EQ(View->SelectedID(), 0);
        EXPECT_EQ(enabled(), (std::vector<bool>{a, false, false, true})) << "a system without statistics";
        Select(Seeded().Harbour);
        EXPECT_EQ(View->SelectedID(), Seeded().Harbour);
        EXPECT_EQ(enabled(), (std::vector<bool>{a, a, a, true})) << "a system with statistics";
        EXPECT_TRUE(View->bnResetAll->isVisible());
        EXPECT_EQ(View->bnForceUpdate->isEnabled(), a);
    }

    // Still the Guest.
    const std::string refused = "Access denied: RPC_SITECONNSTATS_UPDATEVERSION";
    try {
        ServerCalls().UpdateSiteVersionInfo(Seeded().Harbour);
        ADD_FAILURE() << "the server took the Guest's call";
    } catch (const ERPCServerException &e) {
        EXPECT_EQ(std::string(e.what()), refused);
    }
    try {
        View->ForceUpdate();
        ADD_FAILURE() << "the server took the Guest's call";
    } catch (const ERPCServerException &e) {
        EXPECT_EQ(std::string(e.what()), refused);
    }
    // The connection goes on: the next call is answered.
    EXPECT_NO_THROW(ServerCalls().GetServerDateTime());
}

// The page as its operator sees it.
TEST_F(CommStatsQuiet, Screenshot)
{
    NewView();
    Select(Seeded().Harbour);
    QCoreApplication::processEvents();
    const QImage shot = View->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    SaveWindowShot(*View, "CommStatsQuiet");
    // The status picture of a disabled connection, 2 pixels in from the
    // cell's corner: red above its white bar.
    const QRect cell = Grid().visualRect(Grid().IndexOfNode(*RowOf(Seeded().Quarry), TCommStatsForm::colStatus));
    const QPoint centre = Grid().viewport()->mapTo(View.get(), cell.topLeft() + QPoint(2 + 8, 2 + 4));
    const QColor colour = shot.pixelColor(centre);
    EXPECT_GT(colour.red(), 150);
    EXPECT_LT(colour.green(), 120);
}
