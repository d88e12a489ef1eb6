#include "client/views/uMeasurementEvents.h"

#include "KroShare/uKroDateTime.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

const TDateTime Day = EncodeDateTime(2026, 3, 14, 10, 0, 0, 0);

TDateTime At(double seconds) { return Day + seconds * OneSecond; }

// One header of a string's string-voltage input, as the server lists it.
struct THeaderSpec {
    double Seconds;     // from Day
    int String;
    const char *Mode = "D";
    double DurationSeconds = 0;   // above 0: a discharge summary header of that span
};

std::unique_ptr<TDeviceInputDataHeader> MakeHeader(const THeaderSpec &spec, int key)
{
    std::unique_ptr<TDeviceInputDataHeader> header;
    if (spec.DurationSeconds > 0) {
        auto summary = TDischargeSummaryHeader::Create();
        summary->SetStartTime(At(spec.Seconds));
        summary->SetEndTime(At(spec.Seconds + spec.DurationSeconds));
        header = std::move(summary);
    } else {
        header = TDeviceInputDataHeader::Create();
    }
    header->SetDeviceInputDataHeaderID(key);
    header->SetDeviceInputID(100 + spec.String);
    header->SetStartDate(At(spec.Seconds));
    header->SetMode(spec.Mode);
    return header;
}

// The headers added in order, keys from 1.
void AddAll(TEventRows &rows, const std::vector<THeaderSpec> &specs)
{
    int key = 0;
    for (const THeaderSpec &spec : specs)
        rows.AddListHeader(*MakeHeader(spec, ++key), spec.String);
}

// A row as a test reads it: "<seconds> <strings> <kind>" and its children
// the same way in brackets.
std::string Describe(const TEventDisplay &row)
{
    std::string text = std::to_string(std::llround((row.TimeStamp - Day) * 86400)) + " " +
                       EventStringsText(row.Strings) + (row.IsDischarge ? " D" : " C");
    if (row.IsGroup) {
        text += " [";
        for (std::size_t child = 0; child < row.Children.size(); ++child)
            text += (child ? "; " : "") + Describe(row.Children[child]);
        text += "]";
    }
    return text;
}

std::vector<std::string> DescribeRows(const TEventRows &rows)
{
    std::vector<std::string> texts;
    for (const TEventDisplay &row : rows.Rows())
        texts.push_back(Describe(row));
    return texts;
}

struct TGroupingCase {
    const char *Name;
    int Window;
    std::vector<THeaderSpec> Headers;
    std::vector<std::string> Rows;
};

const TGroupingCase GroupingCases[] = {
    {"two strings 10 s apart form one group", 15, {{0, 1}, {10, 2}}, {"0 1,2 D [0 1 D; 10 2 D]"}},
    {"two strings 20 s apart stay two rows", 15, {{0, 1}, {20, 2}}, {"0 1 D", "20 2 D"}},
    // The third is 28 s from the group's own time stamp, though 14 s from
    // the header that joined it.
    {"0, 14 and 28 s with a window of 15", 15, {{0, 1}, {14, 2}, {28, 3}}, {"0 1,2 D [0 1 D; 14 2 D]", "28 3 D"}},
    {"a header between two rows joins both", 15, {{0, 1}, {20, 1}, {10, 2}},
     {"0 1,2 D [0 1 D; 10 2 D]", "20 1,2 D [20 1 D; 10 2 D]"}},
    {"a charge and a discharge in one second stay two rows", 15, {{0, 1, "C"}, {0, 2, "D"}}, {"0 1 C", "0 2 D"}},
    // Whole seconds count: 15.9 s is 15 s, 16 s is beyond the window.
    {"15.9 s apart are within 15", 15, {{0, 1}, {15.9, 2}}, {"0 1,2 D [0 1 D; 16 2 D]"}},
    {"16 s apart are not", 15, {{0, 1}, {16, 2}}, {"0 1 D", "16 2 D"}},
    {"a later header before an earlier one", 15, {{30, 1}, {20, 2}}, {"30 1,2 D [30 1 D; 20 2 D]"}},
    {"a third string joins the group", 15, {{0, 1}, {5, 2}, {10, 3}}, {"0 1,2,3 D [0 1 D; 5 2 D; 10 3 D]"}},
    {"a window of 0 groups only the same second", 0, {{0, 1}, {0.6, 2}, {1, 3}},
     {"0 1,2 D [0 1 D; 1 2 D]", "1 3 D"}},
    // String numbers of any size: 32 flags held only 0 to 31.
    {"string numbers 40 and 41", 15, {{0, 40}, {3, 41}}, {"0 40,41 D [0 40 D; 3 41 D]"}},
    {"string number 32 alone", 15, {{0, 32}}, {"0 32 D"}},
};

TEST(EventRows, AddListHeaderGroupsHeadersOfTheSameKindWithinTheWindow)
{
    for (const TGroupingCase &c : GroupingCases) {
        SCOPED_TRACE(c.Name);
        TEventRows rows(c.Window);
        AddAll(rows, c.Headers);
        EXPECT_EQ(DescribeRows(rows), c.Rows);
    }
}

TEST(EventRows, RowsCarryTheHeadersKeyModeAndDuration)
{
    TEventRows rows;
    AddAll(rows, {{0, 1, "D", 3723}, {8, 2, "D", 60}, {100, 1, "C"}});
    ASSERT_EQ(rows.Rows().size(), 2u);
    const TEventDisplay &group = rows.Rows()[0];
    // The group keeps the data of the header that made it.
    EXPECT_EQ(group.HeaderPrimaryKey, 1);
    EXPECT_EQ(group.Mode, "D");
    EXPECT_EQ(EventDurationText(group.Duration), "01:02:03");
    ASSERT_EQ(group.Children.size(), 2u);
    EXPECT_FALSE(group.Children[0].IsGroup);
    EXPECT_EQ(group.Children[0].Strings, std::set<int>{1});
    EXPECT_EQ(group.Children[1].HeaderPrimaryKey, 2);
    EXPECT_EQ(EventDurationText(group.Children[1].Duration), "00:01:00");
    const TEventDisplay &charge = rows.Rows()[1];
    EXPECT_EQ(charge.HeaderPrimaryKey, 3);
    EXPECT_FALSE(charge.IsDischarge);
    EXPECT_EQ(charge.Duration.Value, 0);
    EXPECT_EQ(EventDurationText(charge.Duration), "");
}

TEST(EventRows, ModeLettersGiveTheKind)
{
    for (const char *charge : {"A", "B", "C"})
        EXPECT_FALSE(ConvertModeToDischargeBoolean(charge)) << charge;
    for (const char *discharge : {"D", "E", "F", "X"})
        EXPECT_TRUE(ConvertModeToDischargeBoolean(discharge)) << discharge;
}

TEST(EventRows, TextsOfDurationsAndStrings)
{
    EXPECT_EQ(EventDurationText(TDateTime(0)), "");
    EXPECT_EQ(EventDurationText(TDateTime(-OneSecond)), "");
    EXPECT_EQ(EventDurationText(TDateTime(59 * OneSecond)), "00:00:59");
    // A span of more than a day keeps its hours.
    EXPECT_EQ(EventDurationText(TDateTime(1 + 3600 * OneSecond)), "25:00:00");
    EXPECT_EQ(EventStringsText({}), "");
    EXPECT_EQ(EventStringsText({2, 1, 40}), "1,2,40");
}

// The kind filter hides top-level rows but keeps them built.
TEST(EventRows, FilterListHidesRowsOfTheOtherKind)
{
    struct TCase {
        TMeasurementFilterEventType Type;
        std::vector<bool> Hidden;   // discharge group, charge, discharge
    };
    const TCase cases[] = {
        {EVENT_CHARGE_AND_DISCHARGE, {false, false, false}},
        {EVENT_DISCHARGE_ONLY, {false, true, false}},
        {EVENT_CHARGE_ONLY, {true, false, true}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Type);
        TEventRows rows;
        AddAll(rows, {{0, 1}, {5, 2}, {100, 1, "C"}, {200, 1, "D"}});
        rows.FilterList(c.Type);
        ASSERT_EQ(rows.Rows().size(), 3u);
        std::vector<bool> hidden;
        for (std::size_t row = 0; row < rows.Rows().size(); ++row)
            hidden.push_back(rows.Hidden(row));
        EXPECT_EQ(hidden, c.Hidden);
    }
}

TEST(EventRows, SortOrdersEveryLevelByTheColumn)
{
    // Discharge group at 50 (children 50 and 45, durations 30 and 90 s),
    // charge at 0 (no span), discharge at 300 (60 s), charge at 200.
    const std::vector<THeaderSpec> headers = {
        {50, 1, "D", 30}, {45, 2, "D", 90}, {0, 1, "C"}, {300, 1, "D", 60}, {200, 2, "C"}};
    struct TCase {
        int Column;
        bool Ascending;
        std::vector<std::string> Rows;
    };
    const TCase cases[] = {
        {1, true, {"0 1 C", "50 1,2 D [45 2 D; 50 1 D]", "200 2 C", "300 1 D"}},
        {1, false, {"300 1 D", "200 2 C", "50 1,2 D [50 1 D; 45 2 D]", "0 1 C"}},
        // Charges first, then discharges, each in their built order.
        {0, true, {"0 1 C", "200 2 C", "50 1,2 D [50 1 D; 45 2 D]", "300 1 D"}},
        {0, false, {"50 1,2 D [50 1 D; 45 2 D]", "300 1 D", "0 1 C", "200 2 C"}},
        {2, true, {"0 1 C", "200 2 C", "50 1,2 D [50 1 D; 45 2 D]", "300 1 D"}},
        {2, false, {"300 1 D", "50 1,2 D [45 2 D; 50 1 D]", "0 1 C", "200 2 C"}},
        // Strings give no order: the built order stays.
        {3, true, {"50 1,2 D [50 1 D; 45 2 D]", "0 1 C", "300 1 D", "200 2 C"}},
        {3, false, {"50 1,2 D [50 1 D; 45 2 D]", "0 1 C", "300 1 D", "200 2 C"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Column) + (c.Ascending ? " ascending" : " descending"));
        TEventRows rows;
        AddAll(rows, headers);
        rows.FilterList(EVENT_DISCHARGE_ONLY);
        rows.Sort(c.Column, c.Ascending);
        EXPECT_EQ(DescribeRows(rows), c.Rows);
        // The hidden marks move with their rows.
        for (std::size_t row = 0; row < rows.Rows().size(); ++row)
            EXPECT_EQ(rows.Hidden(row), !rows.Rows()[row].IsDischarge) << row;
    }
}

// Headers added after a sort still find the rows they belong to.
TEST(EventRows, HeadersAddedAfterASortJoinTheirRows)
{
    TEventRows rows;
    AddAll(rows, {{100, 1}, {0, 1}});
    rows.Sort(1, false);
    rows.AddListHeader(*MakeHeader({5, 2}, 9), 2);
    EXPECT_EQ(DescribeRows(rows), (std::vector<std::string>{"100 1 D", "0 1,2 D [0 1 D; 5 2 D]"}));
}

TEST(EventRows, MostRecentIsTheLatestVisibleRowOfTheKind)
{
    TEventRows rows;
    AddAll(rows, {{0, 1, "D"}, {500, 1, "D"}, {300, 1, "C"}, {100, 1, "C"}});
    // A header without a real start (1899) never counts.
    auto undated = MakeHeader({0, 2, "D"}, 20);
    undated->SetStartDate(TDateTime(0.5));
    rows.AddListHeader(*undated, 2);
    rows.Sort(1, false);
    EXPECT_EQ(Describe(rows.Rows()[static_cast<std::size_t>(rows.MostRecent(true))]), "500 1 D");
    EXPECT_EQ(Describe(rows.Rows()[static_cast<std::size_t>(rows.MostRecent(false))]), "300 1 C");
    rows.FilterList(EVENT_DISCHARGE_ONLY);
    EXPECT_EQ(rows.MostRecent(false), -1);

    TEventRows onlyUndated;
    onlyUndated.AddListHeader(*undated, 2);
    EXPECT_EQ(onlyUndated.MostRecent(true), -1);
    EXPECT_EQ(TEventRows().MostRecent(true), -1);
}

TEST(RealTimeHeaderCache, KeepsAtMost160AndTrimsTo159)
{
    TRealTimeHeaderCache cache;
    for (int key = 1; key <= 160; ++key)
        cache.Add(*MakeHeader({double(key), 1, "E"}, key));
    EXPECT_EQ(cache.Count(), 160);
    // A header already cached is not added again.
    cache.Add(*MakeHeader({1, 1, "E"}, 1));
    EXPECT_EQ(cache.Count(), 160);
    cache.Add(*MakeHeader({161, 1, "E"}, 161));
    EXPECT_EQ(cache.Count(), 159);
    EXPECT_EQ(cache.Find(101, At(1)), nullptr);
    EXPECT_EQ(cache.Find(101, At(2)), nullptr);
    ASSERT_NE(cache.Find(101, At(3)), nullptr);
    EXPECT_EQ(cache.Find(101, At(3))->GetDeviceInputDataHeaderID(), 3);
    ASSERT_NE(cache.Find(101, At(161)), nullptr);
    EXPECT_EQ(cache.Find(101, At(161))->GetDeviceInputDataHeaderID(), 161);
}

TEST(RealTimeHeaderCache, FindsTheLastHeaderOfTheInputStartingExactlyThen)
{
    TRealTimeHeaderCache cache;
    cache.Add(*MakeHeader({10, 1, "E"}, 1));
    cache.Add(*MakeHeader({10, 2, "E"}, 2));
    cache.Add(*MakeHeader({10, 1, "F", 120}, 3));
    const TDeviceInputDataHeader *found = cache.Find(101, At(10));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetDeviceInputDataHeaderID(), 3);
    // A copy of its own class.
    EXPECT_NE(dynamic_cast<const TDischargeSummaryHeader *>(found), nullptr);
    EXPECT_EQ(cache.Find(102, At(10))->GetDeviceInputDataHeaderID(), 2);
    EXPECT_EQ(cache.Find(101, At(10) + OneMillisecond), nullptr);
    EXPECT_EQ(cache.Find(103, At(10)), nullptr);
}

// A controller's memories share their keys across inputs, and an input's
// recharge and current capacity memory both have 0: each still counts.
TEST(RealTimeHeaderCache, KeepsHeadersOfOneKeyForEachInputAndStart)
{
    TRealTimeHeaderCache cache;
    cache.Add(*MakeHeader({10, 1, "E"}, 0));
    cache.Add(*MakeHeader({10, 2, "E"}, 0));
    cache.Add(*MakeHeader({500, 1, "B"}, 0));
    cache.Add(*MakeHeader({10, 2, "E"}, 0));
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_NE(cache.Find(101, At(10)), nullptr);
    EXPECT_NE(cache.Find(102, At(10)), nullptr);
    EXPECT_NE(cache.Find(101, At(500)), nullptr);
}

// The list control, shown, with a group, a charge hidden by the filter
// and two single discharges.
class EventListTree : public ::testing::Test {
protected:
    EventListTree()
    {
        // The date column is in the locale's display form.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        AddAll(Rows, {{0, 1, "D", 3600}, {10, 2, "D", 3590}, {100, 1, "C"}, {86400, 1, "D", 30}, {90000, 40, "D"}});
        Rows.FilterList(EVENT_DISCHARGE_ONLY);
        Rows.Sort(1, false);
        Tree.resize(400, 300);
        Tree.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Tree));
        Tree.OnEventFocused = [this](TDateTime stamp) { Focused.push_back(stamp); };
        Tree.Display(Rows);
    }

    std::vector<std::string> RowTexts(TVirtualNode &node)
    {
        return {Tree.Text(node, 1).toStdString(), Tree.Text(node, 2).toStdString(), Tree.Text(node, 3).toStdString()};
    }

    TEventRows Rows;
    TEventListTree Tree;
    std::vector<TDateTime> Focused;
};

TEST_F(EventListTree, ShowsTheVisibleRowsAndTheGroupsChildren)
{
    EXPECT_EQ(Tree.ColumnCount(), 4);
    EXPECT_EQ(Tree.HeaderText(1), "Date");
    EXPECT_EQ(Tree.HeaderText(2), "Duration");
    EXPECT_EQ(Tree.HeaderText(3), "Strings");
    EXPECT_EQ(Tree.header()->sectionSize(0), 25);
    EXPECT_EQ(Tree.header()->sectionSize(1), 130);
    ASSERT_EQ(Tree.RootNodeCount(), 3);
    using TTexts = std::vector<std::string>;
    EXPECT_EQ(RowTexts(*Tree.RootChild(0)), (TTexts{"15/03/2026 11:00", "", "40"}));
    EXPECT_EQ(RowTexts(*Tree.RootChild(1)), (TTexts{"15/03/2026 10:00", "00:00:30", "1"}));
    TVirtualNode &group = *Tree.RootChild(2);
    EXPECT_EQ(RowTexts(group), (TTexts{"14/03/2026 10:00", "01:00:00", "1,2"}));
    ASSERT_EQ(group.ChildCount(), 2);
    // Sorted newest first on every level.
    EXPECT_EQ(RowTexts(*group.Child(0)), (TTexts{"14/03/2026 10:00", "00:59:50", "2"}));
    EXPECT_EQ(RowTexts(*group.Child(1)), (TTexts{"14/03/2026 10:00", "01:00:00", "1"}));
    EXPECT_EQ(Tree.SelectedEvent(), nullptr);
    Tree.ClearRows();
    EXPECT_EQ(Tree.RootNodeCount(), 0);
}

TEST_F(EventListTree, ReselectAndSelectRowChooseTopLevelRows)
{
    Tree.Reselect(Day);
    const TEventDisplay *selected = Tree.SelectedEvent();
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->IsGroup);
    EXPECT_EQ(selected->TimeStamp, Day);
    EXPECT_EQ(Tree.FocusedNode(), Tree.RootChild(2));
    ASSERT_FALSE(Focused.empty());
    EXPECT_EQ(Focused.back(), Day);

    Tree.SelectRow(Rows.MostRecent(true));
    ASSERT_NE(Tree.SelectedEvent(), nullptr);
    EXPECT_EQ(Tree.SelectedEvent()->Strings, std::set<int>{40});
    Tree.SelectRow(Rows.MostRecent(false));
    EXPECT_EQ(Tree.SelectedEvent(), nullptr);
    // A stamp no row has selects nothing.
    Tree.Reselect(At(5));
    EXPECT_EQ(Tree.SelectedEvent(), nullptr);
}

TEST_F(EventListTree, ClickingARowFocusesAndSelectsIt)
{
    const QRect row = Tree.visualRect(Tree.IndexOfNode(*Tree.RootChild(1), 1));
    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(Focused.size(), 1u);
    EXPECT_EQ(Focused.back(), Day + 1);
    ASSERT_NE(Tree.SelectedEvent(), nullptr);
    EXPECT_EQ(Tree.SelectedEvent()->HeaderPrimaryKey, 4);
    // One row at a time.
    const QRect other = Tree.visualRect(Tree.IndexOfNode(*Tree.RootChild(0), 1));
    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, Qt::ControlModifier, other.center());
    EXPECT_FALSE(Tree.Selected(*Tree.RootChild(1)));
    EXPECT_EQ(Tree.SelectedEvent()->HeaderPrimaryKey, 5);
}

TEST_F(EventListTree, SelectingAChildGivesItsOwnData)
{
    TVirtualNode &group = *Tree.RootChild(2);
    Tree.SetExpanded(group, true);
    Tree.SetSelected(*group.Child(0), true);
    ASSERT_NE(Tree.SelectedEvent(), nullptr);
    EXPECT_EQ(Tree.SelectedEvent()->Strings, std::set<int>{2});
    EXPECT_EQ(Tree.SelectedEvent()->HeaderPrimaryKey, 2);
}

// The pixels of the tree's viewport as painted now.
QImage Painted(TEventListTree &tree)
{
    tree.viewport()->repaint();
    return tree.viewport()->grab().toImage();
}

bool Near(QColor a, QColor b) { return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30; }

// Whether a pixel of the rectangle is near the colour.
bool Holds(const QImage &image, const QRect &rect, QColor colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (Near(image.pixelColor(x, y), colour))
                return true;
    return false;
}

TEST_F(EventListTree, RowsAre15PixelsChildrenGreyIconsByKind)
{
    EXPECT_EQ(Tree.header()->height(), 20);
    EXPECT_EQ(Tree.indentation(), 10);
    TVirtualNode &group = *Tree.RootChild(2);
    Tree.SetExpanded(group, true);
    const QRect top = Tree.visualRect(Tree.IndexOfNode(*Tree.RootChild(0), 2));
    EXPECT_EQ(top.height(), 15);
    const QImage image = Painted(Tree);
    // A child's empty-looking right end of the "Strings" cell is grey, a
    // top-level row's is not.
    const QRect child = Tree.visualRect(Tree.IndexOfNode(*group.Child(0), 3));
    EXPECT_EQ(image.pixelColor(child.right() - 2, child.center().y()), QColor(227, 227, 227));
    EXPECT_NE(image.pixelColor(top.right() - 2, top.center().y()), QColor(227, 227, 227));
    // The icon column shows the discharge's red arrow.
    const QColor red(0xe9, 0x4b, 0x3b);
    const QColor green(0x4f, 0xa8, 0x3d);
    const QRect icon = Tree.visualRect(Tree.IndexOfNode(*Tree.RootChild(1), 0));
    EXPECT_TRUE(Holds(image, icon, red));
    EXPECT_FALSE(Holds(image, icon, green));
    Tree.SelectRow(0);
    SaveWindowShot(Tree, "EventListTree");
}

// Taking the focus with no row of the stamp focuses no row: the event
// last focused stays the one to reselect.
TEST(EventListTreeFocus, ReselectWithoutAMatchFocusesNoRow)
{
    TEventRows rows;
    AddAll(rows, {{0, 1}, {50, 1, "C"}});
    TEventListTree tree;
    std::vector<TDateTime> focused;
    tree.OnEventFocused = [&](TDateTime stamp) { focused.push_back(stamp); };
    tree.show();
    tree.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
    tree.clearFocus();
    tree.Display(rows);
    tree.Reselect(At(7));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tree.hasFocus());
    EXPECT_TRUE(focused.empty());
    EXPECT_EQ(tree.FocusedNode(), nullptr);
    EXPECT_EQ(tree.SelectedEvent(), nullptr);
}

// A charge and a discharge starting in the same second: both rows of the
// stamp are selected, the first shown is the selected event.
TEST(EventListTreeSameSecond, ReselectSelectsEveryRowOfTheStamp)
{
    TEventRows rows;
    AddAll(rows, {{0, 1, "C"}, {0, 2, "D"}, {50, 1, "C"}});
    TEventListTree tree;
    tree.Display(rows);
    tree.Reselect(Day);
    EXPECT_TRUE(tree.Selected(*tree.RootChild(0)));
    EXPECT_TRUE(tree.Selected(*tree.RootChild(1)));
    EXPECT_FALSE(tree.Selected(*tree.RootChild(2)));
    ASSERT_NE(tree.SelectedEvent(), nullptr);
    EXPECT_FALSE(tree.SelectedEvent()->IsDischarge);
    // The charge the filter left out is not shown, and still built.
    TEventRows charges;
    AddAll(charges, {{0, 1, "C"}, {0, 2, "D"}});
    charges.FilterList(EVENT_DISCHARGE_ONLY);
    tree.Display(charges);
    ASSERT_EQ(tree.RootNodeCount(), 1);
    EXPECT_EQ(tree.Text(*tree.RootChild(0), 3), "2");
    EXPECT_EQ(charges.Rows().size(), 2u);
}

TEST_F(EventListTree, HeaderClicksOfTheTextColumnsAskForASort)
{
    std::vector<int> clicked;
    Tree.OnSortColumnClicked = [&](int column) { clicked.push_back(column); };
    QHeaderView &head = *Tree.header();
    for (int column : {0, 1, 2, 3}) {
        const QPoint centre(head.sectionViewportPosition(column) + head.sectionSize(column) / 2, head.height() / 2);
        QTest::mouseClick(head.viewport(), Qt::LeftButton, {}, centre);
    }
    EXPECT_EQ(clicked, (std::vector<int>{1, 2, 3}));
}

} // namespace
