#include "client/reporting/uStringDetailPictures.h"

#include <QColor>
#include <QPainter>

namespace {

const QColor Edge(150, 150, 150);
const QColor HeaderBand(214, 218, 222);
constexpr int GridTopBar = 3;

// A piece width × height with a fill, and lines in edgeColor along the
// top and bottom edges when edgeColor is valid.
QImage Piece(int width, int height, const QColor &fill, const QColor &edgeColor = QColor())
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    if (edgeColor.isValid()) {
        QPainter painter(&image);
        painter.setPen(edgeColor);
        painter.drawLine(0, 0, width - 1, 0);
        painter.drawLine(0, height - 1, width - 1, height - 1);
    }
    return image;
}

TStringDetailPictures Draw()
{
    const QColor edge = Edge;
    const QColor headerBand = HeaderBand;
    const QColor rowBand(238, 238, 238);
    TStringDetailPictures pictures;
    pictures.TableLeft = Piece(5, 20, edge);
    pictures.TableRight = Piece(5, 20, edge);
    pictures.TableBand = Piece(20, 20, headerBand, edge);
    pictures.TableDevider = Piece(5, 20, Qt::white, edge);
    pictures.TableRowLeft = Piece(5, 23, edge);
    pictures.TableRowRight = Piece(5, 23, edge);
    pictures.TableRowBand = Piece(20, 23, rowBand, QColor(220, 220, 220));
    pictures.TableRowDevider = Piece(5, 23, Qt::white, QColor(220, 220, 220));
    return pictures;
}

// A grid column's background: a bar along the top and a line along the
// bottom; the line is the piece's last pixel row, below the last label's
// glyphs.
QImage GridPiece(int width, int height, const QColor &fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, GridTopBar, Edge);
    painter.fillRect(0, height - 1, width, 1, Edge);
    return image;
}

} // namespace

const TStringDetailPictures &StringDetailPictures()
{
    static const TStringDetailPictures pictures = Draw();
    return pictures;
}

TStringDetailGridPictures StringDetailGridPictures(int rowCount)
{
    // The grid builder's height for its backgrounds and left edge.
    const int height = rowCount * 21 + 22;
    TStringDetailGridPictures pictures;
    pictures.End = Piece(1, height, Edge);
    pictures.Clear = GridPiece(20, height, Qt::white);
    pictures.Shaded = GridPiece(20, height, HeaderBand);
    pictures.Devider = Piece(3, height, Edge);
    return pictures;
}
