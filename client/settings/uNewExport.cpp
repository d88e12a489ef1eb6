/*
 * Builds the export dialog and turns its settings into one request to the server. Choosing a
 * system fetches its string numbers, which are held until Ok. The dates come from a preset, from
 * the user or, with the total history box checked, from the range of the system's stored entries.
 * Ok checks the dates, sends system, strings, kinds, dates and formats in a single call and closes
 * the dialog. Errors from the server calls are reported here and do not leave the handlers.
 */
#include "client/settings/uNewExport.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "platform/uDialogs.h"
#include "protocol/uCvServerModule.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

using namespace kroshare;
using namespace protocol;

namespace {

// The group's heights with the date-range panel shown and hidden.
constexpr int DateRangeHeight = 174;
constexpr int TotalHistoryHeight = 100;
// The preset of the past 90 days.
constexpr int QuarterPreset = 2;
// Sent ahead of the checked kinds: it has no box of its own.
constexpr int AlwaysExportedKind = 5;

// The parent widget owns the box; the caller keeps only a pointer to it.
QCheckBox *Box(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

} // namespace

TfrmNewExport::TfrmNewExport(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto Exports"));
    ShowTitleBar(QStringLiteral("New Export"), QPixmap());

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(8, 8, 8, 8);

    gbSystem = new QGroupBox(QStringLiteral("System Select"), pnBody);
    auto *systemLayout = new QHBoxLayout(gbSystem);
    auto *pnSites = new QFrame(gbSystem);
    auto *sitesLayout = new QHBoxLayout(pnSites);
    sitesLayout->setContentsMargins(0, 0, 0, 0);
    cbSites = new TCvR3300Combobox(pnSites);
    cbSites->setObjectName(QStringLiteral("cbSites"));
    cbSites->setFixedSize(223, 21);
    cbSites->setFont(QFont());
    sitesLayout->addWidget(cbSites);
    systemLayout->addWidget(pnSites, 0, Qt::AlignLeft);
    body->addWidget(gbSystem);

    gbDateRange = new QGroupBox(QStringLiteral(" Date Range "), pnBody);
    gbDateRange->setObjectName(QStringLiteral("gbDateRange"));
    // A fixed height does not follow the contents, so cbTotalHistoryClick has to change it
    // whenever it hides or shows the selector.
    gbDateRange->setFixedHeight(DateRangeHeight);
    auto *dateLayout = new QVBoxLayout(gbDateRange);
    cbTotalHistory = Box(gbDateRange, "cbTotalHistory", QStringLiteral("Total History"), false);
    dateLayout->addWidget(cbTotalHistory);
    CvDateSelect = new TCvVeltoDateSelect(gbDateRange);
    CvDateSelect->setObjectName(QStringLiteral("CvDateSelect"));
    CvDateSelect->SetShowTo(true);
    // Its presets and pickers sit at fixed places: room for all of them.
    CvDateSelect->setFixedSize(240, 90);
    dateLayout->addWidget(CvDateSelect);
    lbNote = new QLabel(QStringLiteral("Note: Exports with a wide date range may take a while to complete."),
                        gbDateRange);
    QFont bold = lbNote->font();
    bold.setBold(true);
    lbNote->setFont(bold);
    dateLayout->addWidget(lbNote);
    dateLayout->addStretch(1);
    body->addWidget(gbDateRange);

    auto *data = new QHBoxLayout;
    auto *gbKinds = new QGroupBox(QStringLiteral("Data"), pnBody);
    auto *kindsLayout = new QVBoxLayout(gbKinds);
    cbSummary = Box(gbKinds, "cbSummary", QStringLiteral("Summary"), true);
    cbCharges = Box(gbKinds, "cbCharges", QStringLiteral("Charges"), true);
    cbDischarges = Box(gbKinds, "cbDischarges", QStringLiteral("Discharges"), true);
    cbAlarms = Box(gbKinds, "cbAlarms", QStringLiteral("Alarms"), true);
    cbSiteLogs = Box(gbKinds, "cbSiteLogs", QStringLiteral("Site Logs"), true);
    cbCommStats = Box(gbKinds, "cbCommStats", QStringLiteral("Comm Stats"), true);
    for (QCheckBox *box : {cbSummary, cbCharges, cbDischarges, cbAlarms, cbSiteLogs, cbCommStats})
        kindsLayout->addWidget(box);
    data->addWidget(gbKinds);
    auto *gbFormats = new QGroupBox(QStringLiteral("Data"), pnBody);
    auto *formatsLayout = new QVBoxLayout(gbFormats);
    cbXML = Box(gbFormats, "cbXML", QStringLiteral("XML"), true);
    cbCSV = Box(gbFormats, "cbCSV", QStringLiteral("CSV"), true);
    formatsLayout->addWidget(cbXML);
    formatsLayout->addWidget(cbCSV);
    formatsLayout->addStretch(1);
    data->addWidget(gbFormats, 0);
    body->addLayout(data);

    btnOk = AddCommandButton(QStringLiteral("Ok"), "btnOk");
    btnCancel = AddCommandButton(QStringLiteral("Cancel"), "btnCancel");
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Qt sends clicked and activated for the user's own actions, not for setChecked or an index
    // changed by code. Setting the boxes up therefore does not set off the server calls in these
    // handlers.
    connect(cbTotalHistory, &QCheckBox::clicked, this, [this] { cbTotalHistoryClick(); });
    connect(cbSites, &QComboBox::activated, this, [this] { cbSitesChange(); });

    cbSites->SetSelectSiteListItem(true);
    cbSites->SetAutoUpdate(true);
    // When no manager exists the box is given no list of systems, and the dialog can still be
    // built.
    if (TCvR3300GuiMgr::SingletonExists())
        cbSites->SetR3300s(&TCvR3300GuiMgr::Singleton().GetR3300s());
}

TfrmNewExport::~TfrmNewExport() = default;

// Qt delivers this each time the dialog is shown, so a dialog that is shown again selects its
// system anew and starts over from the date preset.
void TfrmNewExport::showEvent(QShowEvent *event)
{
    TVeltoDialog::showEvent(event);
    FormActivate();
}

void TfrmNewExport::FormActivate()
{
    // An id of 0 or less stands for no system chosen, here and in cbSitesChange.
    if (FR3300ID <= 0)
        cbSites->MoveToSelectSite();
    else
        cbSites->SetCurrentPrimaryKey(FR3300ID);
    CvDateSelect->Initialize(QuarterPreset);
}

void TfrmNewExport::cbSitesChange()
{
    FR3300ID = cbSites->Selected();
    if (FR3300ID <= 0)
        return;
    try {
        // Cleared ahead of the call, so a call that throws cannot leave the earlier system's
        // numbers to be exported under the new id. The monoblock ranges come with the same call
        // and are not used.
        FStringNumbers.Clear();
        TIntegerList monoblockRanges;
        ServerCalls().GetStringsAndMonoblockForSite(FR3300ID, FStringNumbers, monoblockRanges);
        // A range taken for the earlier system would export the wrong period.
        if (cbTotalHistory->isChecked())
            TakeStoredRange();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

// Switches between picked dates and the system's whole stored range. Unchecking only brings the
// selector back: a stored range taken before stays in it, as nothing here restores the earlier
// dates.
void TfrmNewExport::cbTotalHistoryClick()
{
    const bool total = cbTotalHistory->isChecked();
    // The selector is hidden, not bypassed: the date check and the request still read their dates
    // from it, which is why TakeStoredRange writes the range into it.
    CvDateSelect->setHidden(total);
    gbDateRange->setFixedHeight(total ? TotalHistoryHeight : DateRangeHeight);
    // The dialog follows the group's height, so the data boxes below keep
    // their spacing instead of spreading over the freed room: the layouts
    // take the new height at once, and with them the dialog's minimum.
    pnBody->layout()->activate();
    layout()->activate();
    resize(width(), sizeHint().height());
    if (!total)
        return;
    try {
        TakeStoredRange();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

// Puts the first and last stored entry dates into the selector. It catches nothing itself; both
// callers report what the server call throws.
void TfrmNewExport::TakeStoredRange()
{
    TDateTime first;
    TDateTime last;
    ServerCalls().GetDatabaseEntryDateRange(FR3300ID, first, last);
    // A default TDateTime counts as no date. If either end is missing, or the first entry is not
    // earlier than the present time, the selector keeps the dates it had, and both ends are
    // replaced together or not at all.
    if (first != TDateTime() && last != TDateTime() && Now() > first) {
        CvDateSelect->SetFromDate(first);
        CvDateSelect->SetToDate(last);
    }
}

// Maps the checked boxes to the server's kind numbers, in the order of the table rather than by
// value. With only Charges and Alarms checked the result is 5, 10, 3; with no box checked it is
// still 5.
TIntegerList TfrmNewExport::DataKinds() const
{
    TIntegerList kinds;
    kinds.Add(AlwaysExportedKind);
    const std::pair<const QCheckBox *, int> boxes[] = {{cbSummary, 0}, {cbCharges, 10}, {cbDischarges, 9},
                                                       {cbAlarms, 3},  {cbSiteLogs, 6}, {cbCommStats, 4}};
    for (const auto &[box, kind] : boxes)
        if (box->isChecked())
            kinds.Add(kind);
    return kinds;
}

// Reads the format boxes when the request is made; with both checked, csv comes before xml,
// whatever their order on the dialog.
std::vector<std::string> TfrmNewExport::Formats() const
{
    std::vector<std::string> formats;
    if (cbCSV->isChecked())
        formats.emplace_back("csv");
    if (cbXML->isChecked())
        formats.emplace_back("xml");
    return formats;
}

bool TfrmNewExport::CheckDates()
{
    // Equal dates pass, so a range that starts and ends at the same value can be exported; only an
    // end before the start is refused.
    if (CvDateSelect->ToDate() >= CvDateSelect->FromDate())
        return true;
    ClientDialogs()->MessageDlg("The \"End Date\" must be equal or greater than the \"Start Date\".",
                                platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
    return false;
}

void TfrmNewExport::btnOkClick()
{
    // A refused range leaves the dialog open with its settings intact, so the user can correct the
    // dates and press Ok again.
    if (!CheckDates())
        return;
    CreateNewExportJob();
    accept();
}

// Gathers the request from the held string numbers and from the controls as they stand at this
// moment; kinds, formats and dates are not tracked while the user changes them. The caller has
// already checked the dates.
void TfrmNewExport::CreateNewExportJob()
{
    TIntegerList stringNumbers;
    for (int i = 0; i < FStringNumbers.Count(); ++i)
        stringNumbers.Add(FStringNumbers.Get(i));
    try {
        ServerCalls().PushExportControlRequest(FR3300ID, stringNumbers, DataKinds(), CvDateSelect->FromDate(),
                                               CvDateSelect->ToDate(), Formats());
    } catch (const std::exception &e) {
        // Shown; the dialog closes as after a request sent.
        ReportClientException(e);
    }
}
