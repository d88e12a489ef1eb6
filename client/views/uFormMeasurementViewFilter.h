#pragma once

#include "client/foundation/uVeltoDialog.h"
#include "KroShare/uKroDateTime.h"

#include <optional>
#include <string>

using namespace kroshare;

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TCvSpinEdit;
class TCvVeltoDateSelect;

// Which kinds of event the event list shows.
enum TMeasurementFilterEventType {
    EVENT_CHARGE_AND_DISCHARGE = 0,
    EVENT_CHARGE_ONLY = 1,
    EVENT_DISCHARGE_ONLY = 2,
};

// The event list's filter: a date range, the kinds of event and, for
// discharges only, a minimum duration. The Graph by Event page makes it once
// and shows it modally as often as the operator edits the filter; it holds
// nothing besides its controls, which keep their choices between showings.
// Window thread only.
class TFormMeasurementViewFilter : public TVeltoDialog {
public:
    explicit TFormMeasurementViewFilter(QWidget *owner = nullptr);

    // By the checked type button; both kinds when none is checked.
    TMeasurementFilterEventType GetEventType() const;
    // The date panel's start and end.
    TDateTime GetFromDate() const;
    TDateTime GetToDate() const;
    // The minimum duration in minutes the server is asked for: 0 unless
    // "Discharges Only" is checked, and 0 when no duration is checked.
    int GetDuration() const;
    // The mode text the server lists headers by: "C" for charges only;
    // empty for both kinds, discharges being picked out by the event type.
    std::string GetMode() const;
    // The range from the day of from to the end of the day of to. The event
    // type, like the reserved value, is left as it is: a hyperlink chooses
    // the dates only.
    void SetCustom(TMeasurementFilterEventType eventType, int reserved, TDateTime from, TDateTime to);
    // "MM/yyyy to MM/yyyy" of the range.
    std::string DescribeDateRange() const;
    // The checked duration whatever the event type: "Any Duration", "> n min",
    // or empty when none is checked.
    std::string DescribeDuration() const;

    QGroupBox *gbTime;
    TCvVeltoDateSelect *CvVeltoDateSelect;
    QGroupBox *gbType;
    QRadioButton *rbChargesAndDischarges;
    QRadioButton *rbChargesOnly;
    QRadioButton *rbDischargesOnly;
    QFrame *pnDuration;
    QLabel *lbGreaterThan;
    QRadioButton *rbAnyDuration;
    QRadioButton *rb1Minute;
    QRadioButton *rb5Minutes;
    QRadioButton *rb15Minutes;
    QRadioButton *rbCustomDuration;
    TCvSpinEdit *seCustomDuration;
    QLabel *lbMinutes;
    QPushButton *bnOk;

private:
    QRadioButton *TypeButton(const QString &caption, const char *name, const QPixmap &glyph, int type);
    QRadioButton *DurationButton(const QString &caption, const char *name);
    // The checked duration button's minutes; none when none is checked.
    std::optional<int> CheckedMinutes() const;
    // The duration only matters, so only shows, for discharges.
    void UpdateDurationPanel();

    QButtonGroup *FEventTypes;
    QButtonGroup *FDurations;
};
