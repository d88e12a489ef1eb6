/*
 * Lets the operator choose a time and a date in separate pickers and joins the two into one value.
 * Set and Cancel both end in done, which stores the joined value before the base class closes the
 * dialog. The result code, not FDateAndTime, therefore tells whether the operator confirmed.
 */
#include "client/shell/uDateTimeDialog.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uDateEdit.h"
#include "client/shell/uCvDateTimePicker.h"
#include "client/shell/uShellPictures.h"
#include "qtplatform/uLocaleFormats.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

using namespace kroshare;

namespace {

constexpr std::uint32_t CaptionInterval = 500;

} // namespace

TDateTimeDialog::TDateTimeDialog(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto"));
    ShowTitleBar(QStringLiteral("Set Monitor Date and Time"), ClockPicture(32));

    auto *body = new QGridLayout(pnBody);
    body->setContentsMargins(24, 16, 24, 16);
    body->setHorizontalSpacing(12);
    body->setVerticalSpacing(10);
    dtpTime = new TCvDateTimePicker(pnBody);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->SetKind(TCvDateTimePicker::TKind::Time);
    dtpDate = new TCvDateTimePicker(pnBody);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->SetKind(TCvDateTimePicker::TKind::Date);
    body->addWidget(new QLabel(QStringLiteral("Time:"), pnBody), 0, 0);
    body->addWidget(dtpTime, 0, 1);
    body->addWidget(new QLabel(QStringLiteral("Date:"), pnBody), 1, 0);
    body->addWidget(dtpDate, 1, 1);
    body->setColumnStretch(1, 1);
    body->setRowStretch(2, 1);
    // Read once for both pickers: two readings around midnight could pair 23:59:59 with the next
    // day's date, almost a day ahead.
    const TDateTime now = Now();
    dtpTime->SetDateTime(now);
    dtpDate->SetDateTime(now);

    bnSet = new QPushButton(QStringLiteral("Set"), pnCommands);
    bnSet->setObjectName(QStringLiteral("bnSet"));
    bnSet->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("Cancel"), pnCommands);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    FCommandsLayout->addWidget(bnSet);
    FCommandsLayout->addWidget(bnCancel);
    connect(bnSet, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(340, 200);

    FTimer.SetInterval(CaptionInterval);
    FTimer.SetOnTimer([this](TVCTimer &) { ShowCurrentTime(); });
}

void TDateTimeDialog::ShowCurrentTime()
{
    const QLocale locale;
    // Only a QTime is formatted, and it carries no zone, so the zone field has to be out of the
    // locale's long format.
    const QString time = locale.toString(ToQDateTime(Now()).time(),
                                         TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
    setWindowTitle(QStringLiteral("Velto (%1)").arg(time));
}

void TDateTimeDialog::done(int result)
{
    // Half of each picker's value counts: with the date picker on day D at 09:00 and the time
    // picker on an earlier day at 14:30:15, the result is day D at 14:30:15.
    const TDateTimeParts date = DecodeDateTime(dtpDate->DateTime());
    const TDateTimeParts time = DecodeDateTime(dtpTime->DateTime());
    FDateAndTime =
        EncodeDateTime(date.Year, date.Month, date.Day, time.Hour, time.Minute, time.Second, time.Millisecond);
    // Comes last because handlers of the dialog's finished, accepted and rejected signals can run
    // inside this call and must find FDateAndTime already set.
    TVeltoDialog::done(result);
}
