/*
 * Builds a small information dialog once and refills its value labels each time it is shown. The
 * constructor lays out captions and values with placeholder text; showEvent then overwrites the
 * values, so the same dialog object can be shown again and be up to date. The server is asked
 * synchronously during the show, and only while LoggedIn is true, so that flag has to be set
 * before the dialog is shown.
 */
#include "client/shell/uAboutBoxForm.h"

#include "KroShare/uKroVersion.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uShellPictures.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "protocol/uCvServerModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>

using namespace kroshare;
using namespace protocol;

namespace {

const QString Unknown = QStringLiteral("Unknown");

// The server's version text, or "Unknown" when it cannot be asked: the box
// informs, so a failed call is no error to report.
QString ServerVersionText()
{
    // The call blocks the window thread until the server answers or throws. Anything derived from
    // std::exception ends here, so a lost connection cannot keep the box from opening.
    try {
        return QString::fromStdString(ServerCalls().GetServerVersion());
    } catch (const std::exception &) {
        return Unknown;
    }
}

} // namespace

TAboutBoxForm::TAboutBoxForm(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto"));
    ShowTitleBar(QStringLiteral("About Velto"), VeltoBatteryPicture(32));

    auto *body = new QGridLayout(pnBody);
    body->setContentsMargins(20, 14, 20, 14);
    body->setHorizontalSpacing(12);
    body->setVerticalSpacing(6);
    auto *product = new QLabel(QStringLiteral("Velto Software"), pnBody);
    QFont large = product->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.5);
    product->setFont(large);
    body->addWidget(product, 0, 0, 1, 2);
    body->addWidget(new QLabel(QStringLiteral("Corvane Battery Management Systems"), pnBody), 1, 0, 1, 2);
    // Row 2 holds no widget; its minimum height of 10 is the gap between the product lines and the
    // value rows, which start at 3.
    body->setRowMinimumHeight(2, 10);

    // Adds one caption and value pair and returns the value label. It captures locals by
    // reference, so it is usable only inside this constructor.
    const auto row = [&](int line, const QString &caption, const char *name) {
        body->addWidget(new QLabel(caption, pnBody), line, 0);
        auto *value = new QLabel(Unknown, pnBody);
        value->setObjectName(QString::fromLatin1(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->addWidget(value, line, 1);
        return value;
    };
    lbClientVersion = row(3, QStringLiteral("Client Version: "), "lbClientVersion");
    lbServerVersion = row(4, QStringLiteral("Server Version: "), "lbServerVersion");
    lbServerAddress = row(5, QStringLiteral("Server Address: "), "lbServerAddress");
    lbEdition = row(6, QStringLiteral("Velto Edition:"), "lbEdition");
    body->setColumnStretch(1, 1);
    // The empty row 7 takes all spare height, which keeps the rows above it together at the top.
    body->setRowStretch(7, 1);

    bnOk = new QPushButton(QStringLiteral("OK"), pnCommands);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    FCommandsLayout->addWidget(bnOk);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 300);
}

void TAboutBoxForm::showEvent(QShowEvent *event)
{
    // The labels are filled before the base class handles the event, so the box does not appear
    // with the previous showing's values.
    lbClientVersion->setText(QString::fromStdString(ProgramVersion()));
    lbEdition->setText(QString::fromStdString(GetLaptopModeAsString()));
    lbServerVersion->setText(LoggedIn ? ServerVersionText() : Unknown);
    lbServerAddress->setText(QString::fromStdString(VeltoClientIniConsts().ServerHost));
    TVeltoDialog::showEvent(event);
}
