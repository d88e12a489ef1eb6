#pragma once

#include <memory>
#include <vector>

class QLabel;
class QWidget;
class TStatusDetailedStatsPanel;
class TStatusDetailedStringStatsPanel;
struct TStringDetailState;

// The number panels of a string window: one string value panel per channel
// of each string-level type, one statistics panel per monoblock type, the
// block warning and alarm counts and (detailed window) the string state
// text, built from the state's supported types and filled from its readings
// cache. It makes the widgets the window places: StringStatsArea,
// StatisticsArea (row captions and panels), WarningCount, AlarmCount and
// StateText (nullptr in a variant without state text).
//
// Window thread only. Borrows the state, which must outlive it; it must end
// before `parent`, as a member of the window does.
class TStringDetailPanels {
public:
    static constexpr int EmptyStringStatsWidth = 100;

    TStringDetailPanels(TStringDetailState &state, QWidget *parent);
    ~TStringDetailPanels();
    TStringDetailPanels(const TStringDetailPanels &) = delete;
    TStringDetailPanels &operator=(const TStringDetailPanels &) = delete;

    // Statistics panels anew from the supported types, shown in their order.
    void SetupStatisticsPanels();
    void ClearStatisticsPanels();
    void UpdateStatisticsPanels();

    // String value panels anew from the supported types; the area's width
    // follows their number.
    void SetupStringStats();
    void ClearStringStats();
    // Values from the cache; the string voltage's limits state becomes the
    // state's StringState (and the state text).
    void UpdateStringStatsPanels();

    // Distinct blocks in warning and in alarm, in the variant's wording.
    void UpdateAlarmCount();
    // Zero counts, as after a reset.
    void ResetAlarmCount();

    // In registration order (statistics panels: supported types last to first).
    const std::vector<std::unique_ptr<TStatusDetailedStatsPanel>> &StatsPanels() const { return FStatsPanels; }
    const std::vector<std::unique_ptr<TStatusDetailedStringStatsPanel>> &StringStatsPanels() const
    {
        return FStringStatsPanels;
    }
    // The first panel of the type; nullptr when none.
    TStatusDetailedStatsPanel *FindStatsPanel(int measurementType) const;

    QWidget *StringStatsArea = nullptr;
    QWidget *StatisticsArea = nullptr;
    QLabel *WarningCount = nullptr;
    QLabel *AlarmCount = nullptr;
    QLabel *StateText = nullptr;

private:
    void WriteCounts(int warnings, int alarms);

    TStringDetailState &FState;
    QWidget *FStatsRow = nullptr; // the statistics panels, left to right
    std::vector<std::unique_ptr<TStatusDetailedStatsPanel>> FStatsPanels;
    std::vector<std::unique_ptr<TStatusDetailedStringStatsPanel>> FStringStatsPanels;
};
