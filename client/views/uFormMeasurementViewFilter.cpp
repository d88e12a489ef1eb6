/*
 * Builds a modal filter dialog and answers queries about the choices made in it. The constructor
 * creates two exclusive button groups, one for the kind of event and one for the minimum duration,
 * and shows the duration panel only while discharges alone are chosen. The getters read the
 * controls afresh on every call, so no copy of the filter has to be kept in step. GetDuration
 * builds on GetEventType and CheckedMinutes, while the Describe methods turn the same state into
 * short texts.
 */
#include "client/views/uFormMeasurementViewFilter.h"

#include "client/foundation/uCvSpinEdit.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/views/uEventGlyphs.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int GlyphSize = 16;

// A range inside one month still names it twice: 5 to 20 March 2024 is described as "03/2024 to
// 03/2024".
std::string MonthOf(TDateTime value)
{
    return FormatDateTime("mm/yyyy", value);
}

} // namespace

// Both groups exist before the body runs because TypeButton and DurationButton add to them. Those
// helpers also parent their buttons to gbType and pnDuration, so each container must be created
// before its first button.
TFormMeasurementViewFilter::TFormMeasurementViewFilter(QWidget *owner)
    : TVeltoDialog(owner), FEventTypes(new QButtonGroup(this)), FDurations(new QButtonGroup(this))
{
    setWindowTitle(QStringLiteral("Measurement View Filter"));
    ShowTitleBar(QStringLiteral("Event Filter"), ChargeAndDischargeEventGlyph(32));
    FEventTypes->setObjectName(QStringLiteral("FEventTypes"));
    FDurations->setObjectName(QStringLiteral("FDurations"));

    auto *body = new QHBoxLayout(pnBody);

    gbTime = new QGroupBox(QStringLiteral("Time"), pnBody);
    gbTime->setObjectName(QStringLiteral("gbTime"));
    auto *time = new QVBoxLayout(gbTime);
    CvVeltoDateSelect = new TCvVeltoDateSelect(gbTime);
    CvVeltoDateSelect->setObjectName(QStringLiteral("CvVeltoDateSelect"));
    CvVeltoDateSelect->SetShowTo(true);
    // The panel places its controls itself; this is the room they take.
    CvVeltoDateSelect->setFixedSize(235, 86);
    time->addWidget(CvVeltoDateSelect);
    time->addStretch();
    body->addWidget(gbTime, 0, Qt::AlignTop);

    gbType = new QGroupBox(QStringLiteral("Type"), pnBody);
    gbType->setObjectName(QStringLiteral("gbType"));
    auto *type = new QVBoxLayout(gbType);
    // The enum value given here becomes the button's id in FEventTypes, which is how GetEventType
    // later finds the choice.
    rbChargesAndDischarges = TypeButton(QStringLiteral("Charges And Discharges"), "rbChargesAndDischarges",
                                        ChargeAndDischargeEventGlyph(GlyphSize), EVENT_CHARGE_AND_DISCHARGE);
    rbChargesOnly = TypeButton(QStringLiteral("Charges Only"), "rbChargesOnly", ChargeEventGlyph(GlyphSize),
                               EVENT_CHARGE_ONLY);
    rbDischargesOnly = TypeButton(QStringLiteral("Discharges Only"), "rbDischargesOnly",
                                  DischargeEventGlyph(GlyphSize), EVENT_DISCHARGE_ONLY);
    for (QRadioButton *button : {rbChargesAndDischarges, rbChargesOnly, rbDischargesOnly})
        type->addWidget(button);

    pnDuration = new QFrame(gbType);
    pnDuration->setObjectName(QStringLiteral("pnDuration"));
    auto *duration = new QVBoxLayout(pnDuration);
    // The left margin of 20 indents the durations beneath the event types they belong to.
    duration->setContentsMargins(20, 2, 0, 0);
    lbGreaterThan = new QLabel(QStringLiteral("Greater than ..."), pnDuration);
    lbGreaterThan->setObjectName(QStringLiteral("lbGreaterThan"));
    duration->addWidget(lbGreaterThan);
    rbAnyDuration = DurationButton(QStringLiteral("Any Duration"), "rbAnyDuration");
    rb1Minute = DurationButton(QStringLiteral("1 minute"), "rb1Minute");
    rb5Minutes = DurationButton(QStringLiteral("5 minutes"), "rb5Minutes");
    rb15Minutes = DurationButton(QStringLiteral("15 minutes"), "rb15Minutes");
    for (QRadioButton *button : {rbAnyDuration, rb1Minute, rb5Minutes, rb15Minutes})
        duration->addWidget(button);
    auto *custom = new QHBoxLayout;
    // The caption is empty because the spin edit and the "minutes" label beside the button
    // complete it.
    rbCustomDuration = DurationButton(QString(), "rbCustomDuration");
    // Equal bounds: any number of minutes may be typed.
    seCustomDuration = new TCvSpinEdit(pnDuration);
    seCustomDuration->setObjectName(QStringLiteral("seCustomDuration"));
    seCustomDuration->setFixedWidth(60);
    seCustomDuration->SetValue(0);
    lbMinutes = new QLabel(QStringLiteral("minutes"), pnDuration);
    lbMinutes->setObjectName(QStringLiteral("lbMinutes"));
    custom->addWidget(rbCustomDuration);
    custom->addWidget(seCustomDuration);
    custom->addWidget(lbMinutes);
    custom->addStretch();
    duration->addLayout(custom);
    type->addWidget(pnDuration);
    type->addStretch();
    body->addWidget(gbType, 1);

    // The defaults are set before the signal is connected, so this first check does not reach
    // UpdateDurationPanel; the explicit call below sets the panel's first state. Without that call
    // the panel would show although discharges alone are not chosen.
    rbChargesAndDischarges->setChecked(true);
    rbAnyDuration->setChecked(true);
    // A change of choice toggles two buttons, one off and one on, so this runs twice. That does no
    // harm, as the update only copies the current state.
    connect(FEventTypes, &QButtonGroup::buttonToggled, this, [this] { UpdateDurationPanel(); });
    UpdateDurationPanel();

    bnOk = AddCommandButton(QStringLiteral("Ok"), "bnOk");
    bnOk->setDefault(true);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);

    resize(520, 320);
}

QRadioButton *TFormMeasurementViewFilter::TypeButton(const QString &caption, const char *name,
                                                      const QPixmap &glyph, int type)
{
    auto *button = new QRadioButton(caption, gbType);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon(glyph));
    // The id must be one of the TMeasurementFilterEventType values; GetEventType reads any other
    // as both kinds.
    FEventTypes->addButton(button, type);
    return button;
}

QRadioButton *TFormMeasurementViewFilter::DurationButton(const QString &caption, const char *name)
{
    auto *button = new QRadioButton(caption, pnDuration);
    button->setObjectName(QString::fromLatin1(name));
    // No id is given, so Qt assigns one that means nothing here. CheckedMinutes therefore compares
    // button pointers, and a new duration button needs a branch there too.
    FDurations->addButton(button);
    return button;
}

void TFormMeasurementViewFilter::UpdateDurationPanel()
{
    pnDuration->setVisible(rbDischargesOnly->isChecked());
}

TMeasurementFilterEventType TFormMeasurementViewFilter::GetEventType() const
{
    // checkedId() is -1 when nothing is checked. The switch sends that to the default instead of
    // casting a number outside the enum.
    switch (FEventTypes->checkedId()) {
    case EVENT_CHARGE_ONLY:
        return EVENT_CHARGE_ONLY;
    case EVENT_DISCHARGE_ONLY:
        return EVENT_DISCHARGE_ONLY;
    default:
        return EVENT_CHARGE_AND_DISCHARGE;
    }
}

TDateTime TFormMeasurementViewFilter::GetFromDate() const
{
    return CvVeltoDateSelect->FromDate();
}

TDateTime TFormMeasurementViewFilter::GetToDate() const
{
    return CvVeltoDateSelect->ToDate();
}

// Zero and nullopt differ: 0 means "Any Duration" is checked or 0 was entered as the custom value,
// nullopt that no button matched.
std::optional<int> TFormMeasurementViewFilter::CheckedMinutes() const
{
    const QAbstractButton *checked = FDurations->checkedButton();
    if (checked == rbAnyDuration)
        return 0;
    if (checked == rb1Minute)
        return 1;
    if (checked == rb5Minutes)
        return 5;
    if (checked == rb15Minutes)
        return 15;
    if (checked == rbCustomDuration)
        return seCustomDuration->Value();
    return std::nullopt;
}

int TFormMeasurementViewFilter::GetDuration() const
{
    // Hiding the panel does not uncheck its buttons. With "15 minutes" left checked and the type
    // changed to "Charges Only", this returns 0, while DescribeDuration still says "> 15 min".
    if (GetEventType() != EVENT_DISCHARGE_ONLY)
        return 0;
    return CheckedMinutes().value_or(0);
}

std::string TFormMeasurementViewFilter::GetMode() const
{
    return GetEventType() == EVENT_CHARGE_ONLY ? "C" : "";
}

// The two unnamed parameters are ignored, and the duration buttons are not touched either, so
// GetEventType, GetMode and GetDuration answer as they did before the call.
void TFormMeasurementViewFilter::SetCustom(TMeasurementFilterEventType, int, TDateTime from, TDateTime to)
{
    CvVeltoDateSelect->SetFromDate(from);
    CvVeltoDateSelect->SetToDate(to);
}

std::string TFormMeasurementViewFilter::DescribeDateRange() const
{
    return MonthOf(GetFromDate()) + " to " + MonthOf(GetToDate());
}

std::string TFormMeasurementViewFilter::DescribeDuration() const
{
    if (!FDurations->checkedButton())
        return "";
    // Handled before the minutes are formatted, because its value of 0 would otherwise read "> 0
    // min". A custom value of 0 does give that text.
    if (FDurations->checkedButton() == rbAnyDuration)
        return "Any Duration";
    // The dereference relies on the null check above and on CheckedMinutes having a branch for
    // each button in FDurations; a button without one would leave the optional empty. A custom
    // value of 30 gives "> 30 min".
    return "> " + std::to_string(*CheckedMinutes()) + " min";
}
