/*
 * Shows one measurement type's statistics as a fixed column of bold labels in a group box. The
 * constructor creates the labels and dividers once; later calls only change their texts.
 * SetMeasurementType must come before UpdateStats, because the stored type steers both the
 * conversion and the number format, and it starts at -1. Changing the type alone leaves the old
 * figures standing until the next UpdateStats.
 */
#include "client/reporting/uStatusDetailedStatsPanel.h"

#include "model/inputs/uMeasurementTypes.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>

using namespace model;

namespace {

constexpr int LabelHeight = 22;
const QColor DividerColour(230, 230, 230);

QLabel *ValueLabel(QWidget *parent, int left, int width, int top)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(left, top, width, LabelHeight);
    return label;
}

QFrame *Divider(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setFrameShape(QFrame::NoFrame);
    // With no frame shape the line is nothing but its filled background, so without auto-fill it
    // would not be seen.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, DividerColour);
    divider->setPalette(palette);
    divider->setFixedHeight(1);
    return divider;
}

QString Text(int measurementType, double value)
{
    return QString::fromStdString(FormatMeasurementValue(measurementType, "", value));
}

QString MonoblockText(int monoblock)
{
    // Monoblock 12 gives "#12".
    return monoblock == 0 ? QStringLiteral("-") : QStringLiteral("#%1").arg(monoblock);
}

} // namespace

TStatusDetailedStatsPanel::TStatusDetailedStatsPanel(QWidget *parent) : QWidget(parent)
{
    SetControls();
}

void TStatusDetailedStatsPanel::SetControls()
{
    setFixedSize(PanelWidth, PanelHeight);
    GroupBox = new QGroupBox(this);
    GroupBox->setGeometry(0, 0, PanelWidth, PanelHeight);

    ValueBox = ValueLabel(GroupBox, 9, 80, RowTops[0]);
    MedianBox = ValueLabel(GroupBox, 9, 80, RowTops[1]);
    VariationBox = ValueLabel(GroupBox, 9, 80, RowTops[2]);
    // The lowest and highest rows split the 80 pixels of the others: the monoblock takes 9 to 37
    // and the value 41 to 89, so the values stay right-aligned with the rows above.
    MinMBBox = ValueLabel(GroupBox, 9, 28, RowTops[3]);
    MinValueBox = ValueLabel(GroupBox, 41, 48, RowTops[3]);
    MaxMBBox = ValueLabel(GroupBox, 9, 28, RowTops[4]);
    MaxValueBox = ValueLabel(GroupBox, 41, 48, RowTops[4]);

    const int dividerWidth = PanelWidth - 20;
    Devider1 = Divider(GroupBox);
    // Dividers lie 5 pixels above the next row's top, for example 43 for the row at 48. A change
    // of RowTops needs these numbers changed too.
    Devider1->setGeometry(10, 43, dividerWidth, 1);
    Devider5 = Divider(GroupBox);
    Devider5->setGeometry(10, 68, dividerWidth, 1);
    Devider2 = Divider(GroupBox);
    Devider2->setGeometry(10, 93, dividerWidth, 1);
    Devider3 = Divider(GroupBox);
    Devider3->setGeometry(10, 118, dividerWidth, 1);
    Devider4 = Divider(GroupBox);
    Devider4->hide();
}

void TStatusDetailedStatsPanel::SetMeasurementType(std::int32_t measurementType)
{
    FDeviceType = measurementType;
    GroupBox->setTitle(QString::fromStdString(GetHeadlessMeasurementNameAndSymbol(measurementType)));
}

// The monoblocks come lowest first but the values highest first, which is easy to swap in a call.
// Without `convert` the spread is shown as passed in.
void TStatusDetailedStatsPanel::UpdateStats(int lowestMonoblock, int highestMonoblock, bool convert, double highest,
                                            double lowest, double spread, double median, double mean)
{
    // Extremes of 20 and 25 degrees Celsius shown in Fahrenheit become 68 and 77, a spread of 9;
    // converting the difference of 5 itself would give 41.
    if (convert) {
        highest = ConvertValue(FDeviceType, highest);
        lowest = ConvertValue(FDeviceType, lowest);
        median = ConvertValue(FDeviceType, median);
        mean = ConvertValue(FDeviceType, mean);
        // From the converted extremes: a Fahrenheit spread is scaled, not offset.
        spread = highest - lowest;
    }
    ValueBox->setText(Text(FDeviceType, mean));
    MedianBox->setText(Text(FDeviceType, median));
    VariationBox->setText(Text(FDeviceType, spread));
    MinValueBox->setText(Text(FDeviceType, lowest));
    MaxValueBox->setText(Text(FDeviceType, highest));
    MinMBBox->setText(MonoblockText(lowestMonoblock));
    MaxMBBox->setText(MonoblockText(highestMonoblock));
    update();
}
