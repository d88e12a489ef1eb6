/*
 * Builds a modal form with two check boxes and keeps Ok enabled only while at least one is ticked.
 * Each toggle goes through UpdateOk, which reads the same two getters a caller uses after the
 * dialog closes. The getters query the live widgets, so read them before the dialog is destroyed.
 */
#include "client/reporting/uBrenlowTypesDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TBrenlowTypesDialog::TBrenlowTypesDialog(QWidget *owner) : TVeltoDialog(owner)
{
    const QString caption = QStringLiteral("Overview Report Data");
    setWindowTitle(caption);
    ShowTitleBar(caption, QPixmap());

    auto *body = new QVBoxLayout(pnBody);
    auto *group = new QGroupBox(QStringLiteral("Report Types"), pnBody);
    group->setObjectName(QStringLiteral("gbReportTypes"));
    auto *boxes = new QVBoxLayout(group);
    cbCSVReport = new QCheckBox(QStringLiteral("CSV File Report"), group);
    cbCSVReport->setObjectName(QStringLiteral("cbCSVReport"));
    cbDATReport = new QCheckBox(QStringLiteral("Pre-Discharge Data Set for use with the Discharge Report"), group);
    cbDATReport->setObjectName(QStringLiteral("cbDATReport"));
    boxes->addWidget(cbCSVReport);
    boxes->addWidget(cbDATReport);
    body->addWidget(group);
    body->addStretch();

    bnOk = AddCommandButton(QStringLiteral("Ok"), "bnOk");
    bnCancel = AddCommandButton(QStringLiteral("Cancel"), "bnCancel");
    // Tests the enabled state again, so a clicked signal emitted while Ok is disabled closes
    // nothing.
    connect(bnOk, &QPushButton::clicked, this, [this] {
        if (bnOk->isEnabled())
            accept();
    });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbCSVReport, &QCheckBox::toggled, this, [this] { UpdateOk(); });
    connect(cbDATReport, &QCheckBox::toggled, this, [this] { UpdateOk(); });
    // Toggled fires only on a change and both boxes start unticked, so this call is what disables
    // Ok at first.
    UpdateOk();

    resize(533, 243);
    // Needs the size set above: a 533 x 243 rectangle has its center at (266, 121), so a screen
    // center of (959, 519) puts the corner at (693, 398).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TBrenlowTypesDialog::GetCSVReportChecked() const { return cbCSVReport->isChecked(); }

bool TBrenlowTypesDialog::GetDATReportChecked() const { return cbDATReport->isChecked(); }

void TBrenlowTypesDialog::UpdateOk() { bnOk->setEnabled(GetCSVReportChecked() || GetDATReportChecked()); }
