#pragma once

#include <QFrame>

#include <string>

class QLabel;

// One system-level figure of the status overview's lithium strip: the
// type's name, its value and its unit symbol over a thin divider. Window
// thread only.
class TStatusOverviewStatsPanel : public QFrame {
public:
    explicit TStatusOverviewStatsPanel(QWidget *owner);

    int DeviceType() const { return FDeviceType; }
    int ChannelNumber() const { return FChannelNumber; }
    void SetChannelNumber(int value) { FChannelNumber = value; }
    // The label takes the type's name without its string or block prefix,
    // with the channel when above 1; the symbol its unit's.
    void SetMeasurementType(int measurementType);
    void SetValue(const std::string &text);

    QLabel *TypeLabel;
    QLabel *TypeValue;
    QLabel *TypeSymbol;
    QFrame *Divider;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int FDeviceType = 0;
    int FChannelNumber = 0;
    int FLabelFontSize = 8;
};
