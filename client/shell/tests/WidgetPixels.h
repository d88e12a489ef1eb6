#pragma once

#include <QColor>
#include <QImage>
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
