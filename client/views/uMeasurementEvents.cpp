/*
 * Turns measurement headers into rows of an event list, merges rows that start close together into
 * groups, and shows the result as a two-level tree. A header becomes a row in TEventRows, whose
 * rows, hidden flags and time index all refer to the same positions and have to change together.
 * The tree copies no rows: Display stores a pointer to the TEventRows and gives its nodes
 * positions only, so that object must outlive the display, and a filter, sort or addition shows
 * properly only after another Display. The header cache works apart from this and keeps copies of
 * recently added headers for lookup by input and start time.
 */
#include "client/views/uMeasurementEvents.h"

#include "KroShare/uItem.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/views/uEventGlyphs.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

using namespace kroshare;
using namespace model;

namespace {

// These numbers follow the order of the titles passed to SetColumns and of the widths set in the
// tree's constructor, so a change to one needs the others changed too.
constexpr int ColumnIcon = 0;
constexpr int ColumnDate = 1;
constexpr int ColumnDuration = 2;
constexpr int ColumnStrings = 3;
constexpr int GlyphSize = 13;

// Milliseconds since the epoch of TDateTime: the times the window compares.
long long MillisecondsOf(TDateTime value) { return std::llround(value.Value * MSecsPerDay); }

TEventDisplay RowOf(const TDeviceInputDataHeader &header, int stringNumber)
{
    TEventDisplay row;
    row.TimeStamp = header.GetStartDate();
    if (const auto *summary = dynamic_cast<const TDischargeSummaryHeader *>(&header))
        row.Duration = TDateTime(summary->GetEndTime() - summary->GetStartTime());
    // A mode shorter than eight characters is kept whole. Only its first character decides the
    // direction below, so the cut cannot change that result.
    row.Mode = header.GetMode().substr(0, 8);
    row.IsDischarge = ConvertModeToDischargeBoolean(row.Mode);
    row.Strings.insert(stringNumber);
    row.HeaderPrimaryKey = header.GetDeviceInputDataHeaderID();
    return row;
}

// Below 0: first goes before second in ascending order.
int CompareEvents(const TEventDisplay &first, const TEventDisplay &second, int column)
{
    // Needs nothing but operator<, so it serves booleans and date-times alike. As false < true,
    // charges come before discharges in ascending order.
    const auto sign = [](auto a, auto b) { return a < b ? -1 : b < a ? 1 : 0; };
    switch (column) {
    case ColumnIcon: return sign(first.IsDischarge, second.IsDischarge);
    case ColumnDate: return sign(first.TimeStamp, second.TimeStamp);
    case ColumnDuration: return sign(first.Duration, second.Duration);
    // Any other column, ColumnStrings included, compares as equal, and the stable sorts then leave
    // the rows in the order they had.
    default: return 0;
    }
}

void SortChildren(std::vector<TEventDisplay> &rows, int column, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const TEventDisplay &a, const TEventDisplay &b) {
        const int order = CompareEvents(a, b, column);
        // Descending order tests for > 0 instead of reversing an ascending result, so equal rows
        // keep their earlier order in both directions.
        return ascending ? order < 0 : order > 0;
    });
    for (TEventDisplay &row : rows)
        SortChildren(row.Children, column, ascending);
}

// What a node of the list stands for: a top-level row and, for a child of
// a group, its place among the group's children.
struct TEventNode {
    int Row = 0;
    // -1 stands for the top-level row itself.
    int Child = -1;
};

} // namespace

bool ConvertModeToDischargeBoolean(std::string_view mode)
{
    // Only a leading capital A, B or C means charge: "B2" gives false, while "b2", "D" and an
    // empty mode give true.
    return mode.empty() || (mode.front() != 'A' && mode.front() != 'B' && mode.front() != 'C');
}

TEventRows::TEventRows(int groupWindowSeconds) : FGroupWindow(groupWindowSeconds) {}

void TEventRows::Clear()
{
    // The time index holds positions in FRows, so it must be emptied along with the rows.
    FRows.clear();
    FHidden.clear();
    for (auto &index : FByTime)
        index.clear();
}

void TEventRows::AddListHeader(const TDeviceInputDataHeader &header, int stringNumber)
{
    TEventDisplay added = RowOf(header, stringNumber);
    // A row matches when the whole seconds between the two starts are at
    // most the window: a difference below window + 1 s.
    const long long at = MillisecondsOf(added.TimeStamp);
    // With a window of 5 the reach is 6000 ms: starts 5999 ms apart match, starts 6000 ms apart do
    // not. Both ends of the search below are exclusive for this reason. The cast comes before the
    // arithmetic so that a large window cannot overflow int.
    const long long reach = (static_cast<long long>(FGroupWindow) + 1) * 1000;
    // Charges and discharges are indexed apart, so a group never mixes the two.
    std::multimap<long long, std::size_t> &index = FByTime[added.IsDischarge ? 1 : 0];
    std::vector<std::size_t> matches;
    for (auto it = index.upper_bound(at - reach); it != index.end() && it->first < at + reach; ++it)
        matches.push_back(it->second);
    // The rows in list order, as a walk over them would meet them.
    std::sort(matches.begin(), matches.end());
    // A header can join several rows. With a window of 5 and rows at 0 s and 8 s, a header at 4 s
    // becomes a child of both. The index keeps the start of the top-level row only, so a group's
    // reach does not grow with its children: after rows at 0 s and 4 s have merged, a header at 8
    // s opens a new row.
    for (const std::size_t match : matches) {
        TEventDisplay &row = FRows[match];
        if (!row.IsGroup) {
            // The first match turns a plain row into a group, with a copy of the row as its first
            // child. The copy must be taken before the new string number goes in, so that the
            // child lists its own string alone while the group row collects them all.
            TEventDisplay own = row;
            own.Children.clear();
            row.Children.push_back(std::move(own));
            row.IsGroup = true;
        }
        row.Strings.insert(stringNumber);
        row.Children.push_back(added);
    }
    if (matches.empty()) {
        // The position is read before the push_back, so it is the index the new row is about to
        // get. The hidden flag is added at the same time to keep both vectors equally long; the
        // new row counts as visible until FilterList runs again.
        index.emplace(at, FRows.size());
        FRows.push_back(std::move(added));
        FHidden.push_back(false);
    }
}

void TEventRows::FilterList(TMeasurementFilterEventType type)
{
    for (std::size_t row = 0; row < FRows.size(); ++row) {
        const bool discharge = FRows[row].IsDischarge;
        // Each flag is worked out afresh, so a change of filter brings back rows hidden earlier,
        // and any other type shows everything. A group is hidden or shown as a whole, as its
        // children share its direction.
        FHidden[row] = (type == EVENT_CHARGE_ONLY && discharge) || (type == EVENT_DISCHARGE_ONLY && !discharge);
    }
}

void TEventRows::Sort(int column, bool ascending)
{
    // Positions are sorted instead of the rows, so that the hidden flags can follow their rows.
    // The comparison reads FRows, which is why rows are moved out only once the order is final.
    std::vector<std::size_t> order(FRows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int compared = CompareEvents(FRows[a], FRows[b], column);
        return ascending ? compared < 0 : compared > 0;
    });
    std::vector<TEventDisplay> rows;
    std::vector<bool> hidden;
    rows.reserve(FRows.size());
    hidden.reserve(FRows.size());
    for (const std::size_t from : order) {
        rows.push_back(std::move(FRows[from]));
        hidden.push_back(FHidden[from]);
    }
    FRows = std::move(rows);
    FHidden = std::move(hidden);
    for (TEventDisplay &row : FRows)
        SortChildren(row.Children, column, ascending);
    // The rows moved: index them anew for headers added after the sort.
    for (auto &index : FByTime)
        index.clear();
    for (std::size_t row = 0; row < FRows.size(); ++row)
        FByTime[FRows[row].IsDischarge ? 1 : 0].emplace(MillisecondsOf(FRows[row].TimeStamp), row);
}

bool TEventRows::Hidden(std::size_t row) const { return FHidden.at(row); }

// Returns a position in the rows, the number SelectRow expects, or -1 when no visible row of that
// direction qualifies. Starts at day number 1 or below are passed over, and of equal starts the
// first in list order wins.
int TEventRows::MostRecent(bool discharge) const
{
    int found = -1;
    for (std::size_t row = 0; row < FRows.size(); ++row) {
        const TEventDisplay &event = FRows[row];
        if (FHidden[row] || event.IsDischarge != discharge || event.TimeStamp.Value <= 1.0)
            continue;
        if (found < 0 || FRows[static_cast<std::size_t>(found)].TimeStamp < event.TimeStamp)
            found = static_cast<int>(row);
    }
    return found;
}

std::string EventDurationText(TDateTime span)
{
    if (span.Value <= 0)
        return {};
    // Part seconds are dropped and hours do not wrap at 24: a span of 1.5 days is 129600 seconds
    // and reads "36:00:00".
    const long long seconds = MillisecondsOf(span) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string EventStringsText(const std::set<int> &strings)
{
    std::string text;
    // The set yields each number once and in ascending order, so 3, 1 and 2 read "1,2,3".
    for (const int number : strings) {
        if (!text.empty())
            text += ',';
        text += std::to_string(number);
    }
    return text;
}

TRealTimeHeaderCache::TRealTimeHeaderCache() = default;
TRealTimeHeaderCache::~TRealTimeHeaderCache() = default;

void TRealTimeHeaderCache::Add(const TDeviceInputDataHeader &header)
{
    // A controller's memory headers carry its trigger numbers, or 0 for the
    // memory being recorded: every input of a memory, and the recharge and
    // the current capacity memory of one input, share a key. The key alone
    // would keep the first input's header only.
    const auto same = [&header](const std::unique_ptr<TDeviceInputDataHeader> &cached) {
        return cached->GetDeviceInputDataHeaderID() == header.GetDeviceInputDataHeaderID() &&
               cached->GetDeviceInputID() == header.GetDeviceInputID() &&
               cached->GetStartDate() == header.GetStartDate();
    };
    // A repeated header leaves the cached copy as it is and does not move it to the back, so age
    // in the cache counts from the first addition.
    if (std::any_of(FHeaders.begin(), FHeaders.end(), same))
        return;
    // A copy of the header's own class: a discharge summary stays one.
    std::unique_ptr<TItem> copy = header.ItemClass()->Create();
    {
        TItemUpdate bracket(*copy, false);
        copy->Assign(header);
    }
    FHeaders.emplace_back(static_cast<TDeviceInputDataHeader *>(copy.release()));
    // The oldest headers are at the front. Going over the limit trims to one below it: with a
    // Capacity of 10, the eleventh header leaves the newest nine.
    if (FHeaders.size() > static_cast<std::size_t>(Capacity))
        FHeaders.erase(FHeaders.begin(), FHeaders.end() - (Capacity - 1));
}

const TDeviceInputDataHeader *TRealTimeHeaderCache::Find(std::int32_t deviceInputId, TDateTime start) const
{
    // Searches from the newest back, so of two headers with the same input and start but different
    // IDs the later one is returned. The cache keeps ownership, and the pointer holds only until
    // an Add drops that header.
    for (auto it = FHeaders.rbegin(); it != FHeaders.rend(); ++it)
        if ((*it)->GetDeviceInputID() == deviceInputId && (*it)->GetStartDate() == start)
            return it->get();
    return nullptr;
}

TEventListTree::TEventListTree(QWidget *parent) : TVirtualStringTree(parent)
{
    SetColumns({"", "Date", "Duration", "Strings"});
    SetNodeDataSize(sizeof(TEventNode));
    // Small enough for a date and time in the 130 pixels of "Date".
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    QHeaderView &head = *header();
    head.setFixedHeight(20);
    head.setSectionsMovable(false);
    head.setSortIndicatorShown(true);
    head.setMinimumSectionSize(16);
    const int widths[] = {25, 130, 80, 70};
    for (int column = 0; column < 4; ++column)
        head.resizeSection(column, widths[column]);
    // The tree's own delegate paints the cells' callbacks: the height comes from the style.
    setStyleSheet("QTreeView::item { height: 15px; }");
    setUniformRowHeights(true);
    setIndentation(10);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    SetHeaderClickable(true);

    // Cell text is looked up in the rows at each request and not stored in the nodes. The icon
    // column falls to the default and stays blank, as its picture is painted separately.
    OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) -> QString {
        const TEventDisplay *event = EventOf(node);
        if (!event)
            return {};
        switch (column) {
        case ColumnDate: return QString::fromStdString(DisplayDateTime(event->TimeStamp));
        case ColumnDuration: return QString::fromStdString(EventDurationText(event->Duration));
        case ColumnStrings: return QString::fromStdString(EventStringsText(event->Strings));
        default: return {};
        }
    };
    OnBeforeCellPaint = [](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int, const QRect &cell) {
        // Only a node at least two levels below the root passes this test, so the children of a
        // group get the grey background and top-level rows do not.
        if (node.Parent() && node.Parent()->Parent())
            painter.fillRect(cell, QColor(227, 227, 227));
    };
    // After the cell's own painting, so a selected row keeps its icon.
    OnAfterCellPaint = [this](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int column,
                              const QRect &cell) {
        const TEventDisplay *event = EventOf(node);
        if (!event || column != ColumnIcon)
            return;
        const QPixmap glyph = event->IsDischarge ? DischargeEventGlyph(GlyphSize) : ChargeEventGlyph(GlyphSize);
        // Centres the glyph: in a cell of 25 by 15 pixels it starts 6 pixels in and 1 pixel down.
        painter.drawPixmap(cell.left() + (cell.width() - GlyphSize) / 2, cell.top() + (cell.height() - GlyphSize) / 2,
                           glyph);
    };
    OnHeaderClick = [this](TVirtualStringTree &, const THeaderClickInfo &info) {
        // The tree does not sort anything itself. It reports the column, and the receiver has to
        // sort the rows and display them again; clicks on the icon column are ignored.
        if (info.Column >= ColumnDate && info.Column <= ColumnStrings && OnSortColumnClicked)
            OnSortColumnClicked(info.Column);
    };
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (TVirtualNode *node = NodeOfIndex(current); node && !FTakingFocus)
            if (const TEventDisplay *event = EventOf(*node); event && OnEventFocused)
                OnEventFocused(event->TimeStamp);
    });
}

// On gaining focus, Qt's item view may make the first item current when none is. The flag keeps
// that from being reported as the operator's choice, and the current item is then cleared again
// without touching the selection.
void TEventListTree::focusInEvent(QFocusEvent *event)
{
    const bool hadCurrent = currentIndex().isValid();
    FTakingFocus = true;
    TVirtualStringTree::focusInEvent(event);
    FTakingFocus = false;
    if (!hadCurrent && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void TEventListTree::Display(const TEventRows &rows)
{
    BeginUpdate();
    Clear();
    FRows = &rows;
    const std::vector<TEventDisplay> &events = rows.Rows();
    for (std::size_t row = 0; row < events.size(); ++row) {
        // Hidden rows get no node, so a node's place in the tree can differ from its row: with row
        // 1 of three hidden, the second top-level node carries row 2.
        if (rows.Hidden(row))
            continue;
        TVirtualNode *node = AddChild(nullptr);
        SetNodeData(*node, TEventNode{static_cast<int>(row), -1});
        for (std::size_t child = 0; child < events[row].Children.size(); ++child)
            SetNodeData(*AddChild(node), TEventNode{static_cast<int>(row), static_cast<int>(child)});
    }
    EndUpdate();
}

void TEventListTree::ClearRows()
{
    Clear();
    FRows = nullptr;
}

const TEventDisplay *TEventListTree::EventOf(const TVirtualNode &node) const
{
    if (!FRows)
        return nullptr;
    const auto place = NodeData<TEventNode>(node);
    const std::vector<TEventDisplay> &events = FRows->Rows();
    // The rows may have shrunk since Display, so stale positions yield null instead of reading
    // past the end. A non-null result points into the rows themselves and does not outlast a
    // change to them.
    if (place.Row < 0 || static_cast<std::size_t>(place.Row) >= events.size())
        return nullptr;
    const TEventDisplay &row = events[static_cast<std::size_t>(place.Row)];
    if (place.Child < 0)
        return &row;
    return static_cast<std::size_t>(place.Child) < row.Children.size() ? &row.Children[place.Child] : nullptr;
}

const TEventDisplay *TEventListTree::SelectedEvent() const
{
    // The first in display order; a child of a collapsed group cannot be selected.
    for (TVirtualNode *node : VisibleNodes())
        if (Selected(*node))
            return EventOf(*node);
    return nullptr;
}

void TEventListTree::Reselect(TDateTime stamp)
{
    clearSelection();
    for (int index = 0; index < RootNodeCount(); ++index) {
        TVirtualNode &node = *RootChild(index);
        // Compares top-level rows only, and by exact start. The loop runs on after a match, so
        // when a charge and a discharge share a start, the focused cell ends on the later of them.
        if (const TEventDisplay *event = EventOf(node); event && event->TimeStamp == stamp) {
            SetSelected(node, true);
            SetFocusedCell(node, ColumnDate);
        }
    }
    setFocus();
}

void TEventListTree::SelectRow(int index)
{
    clearSelection();
    for (int root = 0; root < RootNodeCount(); ++root) {
        TVirtualNode &node = *RootChild(root);
        // Matches the stored row number, not the node's place, because hidden rows leave gaps. An
        // index of -1, or that of a hidden row, leaves nothing selected.
        if (NodeData<TEventNode>(node).Row == index && index >= 0) {
            SetSelected(node, true);
            SetFocusedCell(node, ColumnDate);
            scrollTo(IndexOfNode(node));
            return;
        }
    }
}
