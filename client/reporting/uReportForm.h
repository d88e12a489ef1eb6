#pragma once

#include "client/foundation/uClientDateFormats.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"

#include <QWidget>

#include <memory>
#include <string>

namespace model {
class TReportItem;
} // namespace model

using namespace kroshare;

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TCvSearchButton;
class TCvSiteComboBox;
class TControlStateKeeper;
class TCvVeltoDateSelect;

// A parameter text longer than a report item holds.
KRO_DECLARE_EXCEPTION(EReportParametersTooLong, Exception);

// The base of the request views the new-report wizard shows: it keeps the
// chosen system and the operator's note, lays out the view's groups in a
// scroll box below a (hidden) title panel, and offers the pieces every view
// shares: the system picker with its search button, the note button, the
// format and temperature drop-downs and the remembered choices. A view fills
// a report item for the wizard in SetReportItem.
//
// Window thread only. The item handed to SetReportItem is the wizard's; the
// view holds it only while the wizard fills and saves it.
class TReportForm : public QWidget {
public:
    // A report item keeps at most this many characters of parameters.
    static constexpr std::size_t MaxParametersLength = 1024;
    static constexpr int SelectSiteID = -3;
    static constexpr int AllSitesID = -2;

    explicit TReportForm(QWidget *parent = nullptr);
    ~TReportForm() override;

    // Fills the item for a request; the base remembers it.
    virtual void SetReportItem(model::TReportItem &item);
    // Whether the view's choices allow a request.
    virtual bool GetCanRunReport();
    // Applies a chosen system: its number and name ("All" for -2).
    virtual void SetSite(int id, const std::string &name);

    std::string GetTitle() const;
    void SetTitle(const std::string &title);
    void setMessageToUser(const std::string &text) { FMessageToUser = text; }
    // The message the wizard shows once, cleared by taking it.
    std::string TakeMessageToUser() { return std::exchange(FMessageToUser, {}); }

    int R3300ID() const { return FR3300ID; }
    const std::string &SiteName() const { return FSiteName; }
    // The note the next requests carry; CR LF after each line.
    const std::string &Note() const { return FNote; }

    QFrame *pnTitle;
    QLabel *lbTitle;
    QScrollArea *sbBody;
    // The view's system picker, when it has one.
    TCvSiteComboBox *cbSites = nullptr;
    TCvSearchButton *bnSearch = nullptr;
    QPushButton *bnAddNote = nullptr;
    QComboBox *cbFormat = nullptr;
    QComboBox *cbTemperature = nullptr;

protected:
    // A group box appended to the scroll box, caption as given.
    QGroupBox *AddGroup(const QString &caption);
    // The "System:" row of a group: the picker at the left (223 x 21) bound
    // to the client's systems, the search button at its right.
    void AddSitePicker(QGroupBox &group, bool selectSiteEntry, bool allEntry);
    // A check box the remembered choices keep (tag 100), checked as given.
    QCheckBox *AddRememberedCheckBox(QGroupBox &group, const char *name, const char *caption, bool checked);
    // The "Date Range:" row of a group.
    TCvVeltoDateSelect *AddDateRange(QGroupBox &group);
    // The "Add Note to Report" button in a group.
    void AddNoteButton(QGroupBox &group);
    // The "Formatting" group's drop-downs: "Format:" (PDF, CSV) and
    // "Temperature:" (Celsius, Fahrenheit).
    void AddFormatting(QGroupBox &group, bool format = true, bool temperature = true);
    // Restores the section's remembered choices; SaveFormState writes them.
    void LoadFormState(const std::string &section);
    void SaveFormState();

    // A picker choice: the base ignores ids other than a positive one and
    // -2, else stores it and applies it with the picker's text.
    virtual void SiteSelected(int id);
    // A system confirmed in the search dialog, already selected in the
    // picker: applied with the picker's text.
    virtual void SiteSearched(int id);

    // "Yes" when "Format:" shows CSV.
    std::string RawDataFormat() const;
    int TemperatureType() const;
    // Fills what every request carries; the parameters refused when longer
    // than an item holds, as a cut text would mislead the report program.
    void FillItem(model::TReportItem &item, int reportType, TDateTime start, TDateTime end, const std::string &parameters,
                  const std::string &fileName);

    int FR3300ID = -1;
    std::string FSiteName;
    // Not owned: the item of the request being filled; stale after it.
    model::TReportItem *FReportItem = nullptr;
    std::unique_ptr<TControlStateKeeper> FControlStateKeeper;
    std::string FMessageToUser;
    std::string FNote;

private:
    QVBoxLayout *FGroups;
};

// The parameter text of a request: INI lines ending with CR LF.
class TReportParameterText {
public:
    TReportParameterText &Section(std::string_view name);
    TReportParameterText &Line(std::string_view key, std::string_view value);
    TReportParameterText &Line(std::string_view key, long long value);
    TReportParameterText &Line(std::string_view key, int value) { return Line(key, static_cast<long long>(value)); }
    // The shortest text that reads back as the value, with "." whatever
    // the locale: the report programs read it so.
    TReportParameterText &Line(std::string_view key, double value);
    // A last line without its line end.
    TReportParameterText &Last(std::string_view line);
    const std::string &Text() const { return FText; }

private:
    std::string FText;
};

// The fixed dates of parameter texts, whatever the locale.
std::string ParameterDate(TDateTime value);
std::string ParameterDateTime(TDateTime value);
// The "[Report]" section a parameter text opens with: the period as dates
// ("dd/mm/yyyy") or, for the programs that read times, as date-times, and
// the system.
enum class TReportPeriodForm { Dates, DateTimes };
TReportParameterText ReportHead(TDateTime start, TDateTime end, long long r3300,
                                TReportPeriodForm form = TReportPeriodForm::Dates);
// The value's day at the current time of day, as file names of requests
// for a period show their start.
TDateTime DayAtCurrentTime(TDateTime value);
// "<from> to <to>".
std::string DatePeriod(const std::string &from, const std::string &to);
