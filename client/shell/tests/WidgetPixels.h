#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

// The widget painted into an image whose ground is the given colour, so
// that what the widget leaves unpainted shows.
inline QImage Render(QWidget &widget, const QColor &ground)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(ground);
    widget.render(&image);
    return image;
}

inline QColor Pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// How many pixels of the area have exactly the colour.
inline int CountOf(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += Pixel(image, x, y) == colour;
    return count;
}
