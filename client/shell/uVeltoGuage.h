#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A ring gauge: a disc in the base colour, a clockwise track from the top in
// the track colour for the position's share of the total, a white centre
// that leaves a ring of the given thickness, and the position written in the
// middle. Painted into a buffer on every repaint, then copied.
//
// Window thread only.
class TVeltoGuage : public QWidget {
    Q_OBJECT

public:
    explicit TVeltoGuage(QWidget *parent = nullptr);

    // These take effect at the next repaint.
    void SetBaseColor(const QColor &color) { FBaseColor = color; }
    const QColor &BaseColor() const { return FBaseColor; }
    void SetTrackColor(const QColor &color) { FTrackColor = color; }
    const QColor &TrackColor() const { return FTrackColor; }
    void SetThickness(int thickness) { FThickness = thickness; }
    int Thickness() const { return FThickness; }
    void SetTotal(int total) { FTotal = total; }
    int Total() const { return FTotal; }
    void SetFontSize(int pointSize) { FFontSize = pointSize; }
    int FontSize() const { return FFontSize; }

    // Takes the position and repaints.
    void SetPosition(int position);
    int Position() const { return FPosition; }

    // The track's share in whole percent: 0 for a total of 0 or less.
    int Percent() const;
    // The buffer as the last repaint left it.
    const QImage &Buffer() const { return FBuffer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void PaintBuffer();

    QColor FBaseColor = Qt::lightGray;
    QColor FTrackColor = Qt::darkGray;
    int FThickness = 25;
    int FTotal = 100;
    int FPosition = 0;
    int FFontSize = 18;
    QImage FBuffer;
};
