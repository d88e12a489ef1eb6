/*
 * Gives the report request views their common frame and turns their input into a report item. A
 * view adds groups and controls through the Add functions and then loads their remembered state.
 * Picking or searching a system leads to SetSite, which keeps the id and name for the request. For
 * a request, the view starts a parameter text with ReportHead, appends its own sections and passes
 * the result to FillItem, which checks the length and fills the item.
 */
#include "client/reporting/uReportForm.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uControlStateKeeper.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvR3300Lookup.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uVeltoButtons.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uReportNoteDialog.h"
#include "model/jobs/uReportItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <charconv>

using namespace kroshare;
using namespace model;

namespace {

constexpr int TitleHeight = 43;

// A colour setting as the client stores it: $00BBGGRR.
QColor SettingColour(std::int32_t value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

} // namespace

TReportForm::TReportForm(QWidget *parent)
    : QWidget(parent), FControlStateKeeper(std::make_unique<TControlStateKeeper>())
{
    QFont arial(QStringLiteral("Arial"));
    // Set in pixels, like the fixed sizes of the controls, so that text and controls keep their
    // proportions.
    arial.setPixelSize(13);
    setFont(arial);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The wizard's title bar carries the title: the panel stays hidden.
    pnTitle = new QFrame(this);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFixedHeight(TitleHeight);
    // Without this the panel would not paint the Window colour set below.
    pnTitle->setAutoFillBackground(true);
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    QPalette colours = pnTitle->palette();
    colours.setColor(QPalette::Window, SettingColour(settings.ColourSubHeader));
    colours.setColor(QPalette::WindowText, SettingColour(settings.ColourSubHeaderText));
    pnTitle->setPalette(colours);
    // Needed even while the panel is hidden: the label's text is where SetTitle stores the title
    // and GetTitle reads it.
    lbTitle = new QLabel(pnTitle);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->move(12, 12);
    pnTitle->hide();
    layout->addWidget(pnTitle);

    sbBody = new QScrollArea(this);
    sbBody->setObjectName(QStringLiteral("sbBody"));
    sbBody->setFrameShape(QFrame::NoFrame);
    sbBody->setWidgetResizable(true);
    auto *inner = new QWidget(sbBody);
    FGroups = new QVBoxLayout(inner);
    FGroups->setContentsMargins(12, 12, 12, 12);
    // Must remain the last item, since AddGroup inserts one place before the end.
    FGroups->addStretch();
    sbBody->setWidget(inner);
    layout->addWidget(sbBody, 1);
}

// Defined here because std::unique_ptr needs the complete TControlStateKeeper type to delete it.
TReportForm::~TReportForm() = default;

// Keeps only the address, so the item must live as long as the form uses it.
void TReportForm::SetReportItem(TReportItem &item) { FReportItem = &item; }

bool TReportForm::GetCanRunReport() { return true; }

void TReportForm::SetSite(int id, const std::string &name)
{
    FR3300ID = id;
    // For the entry of all systems the caller's name is replaced by a fixed one.
    FSiteName = id == AllSitesID ? "All" : name;
}

std::string TReportForm::GetTitle() const { return lbTitle->text().toStdString(); }

void TReportForm::SetTitle(const std::string &title)
{
    lbTitle->setText(QString::fromStdString(title));
    // The label is placed by move and not by a layout, so it has to be resized for the new text.
    lbTitle->adjustSize();
}

QGroupBox *TReportForm::AddGroup(const QString &caption)
{
    auto *group = new QGroupBox(caption, sbBody->widget());
    // The Add functions cast the group's layout to QGridLayout without a check, so they may only
    // be given groups that have this grid.
    new QGridLayout(group);
    // Above the closing stretch: the groups stay aligned to the top.
    FGroups->insertWidget(FGroups->count() - 1, group);
    return group;
}

void TReportForm::AddSitePicker(QGroupBox &group, bool selectSiteEntry, bool allEntry)
{
    auto *grid = static_cast<QGridLayout *>(group.layout());
    // An empty QGridLayout already reports one row, so the first control lands in row 1 and row 0
    // stays empty.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("System:"), &group), row, 0);
    auto *panel = new QWidget(&group);
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(0, 0, 0, 0);
    cbSites = new TCvSiteComboBox(panel);
    cbSites->setObjectName(QStringLiteral("cbSites"));
    cbSites->setFixedSize(223, 21);
    cbSites->SetSelectSiteListItem(selectSiteEntry);
    cbSites->SetAllSitesListItem(allEntry);
    cbSites->SetAutoUpdate(true);
    cbSites->SetR3300s(&TCvR3300GuiMgr::Singleton().GetR3300s());
    bnSearch = new TCvSearchButton(panel);
    bnSearch->setObjectName(QStringLiteral("bnSearch"));
    line->addWidget(cbSites);
    line->addWidget(bnSearch);
    line->addStretch();
    grid->addWidget(panel, row, 1);
    cbSites->SetOnSiteSelected([this](TCvSiteComboBox &picker) { SiteSelected(picker.Selected()); });
    connect(bnSearch, &QToolButton::clicked, this, [this] {
        int id = 0;
        if (!SelectR3300(id))
            return;
        // The picker moves first because SiteSearched takes the name from its current text. A
        // cancelled search has returned above and changes nothing.
        cbSites->SetCurrentPrimaryKey(id);
        SiteSearched(id);
    });
}

void TReportForm::SiteSelected(int id)
{
    // Such a choice leaves the previous system in place.
    if (id <= 0 && id != AllSitesID)
        return;
    // Set before the virtual call, so that an override of SetSite already finds the new id here.
    FR3300ID = id;
    SetSite(id, cbSites->currentText().toStdString());
}

void TReportForm::SiteSearched(int id) { SetSite(id, cbSites->currentText().toStdString()); }

QCheckBox *TReportForm::AddRememberedCheckBox(QGroupBox &group, const char *name, const char *caption, bool checked)
{
    auto *grid = static_cast<QGridLayout *>(group.layout());
    auto *box = new QCheckBox(QString::fromLatin1(caption), &group);
    box->setObjectName(QString::fromLatin1(name));
    box->setProperty("tag", 100);
    box->setChecked(checked);
    grid->addWidget(box, grid->rowCount(), 0, 1, 2);
    return box;
}

TCvVeltoDateSelect *TReportForm::AddDateRange(QGroupBox &group)
{
    auto *grid = static_cast<QGridLayout *>(group.layout());
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Date Range:"), &group), row, 0, Qt::AlignTop);
    auto *range = new TCvVeltoDateSelect(&group);
    range->setObjectName(QStringLiteral("dsRange"));
    // Its presets and pickers sit at fixed places: room for all of them.
    range->setFixedSize(240, 90);
    grid->addWidget(range, row, 1, Qt::AlignLeft);
    return range;
}

void TReportForm::AddNoteButton(QGroupBox &group)
{
    auto *grid = static_cast<QGridLayout *>(group.layout());
    bnAddNote = new QPushButton(QStringLiteral("Add Note to Report"), &group);
    bnAddNote->setObjectName(QStringLiteral("bnAddNote"));
    grid->addWidget(bnAddNote, grid->rowCount(), 0, 1, 2, Qt::AlignLeft);
    connect(bnAddNote, &QPushButton::clicked, this, [this] {
        TReportNoteDialog dialog(this);
        // Cancelling keeps the earlier note. FillItem later copies FNote into the item.
        if (dialog.exec() == QDialog::Accepted)
            FNote = dialog.NoteText();
    });
}

// A box that is switched off is not created; RawDataFormat and TemperatureType then answer "No"
// and 0.
void TReportForm::AddFormatting(QGroupBox &group, bool format, bool temperature)
{
    auto *grid = static_cast<QGridLayout *>(group.layout());
    if (format) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QStringLiteral("Format:"), &group), row, 0);
        cbFormat = new QComboBox(&group);
        cbFormat->setObjectName(QStringLiteral("cbFormat"));
        cbFormat->addItems({QStringLiteral("PDF"), QStringLiteral("CSV")});
        grid->addWidget(cbFormat, row, 1, Qt::AlignLeft);
    }
    if (temperature) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QStringLiteral("Temperature:"), &group), row, 0);
        // The control-state keeper finds it by this name.
        cbTemperature = new QComboBox(&group);
        cbTemperature->setObjectName(QStringLiteral("cbTemperature"));
        // The order matters: TemperatureType sends the index, so 0 means Celsius and 1 Fahrenheit.
        cbTemperature->addItems({QStringLiteral("Celsius"), QStringLiteral("Fahrenheit")});
        grid->addWidget(cbTemperature, row, 1, Qt::AlignLeft);
    }
}

void TReportForm::LoadFormState(const std::string &section) { FControlStateKeeper->LoadFormState(section, this); }

// The section and the form reach the keeper only through LoadFormState, so that call has to come
// first.
void TReportForm::SaveFormState() { FControlStateKeeper->SaveFormState(); }

std::string TReportForm::RawDataFormat() const
{
    return cbFormat && cbFormat->currentText() == QStringLiteral("CSV") ? "Yes" : "No";
}

int TReportForm::TemperatureType() const { return cbTemperature ? cbTemperature->currentIndex() : 0; }

void TReportForm::FillItem(TReportItem &item, int reportType, TDateTime start, TDateTime end,
                           const std::string &parameters, const std::string &fileName)
{
    // Checked before the first setter, so an over-long text throws and leaves the item's fields
    // unchanged. A text of exactly the maximum length passes.
    if (parameters.size() > MaxParametersLength)
        throw EReportParametersTooLong("The report's parameters are " + std::to_string(parameters.size()) +
                                       " characters long; a report request holds at most " +
                                       std::to_string(MaxParametersLength) + ".");
    item.SetReportType(reportType);
    item.SetStartTime(start);
    item.SetEndTime(end);
    item.SetParameters(parameters);
    item.SetFilename(fileName);
    item.SetUserNote(FNote);
}

// Returns the object so that calls can be chained: Section("Report").Line("R3300", 12) gives the
// lines [Report] and R3300=12, each ended by CR LF.
TReportParameterText &TReportParameterText::Section(std::string_view name)
{
    FText.append("[").append(name).append("]\r\n");
    return *this;
}

TReportParameterText &TReportParameterText::Line(std::string_view key, std::string_view value)
{
    FText.append(key).append("=").append(value).append("\r\n");
    return *this;
}

TReportParameterText &TReportParameterText::Line(std::string_view key, long long value)
{
    // The longest long long takes 20 characters with its sign, so the conversion cannot run out of
    // room. std::to_chars writes no terminating zero, hence the explicit length below.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    return Line(key, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

TReportParameterText &TReportParameterText::Line(std::string_view key, double value)
{
    char digits[32];
    // Without a precision, std::to_chars writes the shortest text that reads back as the same
    // double, with a point in any locale: 0.1 gives 0.1.
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    return Line(key, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

TReportParameterText &TReportParameterText::Last(std::string_view line)
{
    // No line end is added, so anything appended afterwards would continue this same line.
    FText.append(line);
    return *this;
}

std::string ParameterDate(TDateTime value) { return FormatDateTime("dd/mm/yyyy", value); }

// The minutes are nn, because mm is already the month.
std::string ParameterDateTime(TDateTime value) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", value); }

TReportParameterText ReportHead(TDateTime start, TDateTime end, long long r3300, TReportPeriodForm form)
{
    // Both ends of the period use the same format; only the Dates form leaves out the time of day.
    const auto date = form == TReportPeriodForm::Dates ? ParameterDate : ParameterDateTime;
    TReportParameterText text;
    text.Section("Report").Line("Start", date(start)).Line("End", date(end)).Line("R3300", r3300);
    return text;
}

TDateTime DayAtCurrentTime(TDateTime value)
{
    // The clock is read once: with two readings, midnight between them would shift the result by a
    // day. At 14:30, any time on 3 May becomes 3 May 14:30.
    const TDateTime now = Now();
    return StartOfTheDay(value) + (now - StartOfTheDay(now));
}

std::string DatePeriod(const std::string &from, const std::string &to) { return from + " to " + to; }
