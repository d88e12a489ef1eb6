/*
 * Lets the operator choose a system, a string and the kinds of memory to download, and keeps the
 * choice for the caller to read. The constructor builds the controls, fills the system list and
 * finds out whether all systems share one monitor type; that type or the one of the picked system
 * decides which boxes are offered. Picking a system reloads the strings from the server and sets
 * the boxes again. Closing the dialog by either button copies the controls into the result members
 * before exec returns.
 */
#include "client/views/uMemorySelectDialog.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "model/topology/uStringDetail.h"
#include "protocol/uCvServerModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <set>

using namespace model;
using namespace protocol;

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;

// Download type codes of the memory kinds.
constexpr int ChargeMemory = 0;
// The same code the download grid tests for when it decides whether a job shows a date.
constexpr int DischargeMemory = 1;
constexpr int LongTermMemory = 2;
constexpr int OhmicMemory = 3;
constexpr int LimitsMemory = 4;
constexpr int MappingMemory = 5;

// The controls sit at fixed positions, so the body must stay large enough for them: the boxes
// reach 316 pixels across and the note starts at 256 down.
constexpr int BodyWidth = 330;
constexpr int BodyHeight = 292;

} // namespace

TMemorySelectDialog::TMemorySelectDialog(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Memory Download"));
    ShowTitleBar(QStringLiteral("Memory download"), QPixmap());
    BuildControls();

    cbSites->SetAutoUpdate(false);
    cbSites->SetAllSitesListItem(true);
    cbSites->SetEnabledSites(true);
    // Passes the address of the manager's own list. The options above are set first, so that the
    // single refresh below already takes them into account.
    cbSites->SetR3300s(&TCvR3300GuiMgr::Singleton().GetR3300s());
    cbSites->RefreshItems();
    // Connected once loaded: until the operator picks a system the string
    // list stays empty.
    connect(cbSites, &QComboBox::currentIndexChanged, this, [this] { SiteComboChange(); });

    cbDeleteMemories->setChecked(!LaptopModeEnabled());
    cbMapping->setVisible(VeltoClientIniConsts().DebugEnabled);
    cbMapping->setChecked(false);
    // Reads the entries of the system list, so it must follow the refresh, and it must come before
    // ConfigureCheckboxes, which branches on the type found here.
    CheckSingleSite();
    ConfigureCheckboxes();
}

TMemorySelectDialog::~TMemorySelectDialog() = default;

// Every control placed here is a child of pnBody, so Qt deletes it with the dialog.
void TMemorySelectDialog::BuildControls()
{
    pnBody->setMinimumSize(BodyWidth, BodyHeight);
    const auto label = [this](const char *text, int x, int y) {
        auto *caption = new QLabel(QString::fromUtf8(text), pnBody);
        caption->move(x, y);
        return caption;
    };
    // Boxes start ticked; ConfigureCheckboxes then adjusts those that depend on the monitor type.
    const auto check = [this](const char *name, const char *text, int x, int y) {
        auto *box = new QCheckBox(QString::fromUtf8(text), pnBody);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(x, y, 200, 20);
        box->setChecked(true);
        return box;
    };
    label("System:", 16, 20);
    cbSites = new TCvR3300Combobox(pnBody);
    cbSites->setObjectName(QStringLiteral("cbSites"));
    cbSites->setGeometry(116, 16, 180, 23);
    // Its own font, not the dialog's.
    cbSites->setFont(QFont(QStringLiteral("Arial"), 9));
    label("String:", 16, 52);
    cbStrings = new QComboBox(pnBody);
    cbStrings->setObjectName(QStringLiteral("cbStrings"));
    cbStrings->setGeometry(116, 48, 180, 23);
    cbDeleteMemories = check("cbDeleteMemories", "Delete memory after downloading *", 16, 82);
    // Widens the box from the usual 200 pixels to 280 for its longer caption.
    cbDeleteMemories->setGeometry(16, 82, 280, 20);
    label("Download Type:", 16, 112);
    cbLimits = check("cbLimits", "Monitor Limits", 116, 110);
    cbCharge = check("cbCharge", "Charge", 116, 132);
    cbDischarge = check("cbDischarge", "Discharge", 116, 154);
    cbLongTerm = check("cbLongTerm", "Long-term", 116, 176);
    cbOhmic = check("cbOhmic", "Ohmic long-term *", 116, 198);
    cbMapping = check("cbMapping", "Monoblock Mapping", 116, 220);
    lbNote = label("* Specific to Monitor model.", 16, 256);
    lbNote->setObjectName(QStringLiteral("lbNote"));

    bnOk = AddCommandButton(QStringLiteral("OK"), "bnOk");
    bnOk->setDefault(true);
    bnCancel = AddCommandButton(QStringLiteral("Cancel"), "bnCancel");
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    // In Qt both accept and reject end in done, so the choices are stored on Cancel too, and the
    // caller has to check the result of exec.
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TMemorySelectDialog::showEvent(QShowEvent *event)
{
    TVeltoDialog::showEvent(event);
    if (cbSites->isEnabled())
        cbSites->setFocus();
}

void TMemorySelectDialog::done(int result)
{
    // Stores the choices before the base class ends the dialog, while the controls still hold what
    // the operator left in them.
    FormClose();
    TVeltoDialog::done(result);
}

void TMemorySelectDialog::CheckSingleSite()
{
    TCvR3300GuiMgr &controllers = TCvR3300GuiMgr::Singleton();
    // A set drops repeats: three systems of type 1 leave one entry, while types 1 and 2 leave two.
    // The entry for all systems has no type and is skipped.
    std::set<int> types;
    for (int index = 0; index < cbSites->count(); ++index)
        if (const int key = cbSites->itemData(index).toInt(); key != AllSitesID)
            types.insert(controllers.GetMonitorType(key));
    // With mixed types or no systems, FSingleMonitorType keeps its previous value.
    if (types.size() == 1)
        FSingleMonitorType = *types.begin();
}

// Starts with everything disabled and enables what the monitor type allows. It runs again on each
// change of system and then resets the ohmic and delete ticks, while the ticks for limits, charge,
// discharge and long-term stay as the operator left them.
void TMemorySelectDialog::ConfigureCheckboxes()
{
    for (QCheckBox *box : {cbDeleteMemories, cbLimits, cbCharge, cbDischarge, cbLongTerm, cbOhmic, cbMapping})
        box->setEnabled(false);
    cbMapping->hide();
    cbMapping->setChecked(false);

    const auto shown = [&](bool ohmicAndDelete, bool note) {
        cbOhmic->setVisible(ohmicAndDelete);
        cbDeleteMemories->setVisible(ohmicAndDelete);
        lbNote->setVisible(note);
    };
    // The shared type is tested along with the selected one, so where all systems are of this type
    // the boxes are right before a system is picked and also for all systems at once.
    if (FSingleMonitorType == R3300Model || FSelectedMonitorType == R3300Model) {
        for (QCheckBox *box : {cbDeleteMemories, cbLimits, cbCharge, cbDischarge, cbLongTerm, cbOhmic})
            box->setEnabled(true);
        cbOhmic->setChecked(true);
        cbDeleteMemories->setChecked(false);
        shown(true, false);
        cbDeleteMemories->setText(QStringLiteral("Delete memory after downloading"));
        cbOhmic->setText(QStringLiteral("Ohmic long-term"));
    } else if (FSingleMonitorType == R3302Model || FSelectedMonitorType == R3302Model) {
        for (QCheckBox *box : {cbLimits, cbCharge, cbDischarge, cbLongTerm})
            box->setEnabled(true);
        // Both boxes are unticked, hidden and left disabled, so nothing remains set that the
        // operator cannot see.
        cbOhmic->setChecked(false);
        cbDeleteMemories->setChecked(false);
        // Here the models are mixed and none of the cases above applies, so the model-specific
        // boxes are offered with an asterisk and the note explaining it.
        shown(false, false);
    } else if (FSingleMonitorType == -2) {
        for (QCheckBox *box : {cbDeleteMemories, cbLimits, cbCharge, cbDischarge, cbLongTerm, cbOhmic})
            box->setEnabled(true);
        cbOhmic->setChecked(true);
        cbDeleteMemories->setChecked(true);
        shown(true, true);
        cbDeleteMemories->setText(QStringLiteral("Delete memory after downloading *"));
        cbOhmic->setText(QStringLiteral("Ohmic long-term *"));
    }
}

void TMemorySelectDialog::SiteComboChange()
{
    const std::int32_t key = cbSites->Selected();
    FR3300ID = key;
    // Holds for all systems; a specific choice replaces it below, before ConfigureCheckboxes reads
    // it.
    FSelectedMonitorType = -2;
    if (key == AllSitesID) {
        // Keeps the list from signalling each step while it is emptied and refilled.
        const QSignalBlocker quiet(cbStrings);
        cbStrings->clear();
        cbStrings->addItem(QStringLiteral("All"), AllStrings);
        cbStrings->setCurrentIndex(0);
        // With all systems chosen, single strings cannot be told apart, so "All" is the one fixed
        // entry.
        cbStrings->setEnabled(false);
    } else {
        FSelectedMonitorType = TCvR3300GuiMgr::Singleton().GetMonitorType(key);
        ListStrings(key);
    }
    ConfigureCheckboxes();
}

void TMemorySelectDialog::ListStrings(std::int32_t r3300Id)
{
    TIntegerList numbers;
    TIntegerList ranges;
    // The string numbers found here are the input of the second call, which brings their names.
    // Both calls come before the list is cleared, so one that throws leaves the old entries in
    // place.
    ServerCalls().GetStringsAndMonoblockForSite(r3300Id, numbers, ranges);
    TStringDetails details;
    ServerCalls().GetStringDetails(r3300Id, numbers, details);
    const QSignalBlocker quiet(cbStrings);
    cbStrings->clear();
    cbStrings->addItem(QStringLiteral("All"), AllStrings);
    // The name is shown and the number travels as item data, which FormClose reads back.
    for (const TStringDetail *detail : details.Records())
        cbStrings->addItem(QString::fromStdString(detail->GetStringName()), detail->GetStringNumber());
    cbStrings->setCurrentIndex(0);
    cbStrings->setEnabled(true);
}

void TMemorySelectDialog::FormClose()
{
    FR3300ID = cbSites->Selected();
    FDeleteMemoriesAfterDownload = cbDeleteMemories->isEnabled() && cbDeleteMemories->isChecked();
    // The list is empty until a system is picked, and its index is then -1, which gives NoString.
    // This differs from choosing "All", which stores AllStrings.
    FMBString = cbStrings->currentIndex() < 0 ? NoString : cbStrings->currentData().toInt();
    // The list is rebuilt from scratch, so closing the dialog again does not add the types twice.
    FMemoryTypes.Clear();
    if (cbMapping->isEnabled() && cbMapping->isChecked())
        FMemoryTypes.Add(MappingMemory);
    if (cbCharge->isChecked())
        FMemoryTypes.Add(ChargeMemory);
    if (cbDischarge->isChecked())
        FMemoryTypes.Add(DischargeMemory);
    if (cbLongTerm->isChecked())
        FMemoryTypes.Add(LongTermMemory);
    // Enabled is tested as well, so an ohmic box that is off limits for the model adds nothing.
    // For an R3302 with the other four boxes left ticked the list becomes 0, 1, 2, 4; for an R3300
    // with its defaults it is 0, 1, 2, 3, 4.
    if (cbOhmic->isEnabled() && cbOhmic->isChecked())
        FMemoryTypes.Add(OhmicMemory);
    if (cbLimits->isChecked())
        FMemoryTypes.Add(LimitsMemory);
}
