#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

// The banner's pictures per state, in the order Setup takes them.
struct TThermalRunawayPictures {
    QImage BackgroundWarning;
    QImage BackgroundSignalled;
    QImage TextWarning;
    QImage TextSignalled;
    QImage ButtonWarning;
    QImage ButtonSignalled;
};

// The pictures the main window hands to its banner: hazard stripes that
// show the scroll, amber for a warning and red once signalled, with a
// backdrop for the title and a button picture for each.
TThermalRunawayPictures ThermalRunawayBannerPictures();

// The strip across the top of the main window while a string is in thermal
// runaway. It paints three layers: a background that scrolls one pixel to
// the right per animation step and jumps back every 173 steps, the state's
// title on its backdrop, and a "Show Details" button whose release raises
// OnBannerButtonClick. Status: 0 none, 1 warning, 2 signalled; a status
// without pictures (0 or another value) leaves the layers as they were.
//
// Window thread only.
class TThermalRunawayBanner : public QWidget {
    Q_OBJECT

public:
    using TBannerButtonClick = std::function<void()>;

    explicit TThermalRunawayBanner(QWidget *parent = nullptr);

    // Copies the pictures and draws the layers of the current status.
    void Setup(const TThermalRunawayPictures &pictures);
    void SetButtonVisibility(bool visible);
    bool ButtonVisible() const { return FButtonVisible; }
    void SetPanelStatus(int status);
    int BannerStatus() const { return FBannerStatus; }
    const QString &TextTitle() const { return FTextTitle; }
    // One animation step: scrolls the background and places the title and
    // the button for the banner's size.
    void Animate();
    double Pos() const { return FPos; }
    void SetOnBannerButtonClick(TBannerButtonClick handler) { FOnBannerButtonClick = std::move(handler); }

    // Where the layers lie since the last step.
    QRectF BackgroundLocation() const { return FBackgroundLocation; }
    QRectF TextLocation() const { return FTextLocation; }
    QRectF ButtonLocation() const { return FButtonLocation; }
    // Strictly inside the shown button.
    bool InsideButton(QPointF point) const;

    static QString TitleFor(int status);
    static QString ButtonTextFor(int status);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void UpdateBackground();
    void UpdateTitle();
    void UpdateButton();

    TThermalRunawayPictures FPictures;
    QImage FBackgroundBitmap;
    QImage FTextBitmap;
    QImage FButtonBitmap;
    QRectF FBackgroundLocation;
    QRectF FTextLocation;
    QRectF FButtonLocation;
    bool FButtonVisible = true;
    int FBannerStatus = 0;
    QString FTextTitle = TitleFor(0);
    int FTextBaseWidth = 0;
    double FPos = 0;
    TBannerButtonClick FOnBannerButtonClick;
};
