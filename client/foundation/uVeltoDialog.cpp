#include "client/foundation/uVeltoDialog.h"

#include "client/foundation/uControlColours.h"
#include "client/foundation/uCvGradientPanel.h"
#include "client/foundation/uVeltoFormFont.h"
#include "qtplatform/uButtonText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int TitleHeight = 44;
constexpr int CommandsHeight = 40;

} // namespace

TVeltoDialog::TVeltoDialog(QWidget *owner) : QDialog(owner)
{
    setFont(VeltoFormFont());
    setAutoFillBackground(true);
    QPalette face = palette();
    face.setColor(QPalette::Window, ButtonFaceColour());
    // Disabled radio buttons and check boxes draw in the window text's
    // colour: as legible as the buttons'.
    face.setColor(QPalette::Disabled, QPalette::WindowText, DisabledButtonTextColour);
    setPalette(face);
    UseLegibleButtonText(*this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnTitle = new QFrame(this);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFixedHeight(TitleHeight);
    auto *titleLayout = new QVBoxLayout(pnTitle);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    CvGradientPanel3 = new TCvGradientPanel(pnTitle);
    CvGradientPanel3->setObjectName(QStringLiteral("CvGradientPanel3"));
    CvGradientPanel3->SetBaseColor(ButtonFaceColour());
    CvGradientPanel3->SetGradientBeginOffset(12);
    CvGradientPanel3->SetGradientEndOffset(-24);
    CvGradientPanel3->SetGradientUnderline(false);
    CvGradientPanel3->SetGradientUnderlineDarkness(24);
    CvGradientPanel3->SetShowGradient(false);
    titleLayout->addWidget(CvGradientPanel3);
    Shape1 = new QFrame(pnTitle);
    Shape1->setFrameShape(QFrame::HLine);
    Shape1->setFixedHeight(1);
    Shape1->hide();
    titleLayout->addWidget(Shape1);
    Image1 = new QLabel(CvGradientPanel3);
    Image1->setGeometry(3, 3, 37, 37);
    lbTitle = new QLabel(CvGradientPanel3);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont bold = font();
    bold.setBold(true);
    lbTitle->setFont(bold);
    lbTitle->move(47, 14);
    pnTitle->hide();
    layout->addWidget(pnTitle);

    pnBody = new QFrame(this);
    pnBody->setObjectName(QStringLiteral("pnBody"));
    pnBody->setFrameShape(QFrame::StyledPanel);
    pnBody->setFrameShadow(QFrame::Sunken);
    pnBody->setAutoFillBackground(true);
    QPalette white = pnBody->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnBody->setPalette(white);
    layout->addWidget(pnBody, 1);

    pnCommands = new QFrame(this);
    pnCommands->setObjectName(QStringLiteral("pnCommands"));
    pnCommands->setFixedHeight(CommandsHeight);
    FCommandsLayout = new QHBoxLayout(pnCommands);
    FCommandsLayout->setContentsMargins(8, 6, 8, 6);
    FCommandsLayout->addStretch(1);
    layout->addWidget(pnCommands);
}

void TVeltoDialog::ShowTitleBar(const QString &title, const QPixmap &picture)
{
    lbTitle->setText(title);
    Image1->setPixmap(picture);
    Image1->setAlignment(Qt::AlignCenter);
    pnTitle->show();
}

std::string TVeltoDialog::Title() const
{
    return lbTitle->text().toStdString();
}

QPushButton *TVeltoDialog::AddCommandButton(const QString &caption, const char *name)
{
    auto *button = new QPushButton(caption, pnCommands);
    button->setObjectName(QString::fromLatin1(name));
    FCommandsLayout->addWidget(button);
    return button;
}
