#include "adminutility/ui/uTestResultPanel.h"

#include "platform/uDialogs.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace adminutility {

namespace {

QLabel *PanelLabel(const QString &text, const char *name, const char *colour)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (colour) {
        label->setAutoFillBackground(true);
        label->setStyleSheet(QString("background-color: %1;").arg(colour));
    }
    return label;
}

constexpr const char *LightRed = "#FFD7D7";
constexpr const char *LightGreen = "#DEFFC3";

} // namespace

void TTestResultPanel::TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && OnClick)
        OnClick();
}

TTestResultPanel::TTestResultPanel(const std::string &beginText, platform::TDialogs &dialogs, QWidget *parent)
    : QStackedWidget(parent), FDialogs(dialogs)
{
    FBegin = PanelLabel(QString::fromStdString(beginText), "TestBegin", nullptr);
    FInProgress = PanelLabel({}, "TestInProgress", nullptr);
    FPassed = PanelLabel("Test Successful", "TestPassed", LightGreen);

    FFailed = new QWidget;
    FFailed->setObjectName("TestFailed");
    FFailed->setAutoFillBackground(true);
    FFailed->setStyleSheet(QString("background-color: %1;").arg(LightRed));
    auto *failedLayout = new QVBoxLayout(FFailed);
    FFailedTitle = PanelLabel({}, "TestFailedTitle", nullptr);
    FErrorText = new TClickLabel;
    FErrorText->setObjectName("TestErrorText");
    FErrorText->setAlignment(Qt::AlignCenter);
    FErrorText->setWordWrap(true);
    FErrorText->setCursor(Qt::PointingHandCursor);
    FErrorText->setToolTip("Click to copy");
    FErrorText->OnClick = [this] { ErrorTextClick(); };
    failedLayout->addWidget(FFailedTitle);
    failedLayout->addWidget(FErrorText, 1);

    for (QWidget *panel : {static_cast<QWidget *>(FBegin), static_cast<QWidget *>(FInProgress), FFailed,
                           static_cast<QWidget *>(FPassed)})
        addWidget(panel);
    ShowBegin();
}

void TTestResultPanel::ShowBegin()
{
    setCurrentWidget(FBegin);
}

void TTestResultPanel::ShowInProgress(int id)
{
    FInProgress->setText(QString("Test #%1 in progress").arg(id));
    setCurrentWidget(FInProgress);
}

void TTestResultPanel::ShowFailed(int id, const std::string &error)
{
    FFailedTitle->setText(QString("Test #%1 failed").arg(id));
    FErrorText->setText(QString::fromStdString(error));
    setCurrentWidget(FFailed);
}

void TTestResultPanel::ShowPassed()
{
    setCurrentWidget(FPassed);
}

std::string TTestResultPanel::Shown() const
{
    if (currentWidget() == FFailed)
        return (FFailedTitle->text() + "\n" + FErrorText->text()).toStdString();
    return static_cast<const QLabel *>(currentWidget())->text().toStdString();
}

void TTestResultPanel::ErrorTextClick()
{
    FDialogs.CopyToClipboard(FErrorText->text().toStdString());
    FDialogs.ShowMessage("Copied to clipboard");
}

} // namespace adminutility
