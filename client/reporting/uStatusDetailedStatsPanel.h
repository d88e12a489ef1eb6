#pragma once

#include <QWidget>

#include <cstdint>

class QFrame;
class QGroupBox;
class QLabel;

// The statistics of one monoblock measurement type over a string: mean,
// median, spread, and the lowest and highest value with their monoblocks,
// one row each, lined up with the row captions "Avg:" ... "Max:" that the
// windows place to its left. Window thread only; the labels belong to the
// panel.
class TStatusDetailedStatsPanel : public QWidget {
public:
    static constexpr int PanelWidth = 120;
    static constexpr int PanelHeight = 150;
    // The tops of the five rows, for the captions beside the panels.
    static constexpr int RowTops[5] = {23, 48, 73, 98, 123};

    explicit TStatusDetailedStatsPanel(QWidget *parent = nullptr);

    // The type shown; the group box is captioned "Voltage(V)" and the like.
    void SetMeasurementType(std::int32_t measurementType);
    std::int32_t DeviceType() const { return FDeviceType; }

    // Values as the readings cache holds them (degrees Celsius); with
    // `convert` they are shown as the type is displayed and the spread is
    // taken anew from the converted extremes. Monoblock 0 shows "-".
    void UpdateStats(int lowestMonoblock, int highestMonoblock, bool convert, double highest, double lowest,
                     double spread, double median, double mean);

    QGroupBox *GroupBox = nullptr;
    QLabel *ValueBox = nullptr; // mean
    QLabel *MedianBox = nullptr;
    QLabel *VariationBox = nullptr; // spread
    QLabel *MinMBBox = nullptr;
    QLabel *MinValueBox = nullptr;
    QLabel *MaxMBBox = nullptr;
    QLabel *MaxValueBox = nullptr;
    // Dividers below mean, median, spread and lowest; Devider4 is not placed.
    QFrame *Devider1 = nullptr;
    QFrame *Devider2 = nullptr;
    QFrame *Devider3 = nullptr;
    QFrame *Devider4 = nullptr;
    QFrame *Devider5 = nullptr;

private:
    void SetControls();

    std::int32_t FDeviceType = -1;
};
