#pragma once

#include <QPaintDevice>
#include <QPainter>

#include <memory>

// Replays what is painted on it onto a target painter, handing the target
// one image object for every set of equal images. Qt's PDF writer embeds an
// image once per image object; a page replayed from a recorded picture
// hands it a fresh copy of each image on every draw, so a table drawn from
// a few small pieces would otherwise embed thousands of copies.
//
// The target painter must outlive the device, and the device must not be
// painted on by two painters at once. One thread (the target's).
class TImageSharingDevice : public QPaintDevice {
public:
    // target is active on a device of target.device()'s size and resolution.
    explicit TImageSharingDevice(QPainter &target);
    ~TImageSharingDevice() override;
    TImageSharingDevice(const TImageSharingDevice &) = delete;
    TImageSharingDevice &operator=(const TImageSharingDevice &) = delete;

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class TEngine;
    QPainter &FTarget;
    std::unique_ptr<TEngine> FEngine;
};
