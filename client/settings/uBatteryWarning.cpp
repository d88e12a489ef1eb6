/*
 * Builds a modal-style message box whose text sits in the body panel and whose single OK button
 * ends the dialog as accepted; nothing is stored or computed here.
 */
#include "client/settings/uBatteryWarning.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TBatteryWarning::TBatteryWarning(QWidget *owner) : TVeltoDialog(owner)
{
    setObjectName(QStringLiteral("BatteryWarning"));
    setWindowTitle(QStringLiteral("Warning !"));
    ShowTitleBar(QStringLiteral("Warning!"), QPixmap());
    lbWarning = new QLabel(QStringLiteral("For Battery Capacity Estimations and Battery Life Predictions all of the "
                                          "battery parameters are required."),
                           pnBody);
    // Without wrapping, the long sentence would force the dialog to its full one-line width.
    lbWarning->setWordWrap(true);
    auto *layout = new QVBoxLayout(pnBody);
    layout->addWidget(lbWarning);
    bnOk = AddCommandButton(QStringLiteral("OK"), "bnOk");
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
}
