#include "client/reporting/uStringDetailPictures.h"

#include <QColor>
#include <QPainter>

namespace {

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
    const QColor edge(150, 150, 150);
    const QColor headerBand(214, 218, 222);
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
    pictures.HeaderTableEnd = Piece(1, 20, edge);
    pictures.HeaderTableClear = Piece(20, 20, Qt::white, edge);
    pictures.HeaderTableShaded = Piece(20, 20, headerBand, edge);
    pictures.HeaderTableSplit = Piece(3, 20, edge);
    return pictures;
}

} // namespace

const TStringDetailPictures &StringDetailPictures()
{
    static const TStringDetailPictures pictures = Draw();
    return pictures;
}
