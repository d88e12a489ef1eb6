#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class TNavigationButton;

// The navigator's controls: a panel that stacks its children from the top,
// the header of a collapsible group, and an entry bound to a command. Each
// paints its own background with a shadow along its right edge: the last
// DropShadowWidth pixel columns darken the control's colour by 3 per
// channel and column, and the rightmost column is drawn in EdgeColor.
//
// Window thread only.

// The colour every navigator control starts from.
QColor NavigationColour();
// The edge line's default colour.
QColor NavigationEdgeColour();

// A plain container: its children sit one under the other from the top in
// the order they were made, each as wide as the panel; hidden ones take no
// room. Its height is set from outside (SetPanelHeight), so a group inside
// can fold it to its header.
class TNavigationPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor EdgeColor READ EdgeColor WRITE SetEdgeColor)
    Q_PROPERTY(int DropShadowWidth READ DropShadowWidth WRITE SetDropShadowWidth)

public:
    explicit TNavigationPanel(QWidget *parent = nullptr);

    QColor EdgeColor() const { return FEdgeColor; }
    void SetEdgeColor(const QColor &colour);
    int DropShadowWidth() const { return FDropShadowWidth; }
    void SetDropShadowWidth(int width);

    // Fixes the panel's height, also inside a layout.
    void SetPanelHeight(int height);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Realign();

    QColor FEdgeColor;
    int FDropShadowWidth = 5;
    bool FAligning = false;
};

// The header of a group: a title that folds and unfolds the panel holding
// the group, and a caret showing which way. Folded, the panel is as high as
// the header; unfolded, it reaches the lowest bottom edge of its shown
// children.
class TNavigationGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Selected READ Selected)
    Q_PROPERTY(int Indent READ Indent WRITE SetIndent)
    Q_PROPERTY(QColor CarrotColor READ CarrotColor WRITE SetCarrotColor)
    Q_PROPERTY(int CarrotWidth READ CarrotWidth WRITE SetCarrotWidth)
    Q_PROPERTY(QColor EdgeColor READ EdgeColor WRITE SetEdgeColor)
    Q_PROPERTY(int DropShadowWidth READ DropShadowWidth WRITE SetDropShadowWidth)

public:
    explicit TNavigationGroup(QWidget *parent = nullptr);

    QLabel &MyLabel() const { return *FLabel; }
    void SetCaption(const QString &caption);

    // Unfolded.
    bool Selected() const { return FSelected; }
    int Indent() const { return FIndent; }
    void SetIndent(int indent);
    QColor CarrotColor() const { return FCarrotColor; }
    void SetCarrotColor(const QColor &colour);
    int CarrotWidth() const { return FCarrotWidth; }
    void SetCarrotWidth(int width);
    QColor EdgeColor() const { return FEdgeColor; }
    void SetEdgeColor(const QColor &colour);
    int DropShadowWidth() const { return FDropShadowWidth; }
    void SetDropShadowWidth(int width);

    // What a click on the title does: folds an unfolded group, unfolds a
    // folded one, and resizes the parent to match.
    void Toggle();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void PlaceLabel();

    QLabel *FLabel;
    bool FSelected = true;
    int FIndent = 0;
    QColor FCarrotColor;
    int FCarrotWidth = 6;
    QColor FEdgeColor;
    int FDropShadowWidth = 1;
};

// Binds an entry to its command: the command's checked state becomes the
// entry's Selected and a change of its visible state the entry's
// visibility, so an entry hidden on purpose stays hidden until the command
// is hidden and shown again. The
// caption, the enabled state and the command's handler are not bound: the
// entry keeps its own label and never looks disabled. Any change of the
// command clears the entry's Selected without repainting it; Qt reports the
// checked state after that, so a check ends as Selected.
//
// The entry owns its link; the command must outlive neither: the link lets
// go of a command that is destroyed.
class TNavigationActionLink : public QObject {
    Q_OBJECT

public:
    TNavigationActionLink(TNavigationButton &client, QAction &action);

    QAction *Action() const { return FAction; }

private:
    void Changed();

    TNavigationButton &FClient;
    QPointer<QAction> FAction;
    bool FLastVisible;
};

// One entry of the navigator. A click runs its command through
// QAction::trigger, so a command that its guard disabled does nothing, and
// then OnNavigationClick. Images: picture 0 is drawn when selected, picture
// 1 under the mouse. The badge shows Count whenever it is not 0.
class TNavigationButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(bool ShowIcon READ ShowIcon WRITE SetShowIcon)
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(int Indent READ Indent WRITE SetIndent)
    Q_PROPERTY(QColor EdgeColor READ EdgeColor WRITE SetEdgeColor)
    Q_PROPERTY(int DropShadowWidth READ DropShadowWidth WRITE SetDropShadowWidth)

public:
    using TNavigationButtonEvent = std::function<void(TNavigationButton &sender)>;

    explicit TNavigationButton(QWidget *parent = nullptr);
    ~TNavigationButton() override;

    QAction *Action() const;
    // Links the command (none unlinks).
    void SetAction(QAction *action);

    bool Selected() const { return FSelected; }
    void SetSelected(bool value);
    bool Hover() const { return FHover; }
    bool ShowIcon() const { return FShowIcon; }
    void SetShowIcon(bool value);
    QLabel &MyImage() const { return *FImage; }
    QLabel &MyLabel() const { return *FLabel; }
    QLabel &MyCounterImage() const { return *FCounterImage; }
    QLabel &CounterLabel() const { return *FCounterLabel; }
    void SetCaption(const QString &caption);
    int Count() const { return FCounterValue; }
    void SetCount(int value);
    const QList<QPixmap> &Images() const { return FImages; }
    void SetImages(QList<QPixmap> images);
    int Indent() const { return FIndent; }
    void SetIndent(int indent);
    QColor EdgeColor() const { return FEdgeColor; }
    void SetEdgeColor(const QColor &colour);
    int DropShadowWidth() const { return FDropShadowWidth; }
    void SetDropShadowWidth(int width);
    void SetOnNavigationClick(TNavigationButtonEvent handler) { FOnNavigationClick = std::move(handler); }

    // What a click does.
    void Click();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TNavigationActionLink;
    void ClearSelectedQuietly() { FSelected = false; }
    void PlaceParts();

    std::unique_ptr<TNavigationActionLink> FActionLink;
    bool FSelected = false;
    bool FHover = false;
    bool FPressed = false;
    bool FShowIcon = false;
    QLabel *FImage;
    QLabel *FLabel;
    QLabel *FCounterImage;
    QLabel *FCounterLabel;
    int FCounterValue = 0;
    QList<QPixmap> FImages;
    int FIndent = 0;
    QColor FEdgeColor;
    int FDropShadowWidth = 1;
    TNavigationButtonEvent FOnNavigationClick;
};
