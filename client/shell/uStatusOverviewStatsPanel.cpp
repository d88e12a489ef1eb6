/*
 * Builds one row of fixed size whose parts keep their places while the texts change. The
 * constructor sets fonts and colours, resizeEvent places the parts, and the setters only replace
 * texts. The channel number has to be set before the type, because the label is put together once,
 * when the type is set.
 */
#include "client/shell/uStatusOverviewStatsPanel.h"

#include "model/inputs/uMeasurementTypes.h"

#include <QLabel>

using namespace model;

TStatusOverviewStatsPanel::TStatusOverviewStatsPanel(QWidget *owner) : QFrame(owner)
{
    // Qt holds back the resize event of a widget that is not yet shown, so resizeEvent runs after
    // the constructor has created the children it moves.
    setFixedSize(280, 30);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    QFont labelFont = font();
    labelFont.setPointSize(FLabelFontSize);
    TypeLabel = new QLabel("Reading", this);
    TypeLabel->setObjectName("TypeLabel");
    TypeLabel->setFont(labelFont);
    TypeLabel->setGeometry(8, 7, 68, 16);
    QFont bold = labelFont;
    bold.setBold(true);
    TypeValue = new QLabel(this);
    TypeValue->setObjectName("TypeValue");
    TypeValue->setFont(bold);
    TypeValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TypeSymbol = new QLabel(this);
    TypeSymbol->setObjectName("TypeSymbol");
    TypeSymbol->setFont(bold);
    Divider = new QFrame(this);
    Divider->setAutoFillBackground(true);
    QPalette line = Divider->palette();
    line.setColor(QPalette::Window, QColor(230, 230, 230));
    Divider->setPalette(line);
}

void TStatusOverviewStatsPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The label may run up to the value, which stands right-justified
    // before the symbol.
    TypeLabel->setFixedWidth(width() - 60 - 8 - 2);
    // At the fixed width of 280 the label ends at 218, the value fills 220 to 266 and the symbol
    // starts at 266.
    TypeValue->setGeometry(width() - 60, 7, 46, 16);
    TypeSymbol->setGeometry(width() - 14, 7, 26, 16);
    Divider->setGeometry(6, height() - 1, width() - 4, 1);
}

void TStatusOverviewStatsPanel::SetMeasurementType(int measurementType)
{
    FDeviceType = measurementType;
    std::string label = GetHeadlessName(measurementType);
    if (FChannelNumber > 1)
        label += " " + std::to_string(FChannelNumber);
    TypeLabel->setText(QString::fromStdString(label));
    TypeSymbol->setText(QString::fromStdString(GetMeasurementSymbol(measurementType)));
}

void TStatusOverviewStatsPanel::SetValue(const std::string &text)
{
    TypeValue->setText(QString::fromStdString(text));
}
