/*
 * Builds the nested frames of a view: a white body with a bar of fixed height on top and a content
 * area below it. The constructor creates all of them, so a descendant's constructor can already
 * fill the bar through SiteBar() or AddSiteButton() and the content through Body(). The widgets
 * hang in Qt's parent tree and are freed with the form, after the destructor here has run.
 */
#include "client/foundation/uBaseVeltoForm.h"

#include "client/foundation/uControlColours.h"
#include "client/foundation/uVeltoFormFont.h"
#include "client/foundation/uVirtualStringTree.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSize>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int SiteSelectHeight = 35;
constexpr int BandHeight = 33;

void FillWith(QWidget &widget, const QColor &colour)
{
    // Without this flag a plain child widget does not paint its palette's window colour. The
    // palette is copied, changed in one role and set back, so its other colours stay.
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
}

} // namespace

TBaseVeltoForm::TBaseVeltoForm(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    setFont(VeltoFormFont());
    FillWith(*this, ButtonFaceColour());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    pnBaseBody = new QFrame(this);
    pnBaseBody->setObjectName(QStringLiteral("pnBaseBody"));
    FillWith(*pnBaseBody, Qt::white);
    layout->addWidget(pnBaseBody);
    auto *baseLayout = new QVBoxLayout(pnBaseBody);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->setSpacing(0);

    PanelSiteSelect = new QFrame(pnBaseBody);
    PanelSiteSelect->setObjectName(QStringLiteral("PanelSiteSelect"));
    PanelSiteSelect->setFixedHeight(SiteSelectHeight);
    baseLayout->addWidget(PanelSiteSelect);
    auto *barLayout = new QVBoxLayout(PanelSiteSelect);
    barLayout->setContentsMargins(0, 0, 0, 0);

    // One band along the top with a lowered bottom edge.
    CoolBar1 = new QFrame(PanelSiteSelect);
    // The style sheet's "#CoolBar1" selector matches this object name; change both together or the
    // background and the edge are lost.
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setMinimumHeight(BandHeight);
    CoolBar1->setStyleSheet(QStringLiteral("#CoolBar1 { background: palette(button); "
                                           "border-bottom: 2px groove palette(mid); }"));
    barLayout->addWidget(CoolBar1);
    auto *bandLayout = new QHBoxLayout(CoolBar1);
    bandLayout->setContentsMargins(0, 0, 0, 2);

    PanelSite = new QFrame(CoolBar1);
    PanelSite->setObjectName(QStringLiteral("PanelSite"));
    bandLayout->addWidget(PanelSite);
    FSiteLayout = new QHBoxLayout(PanelSite);
    FSiteLayout->setContentsMargins(3, 3, 3, 3);
    FSiteLayout->setSpacing(2);
    FSiteLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The view's content takes the room below the bar, also while empty.
    auto *content = new QWidget(pnBaseBody);
    // The stretch of 1 gives the content all the height the bar leaves: in a body 600 high, 600 -
    // 35 = 565.
    baseLayout->addWidget(content, 1);
    FBodyLayout = new QVBoxLayout(content);
    FBodyLayout->setContentsMargins(0, 0, 0, 0);
    FBodyLayout->setSpacing(0);
}

TBaseVeltoForm::~TBaseVeltoForm()
{
    ClearTreeCallbacks(*this);
}

void TBaseVeltoForm::SetID(std::int32_t value)
{
    // Only stores the key. An override has to call this, or ID() keeps the old one.
    FID = value;
}

QToolButton *TBaseVeltoForm::AddSiteButton(QAction &action, const char *name, QSize size)
{
    auto *button = new QToolButton(PanelSite);
    button->setObjectName(QString::fromLatin1(name));
    // The button takes its text and enabled state from the action and triggers it when clicked. It
    // does not own the action, which must live as long as the button is to work.
    button->setDefaultAction(&action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFixedSize(size);
    SiteBar().addWidget(button);
    return button;
}
