/*
 * Stacks, folds and paints the navigator's controls by plain QWidget geometry, without layouts.
 * The panel filters its children's events and lines them up again whenever one is shown, hidden or
 * resized. A group header folds by changing its parent's fixed height, which clips the widgets
 * below it while they stay in place. A button turns a press and release into its command and then
 * a callback, while the link carries the command's state back to the button through signals. Their
 * paint events share PaintFace, which covers the whole widget because the controls are declared
 * opaque.
 */
#include "client/shell/uNavigationPanel.h"

#include <QAction>
#include <QChildEvent>
#include <QEnterEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int NewGroupHeight = 220;
constexpr int NewButtonHeight = 25;
constexpr int TitleLeft = 20;
constexpr int TitleTop = 8;
constexpr int IconTop = 10;
constexpr int IconSize = 16;
constexpr int IconLabelLeft = 42;
constexpr int BadgeWidth = 48;
constexpr int BadgeHeight = 22;
constexpr int BadgeTop = 5;
constexpr int BadgeRightGap = 62;

QFont ArialPoints(int points, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Labels drawn over a control pass its mouse through to it, so a click on
// them is a click on the control.
QLabel *MakeLabel(QWidget &owner, const QString &text, const QFont &font)
{
    auto *label = new QLabel(text, &owner);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    // The colour goes into the label's own palette, so the text stays black whatever palette the
    // owner has.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

// Sizes the label to its current text before placing it, so it has to run again after each change
// of text. The group's caret depends on this, as it is placed by the label's width.
void FitLabel(QLabel &label, int left, int top)
{
    label.adjustSize();
    label.move(left, top);
}

QColor Darkened(const QColor &colour, int by)
{
    // Each channel stops at 0, since QColor takes no negative channel. With 238 and a step of 15
    // the channel becomes 223.
    return QColor(std::max(colour.red() - by, 0), std::max(colour.green() - by, 0),
                  std::max(colour.blue() - by, 0));
}

// The control's colour, then the shadow columns and the edge line at the
// right.
void PaintFace(QWidget &control, int shadowWidth, const QColor &edge)
{
    QPainter painter(&control);
    const QColor colour = NavigationColour();
    const int width = control.width();
    const int height = control.height();
    painter.fillRect(0, 0, width, height, colour);
    // For a control 200 wide and a shadow of 5 the columns lie at x = 195 to 199, darkened by 3,
    // 6, 9, 12 and 15. The edge line is drawn afterwards over x = 199, so a shadow of 1 is wholly
    // covered by it.
    for (int column = 1; column <= shadowWidth; ++column)
        painter.fillRect(width - shadowWidth + column - 1, 0, 1, height, Darkened(colour, 3 * column));
    painter.fillRect(width - 1, 0, 1, height, edge);
}

} // namespace

QColor NavigationColour()
{
    return QColor(238, 244, 249);
}

QColor NavigationEdgeColour()
{
    return QColor(214, 224, 234);
}

// ---------------------------------------------------------------------------

TNavigationPanel::TNavigationPanel(QWidget *parent) : QWidget(parent), FEdgeColor(NavigationEdgeColour())
{
    // Qt does not clear the background of an opaque widget, so paintEvent must cover every pixel;
    // PaintFace does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TNavigationPanel::SetEdgeColor(const QColor &colour)
{
    FEdgeColor = colour;
    update();
}

void TNavigationPanel::SetDropShadowWidth(int width)
{
    FDropShadowWidth = width;
    update();
}

void TNavigationPanel::SetPanelHeight(int height)
{
    setFixedHeight(height);
}

bool TNavigationPanel::event(QEvent *event)
{
    // A child just added may still be under construction: it takes its
    // place once polished, which Qt does before showing it.
    if (event->type() == QEvent::ChildAdded) {
        // While a child is still being built, isWidgetType already answers correctly, but a cast
        // to its final class would not. The filter is what later reports the child's own show,
        // hide and resize.
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildRemoved) {
        // A removed child is no longer in children() at this point, so aligning again closes the
        // gap it left.
        Realign();
    }
    return QWidget::event(event);
}

bool TNavigationPanel::eventFilter(QObject *watched, QEvent *event)
{
    // ShowToParent and HideToParent also arrive while the panel itself is not visible, so the
    // stack is right before it first appears. The event is passed on, not consumed, and the child
    // still handles it.
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Resize:
        Realign();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TNavigationPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Realign();
}

void TNavigationPanel::Realign()
{
    // setGeometry below resizes children, and their resize events come back through eventFilter
    // into this method. The flag ends that recursion.
    if (FAligning)
        return;
    FAligning = true;
    int top = 0;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // isHidden rather than !isVisible: children of a panel that is not on screen yet are not
        // visible but must still get their place.
        if (!widget || widget->isWindow() || widget->isHidden())
            continue;
        // A child keeps its height and gives up its left edge and width. Heights of 40, 25 and 25
        // give tops of 0, 40 and 65.
        widget->setGeometry(0, top, width(), widget->height());
        top += widget->height();
    }
    FAligning = false;
}

void TNavigationPanel::paintEvent(QPaintEvent *)
{
    PaintFace(*this, FDropShadowWidth, FEdgeColor);
}

// ---------------------------------------------------------------------------

TNavigationGroup::TNavigationGroup(QWidget *parent)
    : QWidget(parent), FCarrotColor(Qt::black), FEdgeColor(NavigationEdgeColour())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The height counts, because the panel stacks by it; the width is replaced as soon as the
    // panel aligns its children.
    resize(width(), NewGroupHeight);
    // A click anywhere on the header, the title included, folds or unfolds.
    FLabel = MakeLabel(*this, QStringLiteral("New Navigation Group"), ArialPoints(10, true));
    PlaceLabel();
}

void TNavigationGroup::SetCaption(const QString &caption)
{
    FLabel->setText(caption);
    PlaceLabel();
    update();
}

void TNavigationGroup::SetIndent(int indent)
{
    FIndent = indent;
    PlaceLabel();
    update();
}

void TNavigationGroup::SetCarrotColor(const QColor &colour)
{
    FCarrotColor = colour;
    update();
}

void TNavigationGroup::SetCarrotWidth(int width)
{
    FCarrotWidth = width;
    update();
}

void TNavigationGroup::SetEdgeColor(const QColor &colour)
{
    FEdgeColor = colour;
    update();
}

void TNavigationGroup::SetDropShadowWidth(int width)
{
    FDropShadowWidth = width;
    update();
}

void TNavigationGroup::PlaceLabel()
{
    FitLabel(*FLabel, TitleLeft + FIndent, TitleTop);
}

// Changes the parent's height and leaves the other children shown but clipped. Folding leaves the
// top strip of the header's height, so the group has to be the panel's first shown child to remain
// in sight.
void TNavigationGroup::Toggle()
{
    QWidget *panel = parentWidget();
    if (FSelected) {
        FSelected = false;
        if (panel)
            panel->setFixedHeight(height());
    } else {
        FSelected = true;
        if (panel) {
            int bottom = 0;
            // The lowest edge is measured, not remembered, so entries hidden or added while folded
            // count correctly. QRect::bottom is the last row inside, hence the + 1: a header of 30
            // and three entries of 25 give 105.
            for (QObject *child : panel->children())
                if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isHidden())
                    bottom = std::max(bottom, widget->geometry().bottom() + 1);
            panel->setFixedHeight(bottom);
        }
    }
    update();
}

void TNavigationGroup::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go of the button outside the header does not toggle, so a click can be abandoned by
    // dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Toggle();
}

void TNavigationGroup::paintEvent(QPaintEvent *)
{
    PaintFace(*this, FDropShadowWidth, FEdgeColor);
    // The caret right of the title: its lines cover [start, end) pixels,
    // each one pixel shorter at both ends than the one before.
    QPainter painter(this);
    // The title starts at 20 plus the indent, so the caret begins 7 pixels and one caret width
    // after its end. A title 100 wide with no indent and a caret of 6 gives x = 133.
    const int left = FLabel->width() + FIndent + 27 + FCarrotWidth;
    const int top = FLabel->y();
    // A caret width of 6 draws three lines of 6, 4 and 2 pixels. Rows make it point down when
    // unfolded, columns make it point right when folded.
    for (int step = 0; 2 * step < FCarrotWidth; ++step) {
        const int length = FCarrotWidth - 2 * step;
        if (FSelected)
            painter.fillRect(left + step, top + 7 + step, length, 1, FCarrotColor);
        else
            painter.fillRect(left + step, top + 5 + step, 1, length, FCarrotColor);
    }
}

// ---------------------------------------------------------------------------

TNavigationActionLink::TNavigationActionLink(TNavigationButton &client, QAction &action)
    : FClient(client), FAction(&action), FLastVisible(action.isVisible())
{
    // Both connections have the link as receiver, so destroying the link ends them and the command
    // can no longer reach the button.
    connect(&action, &QAction::changed, this, &TNavigationActionLink::Changed);
    connect(&action, &QAction::toggled, this, [this](bool checked) { FClient.SetSelected(checked); });
    // The signals report later changes only, so the command's present state is taken over here.
    FClient.SetSelected(action.isChecked());
    FClient.setVisible(action.isVisible());
}

void TNavigationActionLink::Changed()
{
    FClient.ClearSelectedQuietly();
    // Only a change of the command's visibility reaches the entry, so an
    // entry hidden on purpose stays hidden through other changes.
    if (const bool visible = FAction->isVisible(); visible != FLastVisible) {
        FClient.setVisible(visible);
        FLastVisible = visible;
    }
}

// ---------------------------------------------------------------------------

TNavigationButton::TNavigationButton(QWidget *parent) : QWidget(parent), FEdgeColor(NavigationEdgeColour())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(width(), NewButtonHeight);
    FImage = new QLabel(this);
    FImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    FImage->setFixedSize(IconSize, IconSize);
    FImage->hide();
    FLabel = MakeLabel(*this, QStringLiteral("New Navigation Button"), ArialPoints(10, false));
    // The number is a child of the badge picture, so showing or hiding the picture does the same
    // to the number.
    FCounterImage = new QLabel(this);
    FCounterImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    FCounterImage->setFixedSize(BadgeWidth, BadgeHeight);
    FCounterImage->setScaledContents(true);
    FCounterImage->hide();
    FCounterLabel = MakeLabel(*FCounterImage, QStringLiteral("0"), ArialPoints(8, false));
    FCounterLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Replaces the black that MakeLabel set.
    QPalette counterPalette = FCounterLabel->palette();
    counterPalette.setColor(QPalette::WindowText, Qt::white);
    FCounterLabel->setPalette(counterPalette);
    // A fixed area instead of a fitted one: the number is centred in it, so a change from one
    // digit to three needs no new placing.
    FCounterLabel->setGeometry(2, 3, BadgeWidth - 4, BadgeHeight - 3);
    PlaceParts();
}

TNavigationButton::~TNavigationButton() = default;

QAction *TNavigationButton::Action() const
{
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TNavigationButton::SetAction(QAction *action)
{
    // The old link goes first, so its command cannot write to the button beside the new one.
    // Unlinking alone leaves Selected and the visibility as they were; a new link sets both at
    // once.
    FActionLink.reset();
    if (action)
        FActionLink = std::make_unique<TNavigationActionLink>(*this, *action);
}

void TNavigationButton::SetSelected(bool value)
{
    FSelected = value;
    update();
}

void TNavigationButton::SetShowIcon(bool value)
{
    FShowIcon = value;
    FImage->setVisible(value);
    PlaceParts();
}

void TNavigationButton::SetCaption(const QString &caption)
{
    FLabel->setText(caption);
    PlaceParts();
}

void TNavigationButton::SetCount(int value)
{
    FCounterValue = value;
    FCounterLabel->setText(QString::number(value));
    // Zero alone hides the badge.
    FCounterImage->setVisible(value != 0);
}

void TNavigationButton::SetImages(QList<QPixmap> images)
{
    FImages = std::move(images);
    update();
}

void TNavigationButton::SetIndent(int indent)
{
    FIndent = indent;
    PlaceParts();
}

void TNavigationButton::SetEdgeColor(const QColor &colour)
{
    FEdgeColor = colour;
    update();
}

void TNavigationButton::SetDropShadowWidth(int width)
{
    FDropShadowWidth = width;
    update();
}

void TNavigationButton::PlaceParts()
{
    if (FShowIcon) {
        FImage->move(TitleLeft + FIndent, IconTop);
        FitLabel(*FLabel, IconLabelLeft + FIndent, TitleTop);
    } else {
        FitLabel(*FLabel, TitleLeft, TitleTop);
    }
    // The badge hangs from the right edge, which is why each resize places the parts again. In a
    // button 200 wide it starts at x = 138 and ends 14 pixels before the edge.
    FCounterImage->move(width() - BadgeRightGap, BadgeTop);
    update();
}

void TNavigationButton::Click()
{
    // The command runs before the callback. The callback also runs when no command is linked or
    // when the command is disabled and trigger does nothing.
    if (QAction *action = Action())
        action->trigger();
    if (FOnNavigationClick)
        FOnNavigationClick(*this);
}

void TNavigationButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    FHover = true;
    update();
}

void TNavigationButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    FHover = false;
    update();
}

void TNavigationButton::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears the flag and so cancels the click.
    FPressed = event->button() == Qt::LeftButton;
}

void TNavigationButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press that began on this button and a left release inside it, so
    // dragging in from elsewhere or out again runs nothing.
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        Click();
}

void TNavigationButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceParts();
}

void TNavigationButton::paintEvent(QPaintEvent *)
{
    // Selected wins over the mouse: 0 when selected, 1 when only hovered, -1 otherwise. An index
    // without a usable picture falls back to the plain face, so an empty list is allowed.
    const int index = FSelected ? 0 : FHover ? 1 : -1;
    if (index < 0 || index >= FImages.size() || FImages[index].isNull()) {
        PaintFace(*this, FDropShadowWidth, FEdgeColor);
        return;
    }
    // The picture may be smaller than the button.
    QPainter painter(this);
    // The widget is opaque, so whatever the picture leaves free has to be filled first.
    painter.fillRect(rect(), NavigationColour());
    painter.drawPixmap(0, 0, FImages[index]);
}
