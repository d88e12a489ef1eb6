/*
 * Builds a two-choice dialog and tracks the choice in a number instead of reading the radio
 * buttons at the end. SetMBStringNum stores the offered string both as the choice and as the value
 * to return to; the click handlers switch FMBStringNum between that value and AllStrings. OK and
 * Cancel only close the dialog, so the choice survives a Cancel and the caller has to go by the
 * dialog's result.
 */
#include "client/foundation/uStringSelectDialog.h"


#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

TStringSelectDialog::TStringSelectDialog(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto"));
    lbTitle->setText(QStringLiteral("String selection"));

    auto *body = new QGridLayout(pnBody);
    body->setContentsMargins(16, 12, 16, 12);
    body->addWidget(new QLabel(QStringLiteral("Select string to perform ohmic measurements:"), pnBody), 0, 0, 1, 2);
    btnSingleString = new QRadioButton(QStringLiteral("String #"), pnBody);
    btnSingleString->setObjectName(QStringLiteral("btnSingleString"));
    // Agrees with the choice SetMBStringNum makes. Checking a button from code emits no clicked
    // signal, so no handler runs here.
    btnSingleString->setChecked(true);
    // Having the same parent is enough to make the two radio buttons exclude each other.
    btnAllStrings = new QRadioButton(QStringLiteral("All strings"), pnBody);
    btnAllStrings->setObjectName(QStringLiteral("btnAllStrings"));
    lblSingleString = new QLabel(QStringLiteral("(Not in Float)"), pnBody);
    lblSingleString->setObjectName(QStringLiteral("lblSingleString"));
    lblSingleString->hide();
    lblAllStrings = new QLabel(QStringLiteral("(Not all in Float)"), pnBody);
    lblAllStrings->setObjectName(QStringLiteral("lblAllStrings"));
    lblAllStrings->hide();
    body->addWidget(btnSingleString, 1, 0);
    body->addWidget(lblSingleString, 1, 1);
    body->addWidget(btnAllStrings, 2, 0);
    body->addWidget(lblAllStrings, 2, 1);
    connect(btnSingleString, &QRadioButton::clicked, this, [this] { btnSingleStringClick(); });
    connect(btnAllStrings, &QRadioButton::clicked, this, [this] { btnAllStringsClick(); });

    FOk = new QPushButton(QStringLiteral("OK"), pnCommands);
    FOk->setObjectName(QStringLiteral("bnOk"));
    FOk->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), pnCommands);
    FCancel->setObjectName(QStringLiteral("bnCancel"));
    FCommandsLayout->addWidget(FOk);
    FCommandsLayout->addWidget(FCancel);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TStringSelectDialog::SetMBStringNum(std::uint16_t n)
{
    // For n = 3 the caption becomes "String 3". This sets the number but not the checked button,
    // so it belongs before the operator chooses.
    btnSingleString->setText(QStringLiteral("String %1").arg(n));
    FMBStringNumStart = n;
    FMBStringNum = n;
}

void TStringSelectDialog::showEvent(QShowEvent *event)
{
    // The flags are read only here, so they must be set before the dialog is shown. Both start as
    // false, which shows both notes.
    lblSingleString->setVisible(!FMBStringInFloat);
    lblAllStrings->setVisible(!FAllStringsInFloat);
    TVeltoDialog::showEvent(event);
}

void TStringSelectDialog::btnSingleStringClick()
{
    // The offered number is kept apart because picking all strings overwrites the choice: from 3
    // it goes to -2, and this brings back 3.
    FMBStringNum = FMBStringNumStart;
}

void TStringSelectDialog::btnAllStringsClick()
{
    FMBStringNum = AllStrings;
}
