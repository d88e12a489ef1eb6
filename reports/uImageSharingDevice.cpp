/*
 * Provides a paint device that passes what is painted on it to another QPainter, replacing each
 * image by the first equal one seen. A painter opened on the device drives the inner engine, which
 * copies changed state to the target and then repeats the drawing call there. Equal images thus
 * reach the target as copies of one QImage with one cacheKey, so a target that recognises images
 * by that key can store them once. Size and resolution come from the target's own device, so
 * layout matches direct painting. The target painter must stay active and outlive this device.
 */
#include "reports/uImageSharingDevice.h"

#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>

#include <unordered_map>
#include <vector>

class TImageSharingDevice::TEngine : public QPaintEngine {
public:
    // AllFeatures tells QPainter to emulate nothing, so gradients, clips and opacity arrive as
    // they were set and the target decides how to render them.
    explicit TEngine(QPainter &target) : QPaintEngine(QPaintEngine::AllFeatures), FTarget(target) {}

    // Beginning and ending concern only the painter on this device; the target is begun and ended
    // by its owner.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        // Only the changed parts are flagged, and the target keeps the rest from earlier calls.
        // State changed directly on the target in between would therefore persist until the same
        // part changes here.
        const DirtyFlags dirty = state.state();
        // The transform first: the target maps a clip by its transform of the time.
        if (dirty & DirtyTransform)
            FTarget.setTransform(state.transform());
        if (dirty & DirtyPen)
            FTarget.setPen(state.pen());
        if (dirty & DirtyBrush)
            FTarget.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin)
            FTarget.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyBackground)
            FTarget.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            FTarget.setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyFont)
            FTarget.setFont(state.font());
        if (dirty & DirtyClipPath)
            FTarget.setClipPath(state.clipPath(), state.clipOperation());
        if (dirty & DirtyClipRegion)
            FTarget.setClipRegion(state.clipRegion(), state.clipOperation());
        // Comes after the clip itself because setting a clip path or region switches clipping on.
        // A clip set and disabled in one update must end up disabled.
        if (dirty & DirtyClipEnabled)
            FTarget.setClipping(state.isClipEnabled());
        if (dirty & DirtyHints)
            FTarget.setRenderHints(state.renderHints());
        if (dirty & DirtyCompositionMode)
            FTarget.setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity)
            FTarget.setOpacity(state.opacity());
    }

    void drawImage(const QRectF &rect, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags flags) override
    {
        // Only the image is exchanged; the rectangles and flags stay those of this call, so one
        // stored image can appear at many places and sizes.
        FTarget.drawImage(rect, Shared(image), source, flags);
    }
    void drawPixmap(const QRectF &rect, const QPixmap &pixmap, const QRectF &source) override
    {
        // Pixmaps go through as they are; only images drawn as QImage are shared.
        FTarget.drawPixmap(rect, pixmap, source);
    }
    void drawTiledPixmap(const QRectF &rect, const QPixmap &pixmap, const QPointF &offset) override
    {
        FTarget.drawTiledPixmap(rect, pixmap, offset);
    }
    void drawTextItem(const QPointF &position, const QTextItem &item) override { FTarget.drawTextItem(position, item); }
    void drawPath(const QPainterPath &path) override { FTarget.drawPath(path); }
    // The integer overloads of QPaintEngine convert their coordinates and call these
    // floating-point ones, so they need no forwarding of their own.
    void drawRects(const QRectF *rects, int count) override { FTarget.drawRects(rects, count); }
    void drawLines(const QLineF *lines, int count) override { FTarget.drawLines(lines, count); }
    void drawEllipse(const QRectF &rect) override { FTarget.drawEllipse(rect); }
    void drawPoints(const QPointF *points, int count) override { FTarget.drawPoints(points, count); }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        // The mode carries the fill rule, which the target must be told explicitly: a
        // self-crossing star has a hole under OddEvenFill and none under WindingFill. A polyline
        // stays open and unfilled.
        switch (mode) {
        case PolylineMode:
            FTarget.drawPolyline(points, count);
            break;
        case ConvexMode:
            FTarget.drawConvexPolygon(points, count);
            break;
        case OddEvenMode:
            FTarget.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        case WindingMode:
            FTarget.drawPolygon(points, count, Qt::WindingFill);
            break;
        }
    }

private:
    // The first image seen with the same pixels, size and format.
    const QImage &Shared(const QImage &image)
    {
        const QByteArrayView pixels(image.constBits(), image.sizeInBytes());
        // The key only narrows the search: different images may share it, and the comparison below
        // decides. Width and height are mixed in because images of different shape can have the
        // same bytes.
        const std::size_t key = qHash(pixels) ^ (std::size_t(image.width()) << 20) ^ std::size_t(image.height());
        std::vector<QImage> &equalKeys = FImages[key];
        for (const QImage &known : equalKeys)
            if (known == image)
                return known;
        // The stored QImage shares its pixels with the argument but keeps them alive as long as
        // the engine, so memory grows with the number of distinct images. The reference returned
        // is for immediate use, since a later insertion may move the vector's elements.
        return equalKeys.emplace_back(image);
    }

    QPainter &FTarget;
    std::unordered_map<std::size_t, std::vector<QImage>> FImages;
};

TImageSharingDevice::TImageSharingDevice(QPainter &target)
    : FTarget(target), FEngine(std::make_unique<TEngine>(target))
{
}

// Defaulted here, where TEngine is complete, because unique_ptr needs the full type to delete it.
TImageSharingDevice::~TImageSharingDevice() = default;

QPaintEngine *TImageSharingDevice::paintEngine() const
{
    return FEngine.get();
}

int TImageSharingDevice::metric(PaintDeviceMetric metric) const
{
    // Requires an active target painter, as device() returns null otherwise.
    const QPaintDevice &device = *FTarget.device();
    switch (metric) {
    case PdmWidth:
        return device.width();
    case PdmHeight:
        return device.height();
    case PdmWidthMM:
        return device.widthMM();
    case PdmHeightMM:
        return device.heightMM();
    case PdmNumColors:
        return device.colorCount();
    case PdmDepth:
        return device.depth();
    case PdmDpiX:
        return device.logicalDpiX();
    case PdmDpiY:
        return device.logicalDpiY();
    case PdmPhysicalDpiX:
        return device.physicalDpiX();
    case PdmPhysicalDpiY:
        return device.physicalDpiY();
    case PdmDevicePixelRatio:
        // Whole numbers only: a ratio of 1.5 gives 1 here, while the scaled metric below keeps the
        // fraction as 1.5 × 65536 = 98304.
        return int(device.devicePixelRatio());
    case PdmDevicePixelRatioScaled:
        return int(device.devicePixelRatio() * devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
