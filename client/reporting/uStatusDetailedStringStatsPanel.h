#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QFrame;
class QLabel;

// One string-level reading (the string voltage, one channel of the ambient
// temperature, ...) with its unit symbol, painted in the warning or alarm
// colour the window sets before each value. Window thread only; the labels
// belong to the panel.
class TStatusDetailedStringStatsPanel : public QWidget {
public:
    static constexpr int PanelWidth = 180;
    static constexpr int PanelHeight = 30;

    explicit TStatusDetailedStringStatsPanel(QWidget *parent = nullptr);

    // Set before the type: a channel above 1 is added to the caption.
    void SetChannelNumber(std::int32_t channel) { FChannelNumber = channel; }
    std::int32_t ChannelNumber() const { return FChannelNumber; }
    // Caption "Voltage" (with " <channel>" above channel 1) and unit symbol.
    void SetMeasurementType(std::int32_t measurementType);
    std::int32_t DeviceType() const { return FDeviceType; }

    // The flags of the next value; alarm wins over warning.
    void SetHasWarning(bool hasWarning) { FHasWarning = hasWarning; }
    void SetHasAlarm(bool hasAlarm) { FHasAlarm = hasAlarm; }
    // A reading as the cache holds it; with `convert` shown as the type is
    // displayed. Shows the unit symbol and colours value and symbol.
    void SetValue(bool convert, double value);
    // The text as it stands.
    void SetValue(const std::string &text);
    void SetLabel(const std::string &text);
    // "-", uncoloured, without unit symbol.
    void ClearLabel();
    void SetFontSize(int size);
    // Moves the value label `pixels` to the left, widening it by as much.
    void UseWideValue(int pixels);

    QLabel *TypeLabel = nullptr;
    QLabel *TypeValue = nullptr;
    QLabel *TypeSymbol = nullptr;
    QFrame *Devider = nullptr;

private:
    void SetControls();
    void FitCaption();
    // Background and text of value and symbol; none: the panel's own.
    void Paint(const std::optional<QColor> &background, const QColor &text);

    std::int32_t FDeviceType = -1;
    std::int32_t FChannelNumber = 0;
    bool FHasWarning = false;
    bool FHasAlarm = false;
    int FLabelFontSize = 8;
};
