/*
 * Maps bar colours to their highlighted forms and back, and supplies row, line and chart colours.
 * Both conversions search one table of pairs, in opposite directions. The darkening for white
 * paper scales a colour step by step and measures its contrast through the luminance helpers.
 */
#include "reports/uColorTheme.h"

#include "KroShare/uKroExceptions.h"

#include <qcustomplot.h>

#include <array>
#include <cmath>
#include <utility>

using namespace kroshare;

namespace reports {

namespace {

// Normal and highlighted bar colours. Two highlighted colours lie one red
// step below a normal colour of another pair, so that no colour is both
// and the two maps stay inverses of each other.
constexpr std::array<std::pair<QRgb, QRgb>, 7> BarColors{{
    {qRgb(0, 183, 28), qRgb(213, 143, 0)},
    {qRgb(233, 75, 59), qRgb(255, 119, 101)},
    {qRgb(168, 237, 75), qRgb(119, 193, 19)},
    {qRgb(35, 174, 84), qRgb(167, 237, 75)},
    {qRgb(255, 158, 145), qRgb(255, 111, 89)},
    {qRgb(35, 189, 197), qRgb(59, 213, 221)},
    {qRgb(60, 213, 221), qRgb(32, 173, 181)},
}};

constexpr QColor AxisLineColor{142, 142, 142};
constexpr QColor GridColor{227, 227, 227};
constexpr QColor LabelColor{117, 104, 100};

} // namespace

QColor ConvertColorToSelectedColor(const QColor &color)
{
    // rgb() leaves out the alpha, so a translucent bar colour matches too and comes back opaque.
    // RGB(168, 237, 75) gives RGB(119, 193, 19), while its neighbour with red 167 is a highlighted
    // form and stays as it is.
    for (const auto &[normal, selected] : BarColors)
        if (color.rgb() == normal)
            return QColor(selected);
    return color;
}

QColor ConvertSelectedColorToColor(const QColor &color)
{
    for (const auto &[normal, selected] : BarColors)
        if (color.rgb() == selected)
            return QColor(normal);
    return color;
}

QColor GetAlternateRowColor(int row)
{
    // Comparing with 0 rather than 1 also catches negative odd rows, whose remainder is -1.
    return row % 2 != 0 ? QColor(255, 255, 255) : QColor(246, 246, 246);
}

void FormatEmptyLineChart(QCustomPlot *chart)
{
    if (!chart)
        throw EAssertionFailed("FormatEmptyLineChart: no chart");
    // The C locale makes the decimal sign a point on every machine.
    chart->setLocale(QLocale::c());
    chart->xAxis2->setVisible(false);
    chart->yAxis2->setVisible(false);

    QCPAxis *left = chart->yAxis;
    left->setBasePen(QPen(AxisLineColor, 1));
    left->grid()->setPen(QPen(GridColor, 1));
    left->setTickPen(QPen(GridColor));
    left->setSubTickPen(QPen(GridColor));
    left->setTickLabelColor(LabelColor);

    QCPAxis *bottom = chart->xAxis;
    bottom->grid()->setPen(QPen(GridColor));
    bottom->setBasePen(QPen(AxisLineColor, 1));
    bottom->setTickLabelColor(LabelColor);
}

namespace {

double RelativeLuminance(const QColor &color)
{
    // Undoes the sRGB gamma of a channel from 0 to 1; the weights below apply to linear light
    // only.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double ContrastToWhite(const QColor &color)
{
    // White has luminance 1, hence 1.05 above the line. Black gives 21, white itself 1.
    return 1.05 / (RelativeLuminance(color) + 0.05);
}

} // namespace

QColor ReadableOnWhite(const QColor &color)
{
    // Each step scales the original colour, not the last result, so rounding errors do not add up.
    // White passes at 58 %, as RGB(148, 148, 148) with a contrast of about 3.03; at 59 % it is
    // still about 2.96.
    constexpr double Least = 3.0;
    QColor darker = color;
    // Scaling the channels alike keeps the hue and the saturation.
    for (int percent = 99; ContrastToWhite(darker) < Least && percent > 0; --percent)
        darker.setRgb(qRound(color.red() * percent / 100.0), qRound(color.green() * percent / 100.0),
                      qRound(color.blue() * percent / 100.0), color.alpha());
    return darker;
}

} // namespace reports
