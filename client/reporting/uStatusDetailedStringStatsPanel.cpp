/*
 * Shows one reading as a caption, a value and a unit symbol on a white strip, with value and
 * symbol coloured together by the warning and alarm flags. The channel number must be set before
 * SetMeasurementType, which builds the caption from it, and the type before a numeric SetValue,
 * which converts and formats by it. The flags act only when a numeric value is set and stay in
 * force until they are changed. ClearLabel hides the symbol, and the next numeric value brings it
 * back.
 */
#include "client/reporting/uStatusDetailedStringStatsPanel.h"

#include "client/reporting/uReportColor.h"
#include "model/inputs/uMeasurementTypes.h"

#include <QFrame>
#include <QLabel>

using namespace model;

namespace {

constexpr int LabelTop = 7;
constexpr int LabelHeight = 16;
const QColor DividerColour(230, 230, 230);

// Works on a copy of the widget's own palette, so the other colour roles survive. Without a
// background the Window role may still hold an earlier alarm colour, which is then simply not
// painted.
void SetColours(QWidget &widget, const std::optional<QColor> &background, const QColor &text)
{
    QPalette palette = widget.palette();
    if (background)
        palette.setColor(QPalette::Window, *background);
    palette.setColor(QPalette::WindowText, text);
    widget.setPalette(palette);
    // Without a background of its own the label shows the panel's.
    widget.setAutoFillBackground(background.has_value());
}

} // namespace

TStatusDetailedStringStatsPanel::TStatusDetailedStringStatsPanel(QWidget *parent) : QWidget(parent)
{
    SetControls();
}

void TStatusDetailedStringStatsPanel::SetControls()
{
    setFixedSize(PanelWidth, PanelHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    Devider = new QFrame(this);
    Devider->setFrameShape(QFrame::NoFrame);
    SetColours(*Devider, DividerColour, Qt::black);
    Devider->setGeometry(6, 28, 176, 1);

    TypeLabel = new QLabel(QStringLiteral("Reading"), this);
    TypeLabel->setGeometry(8, LabelTop, 68, LabelHeight);

    TypeValue = new QLabel(this);
    // The value ends at 166, exactly where the symbol starts, so a warning or alarm colour runs
    // through both as one band.
    TypeValue->setGeometry(PanelWidth - 60, LabelTop, 46, LabelHeight);
    TypeValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    TypeSymbol = new QLabel(this);
    TypeSymbol->setGeometry(PanelWidth - 14, LabelTop, 26, LabelHeight);

    for (QLabel *label : {TypeValue, TypeSymbol}) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    // Comes last because it touches all three labels, which must exist by then.
    SetFontSize(FLabelFontSize);
}

void TStatusDetailedStringStatsPanel::SetMeasurementType(std::int32_t measurementType)
{
    FDeviceType = measurementType;
    std::string caption = GetHeadlessName(measurementType);
    // Channels 0 and 1 add nothing; channel 2 turns "Voltage" into "Voltage 2".
    if (FChannelNumber > 1)
        caption += " " + std::to_string(FChannelNumber);
    SetLabel(caption);
    TypeSymbol->setText(QString::fromStdString(GetMeasurementSymbol(measurementType)));
}

void TStatusDetailedStringStatsPanel::SetValue(bool convert, double value)
{
    // Undoes the hiding done by ClearLabel.
    TypeSymbol->show();
    if (convert)
        value = ConvertValue(FDeviceType, value);
    TypeValue->setText(QString::fromStdString(FormatMeasurementValue(FDeviceType, "", value)));
    if (FHasAlarm)
        Paint(ReportColor(ReportAlarmColorValue), Qt::white);
    else if (FHasWarning)
        Paint(ReportColor(ReportWarningColorValue), Qt::white);
    else
        Paint(std::nullopt, Qt::black);
    SetFontSize(FLabelFontSize);
}

// Changes the text only: colours and the symbol's visibility stay as the previous call left them.
void TStatusDetailedStringStatsPanel::SetValue(const std::string &text)
{
    TypeValue->setText(QString::fromStdString(text));
}

void TStatusDetailedStringStatsPanel::SetLabel(const std::string &text)
{
    TypeLabel->setText(QString::fromStdString(text));
    FitCaption();
}

// Must run after a change of text or of font, since both alter the size hint.
void TStatusDetailedStringStatsPanel::FitCaption()
{
    // The caption sizes itself to its text, as the value and symbol do not.
    TypeLabel->resize(TypeLabel->sizeHint().width(), LabelHeight);
}

// Leaves the warning and alarm flags as they are, so they still colour the next numeric value.
void TStatusDetailedStringStatsPanel::ClearLabel()
{
    TypeValue->setText(QStringLiteral("-"));
    Paint(std::nullopt, Qt::black);
    TypeSymbol->hide();
}

void TStatusDetailedStringStatsPanel::SetFontSize(int size)
{
    FLabelFontSize = size;
    for (QLabel *label : {TypeLabel, TypeValue, TypeSymbol}) {
        // Starting from the label's present font keeps the value and symbol bold.
        QFont font = label->font();
        font.setPointSize(size);
        label->setFont(font);
    }
    FitCaption();
}

void TStatusDetailedStringStatsPanel::UseWideValue(int pixels)
{
    // Only the left edge moves, so the value still touches the symbol. Calls add up: 10 pixels
    // twice widens the label from 46 to 66.
    TypeValue->setGeometry(TypeValue->geometry().adjusted(-pixels, 0, 0, 0));
}

void TStatusDetailedStringStatsPanel::Paint(const std::optional<QColor> &background, const QColor &text)
{
    SetColours(*TypeValue, background, text);
    SetColours(*TypeSymbol, background, text);
}
