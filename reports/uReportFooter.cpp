/*
 * Lays out the page footer and title band that reports share, as items placed by fixed rectangles
 * within a given width. Left-hand parts are measured from 0 or from the logo's edge and right-hand
 * parts back from the width, so the text between them takes up the difference.
 */
#include "reports/uReportFooter.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroVersion.h"

using namespace kroshare;

namespace reports {

// Small images are enlarged as well. A 300 x 100 image in a 90 x 38 box becomes 90 x 30, since the
// full height would need a width of 114.
QRectF FitImage(const QImage &image, const QRectF &box, bool right)
{
    QSizeF size = image.size().toSizeF();
    size.scale(box.size(), Qt::KeepAspectRatio);
    const double left = right ? box.right() - size.width() : box.left();
    return {left, box.top(), size.width(), size.height()};
}

// Items are appended to the footer, so a second call on the same document adds a second set.
void SetReportFooter(TReportDocument &document, double width, const QString &title, const QImage &logo,
                     const QString &printedOn)
{
    TFreeRow &footer = document.PageFooter;
    footer.Height = ReportFooterHeight;
    footer.Items.push_back({.Kind = TFreeItemKind::Line, .Rect = {0, 4, width, 0}, .Color = Qt::darkGray});
    double textLeft = 0;
    if (!logo.isNull()) {
        const QRectF place = FitImage(logo, {0, 10, 90, 38}, false);
        footer.Items.push_back({.Kind = TFreeItemKind::Image, .Rect = place, .Image = logo});
        textLeft = place.right() + 10;
    }
    // Keeps 230 free for the right-hand column. At width 700 with a logo 90 wide, the text starts
    // at 100 and is 370 wide.
    const double textWidth = width - textLeft - 230;
    const TFontStyle small{7};
    footer.Items.push_back({.Rect = {textLeft, 9, textWidth, 14}, .Text = title, .Font = {8, true}});
    footer.Items.push_back({.Rect = {textLeft, 23, textWidth, 12},
                            .Text = QStringLiteral("Copyright \u00A9 %1 Velto. All rights reserved.")
                                        .arg(DecodeDateTime(Now()).Year),
                            .Font = small});
    footer.Items.push_back({.Rect = {textLeft, 35, textWidth, 12},
                            .Text = QStringLiteral("Version %1").arg(QString::fromStdString(ProgramVersion())),
                            .Font = small});
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;
    footer.Items.push_back(
        {.Rect = {width - 230, 9, 230, 14}, .Text = "Printed on: " + printedOn, .Font = small, .Align = right});
    footer.Items.push_back({.Rect = {width - 230, 25, 230, 14}, .PageText = PageNOfM(), .Font = {8}, .Align = right});
}

void AddReportTitleBand(TBlockList &title, double width, const QString &name, const QImage &companyLogo)
{
    // The taller band holds the logo's box of 60; the lower one holds the name, which ends at 34.
    TFreeBlock &head = title.AddFreeBand(companyLogo.isNull() ? 36 : 64);
    head.AddItem({.Rect = {0, 4, width - 170, 30}, .Text = name, .Font = {18, true}});
    if (!companyLogo.isNull())
        head.AddItem({.Kind = TFreeItemKind::Image,
                      .Rect = FitImage(companyLogo, {width - 160, 0, 160, 60}, true),
                      .Image = companyLogo});
}

} // namespace reports
