#pragma once

#include "reports/uReportPaginator.h"

#include <QColor>
#include <QImage>

#include <vector>

// Reading the items that the report table builders put on a paginated page.
// Their picture pieces are solid squares, each of its own colour, so an
// image item tells which piece it shows.

inline QImage SolidPiece(QColor colour)
{
    QImage piece(4, 4, QImage::Format_RGB888);
    piece.fill(colour);
    return piece;
}

inline QColor PieceColour(const reports::TPageItem &item)
{
    return item.Image.isNull() ? QColor() : item.Image.pixelColor(0, 0);
}

inline std::vector<const reports::TPageItem *> ItemsOfKind(const reports::TPage &page, reports::TPageItemKind kind)
{
    std::vector<const reports::TPageItem *> found;
    for (const reports::TPageItem &item : page.Items)
        if (item.Kind == kind)
            found.push_back(&item);
    return found;
}

// The images of that piece colour, in page order.
inline std::vector<const reports::TPageItem *> PiecesOf(const reports::TPage &page, QColor colour)
{
    std::vector<const reports::TPageItem *> found;
    for (const reports::TPageItem *item : ItemsOfKind(page, reports::TPageItemKind::Image))
        if (PieceColour(*item) == colour)
            found.push_back(item);
    return found;
}

// The texts whose rectangle has that top, in page order.
inline std::vector<const reports::TPageItem *> TextsAt(const reports::TPage &page, double top)
{
    std::vector<const reports::TPageItem *> found;
    for (const reports::TPageItem *item : ItemsOfKind(page, reports::TPageItemKind::Text))
        if (qFuzzyCompare(item->Rect.top() + 1, top + 1))
            found.push_back(item);
    return found;
}

inline const reports::TPageItem *TextOf(const reports::TPage &page, const QString &text)
{
    for (const reports::TPageItem *item : ItemsOfKind(page, reports::TPageItemKind::Text))
        if (item->Text == text)
            return item;
    return nullptr;
}
