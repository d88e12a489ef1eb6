#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/views/uFormMeasurementViewFilter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace model {
class TDeviceInputDataHeader;
} // namespace model

using namespace kroshare;

// One row of the event list: a header, or a group of headers of several
// strings starting within the group window of each other.
struct TEventDisplay {
    TDateTime TimeStamp{};      // the header's StartDate; a group's: its first header's
    TDateTime Duration{};       // EndTime - StartTime of a TDischargeSummaryHeader, else 0 (days)
    bool IsDischarge = false;
    std::string Mode;           // the header's mode text, at most 8 characters
    std::set<int> Strings;      // string numbers the row holds (any number, not only those below 32)
    bool IsGroup = false;
    std::int32_t HeaderPrimaryKey = 0;
    std::vector<TEventDisplay> Children;   // a group's headers, the first a copy of the group's own data
};

// A, B, C: charges; D, E, F and any other letter: discharges.
bool ConvertModeToDischargeBoolean(std::string_view mode);

// The rows of the event list: built by AddListHeader in request order, then
// FilterList, then Sort. Window thread only (plain data, no locking).
class TEventRows {
public:
    explicit TEventRows(int groupWindowSeconds = 15);
    void Clear();
    // A header of string stringNumber: joins every top-level row of its kind
    // starting within the group window, or becomes a top-level row.
    void AddListHeader(const model::TDeviceInputDataHeader &header, int stringNumber);
    // Marks top-level rows of the kind the filter leaves out hidden; they stay built.
    void FilterList(TMeasurementFilterEventType type);
    // Column 0 kind (charges first ascending), 1 TimeStamp, 2 Duration,
    // 3 Strings (all rows equal); every level; stable.
    void Sort(int column, bool ascending);
    // Every built top-level row.
    const std::vector<TEventDisplay> &Rows() const { return FRows; }
    bool Hidden(std::size_t row) const;
    // Index of the latest visible top-level row of that kind with
    // TimeStamp above 1.0; -1 when none.
    int MostRecent(bool discharge) const;
    int GroupWindowSeconds() const { return FGroupWindow; }

private:
    int FGroupWindow;
    std::vector<TEventDisplay> FRows;
    std::vector<bool> FHidden;
    // Top-level rows by TimeStamp (seconds) and kind, for finding the rows
    // within the window of a new header without walking them all.
    std::multimap<long long, std::size_t> FByTime[2];
};

// "hh:nn:ss" of a span above 0 (hours go on past 24), else "".
std::string EventDurationText(TDateTime span);
// The string numbers ascending, joined by ",": "1,2".
std::string EventStringsText(const std::set<int> &strings);

// Copies of real-time headers, oldest first, at most 160: adding the 161st
// trims to 159. Window thread only.
class TRealTimeHeaderCache {
public:
    static constexpr int Capacity = 160;
    TRealTimeHeaderCache();
    ~TRealTimeHeaderCache();
    TRealTimeHeaderCache(const TRealTimeHeaderCache &) = delete;
    TRealTimeHeaderCache &operator=(const TRealTimeHeaderCache &) = delete;

    // Nothing when a cached header has the header's primary key, input and
    // start.
    void Add(const model::TDeviceInputDataHeader &header);
    // The last cached header of that input starting exactly at start;
    // nullptr when none. Valid until the next Add.
    const model::TDeviceInputDataHeader *Find(std::int32_t deviceInputId, TDateTime start) const;
    int Count() const { return static_cast<int>(FHeaders.size()); }

private:
    std::vector<std::unique_ptr<model::TDeviceInputDataHeader>> FHeaders;
};

// The event list control: columns (icon 25, "Date" 130, "Duration" 80,
// "Strings" 70), header 20 px flat, rows 15 px, indent 10, single full-row
// selection, child rows of a group on RGB(227,227,227), icons from
// uEventGlyphs. Window thread only.
class TEventListTree : public TVirtualStringTree {
public:
    explicit TEventListTree(QWidget *parent = nullptr);
    // Shows the visible rows of rows (borrowed: must outlive the next
    // Display or ClearRows); groups start collapsed.
    void Display(const TEventRows &rows);
    void ClearRows();
    // The first selected row's data (top-level or child); nullptr when none.
    const TEventDisplay *SelectedEvent() const;
    // Selects and focuses every top-level row whose TimeStamp equals stamp;
    // takes the input focus.
    void Reselect(TDateTime stamp);
    // Selects top-level row index of rows.Rows() (as MostRecent returns
    // it); -1 selects none.
    void SelectRow(int index);
    // A row was focused: its TimeStamp.
    std::function<void(TDateTime)> OnEventFocused;
    // The "Date", "Duration" or "Strings" header was clicked.
    std::function<void(int column)> OnSortColumnClicked;

protected:
    // Taking the focus focuses no row of its own: the row last focused by
    // the operator stays the event to reselect.
    void focusInEvent(QFocusEvent *event) override;

private:
    const TEventDisplay *EventOf(const TVirtualNode &node) const;

    const TEventRows *FRows = nullptr;
    bool FTakingFocus = false;
};
