/*
 * Builds and runs the form that creates or changes one site log entry. The constructor lays out
 * the controls and SetUpLists fills the lists that do not depend on a system; SetR3300ID then
 * loads the strings, blocks and charger texts of the chosen system from the server. SetEntryType
 * picks which of three stacked pages is in use, and loading, saving and the OK button all follow
 * the type it stores. The Prepare methods put a new or stored entry into the controls, and Save
 * turns the controls back into an item through EntryFromFields. FR3300ID, FSystemFilled and
 * FEntryType together decide whether OK is available.
 */
#include "client/settings/uSiteLogEntryDialog.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uDateEdit.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uSiteLog.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uItemUtils.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <string>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// Fixed height of the entry box, so that changing the entry type swaps the page without moving the
// controls below it.
constexpr int EntryBoxHeight = 334;
// Monoblock voltage inputs: one per block of a string.
constexpr int MonoblockVoltageDeviceType = 1;

// The hourglass over the whole application while the system's fields load.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so nested instances work as long as each constructor
    // is matched by one destructor.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away an override that belongs to
    // someone else.
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// Stored comments break lines with CR LF; the memo with LF.
std::string StoredText(const QPlainTextEdit &memo)
{
    // Turns "a\nb" into "a\r\nb", the reverse of MemoText. Going byte by byte is fine for UTF-8,
    // because no byte of a multi-byte character equals the line feed.
    std::string text;
    for (const char c : memo.toPlainText().toStdString()) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

// Undoes StoredText for display. Only the CR LF pair is replaced, so a lone CR or LF passes
// through as it is.
QString MemoText(const std::string &stored)
{
    QString text = QString::fromStdString(stored);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The last entry carrying the number; none leaves the selection as it is.
void SelectByNumber(QComboBox &list, int number)
{
    // The loop runs to the end of the list instead of stopping at a match, which is what makes the
    // last of several equal numbers win.
    int found = -1;
    for (int i = 0; i < list.count(); ++i)
        if (list.itemData(i).toInt() == number)
            found = i;
    // For a number that is not listed, the general page stays on "All" and the other pages on
    // their first string, as FillStrings left them.
    if (found >= 0)
        list.setCurrentIndex(found);
}

// The entry carrying the key; none clears the selection.
void SelectByKey(QComboBox &list, int key)
{
    // findData gives -1 for a missing key and index -1 means no selection. EntryFromFields then
    // leaves that field unset, so an ID that is no longer in the list is not replaced by the first
    // entry's.
    list.setCurrentIndex(list.findData(key));
}

QPlainTextEdit *Memo(QWidget *parent, const char *name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    return memo;
}

QComboBox *DropDown(QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

// Qt applies the length limit to setText as well as to typing, so the limit also bounds what
// PrepareExisting and SetR3300ID can put into the box.
QLineEdit *Edit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

// Builds every control before SetUpLists runs, because that call already reaches the pages, the
// battery panel and the OK button through SetEntryType.
TSiteLogEntryDialog::TSiteLogEntryDialog(QWidget *owner, const TSiteInfo *siteInfo, const TFailureTypes *failureTypes,
                                         const TBatteryTypes *batteryTypes)
    : TVeltoDialog(owner), FSiteInfo(TSiteInfo::Create())
{
    setWindowTitle(QStringLiteral("Log Entry"));
    // The copy carries its system's ID. When SetR3300ID is later called for that same system, it
    // uses this copy instead of asking the server.
    if (siteInfo)
        FSiteInfo->Assign(*siteInfo);
    FSiteInfo->EndUpdate();
    if (failureTypes)
        FFailureTypes.Assign(*failureTypes);
    if (batteryTypes)
        FBatteryTypes.Assign(*batteryTypes);
    // Read by the Sort call in FillStrings; it puts the strings of all three drop-downs in order
    // of name, not of number.
    FStringDetails.SetSortFields("StringName");

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(8, 8, 8, 8);

    auto *top = new QGroupBox(pnBody);
    auto *topLayout = new QFormLayout(top);
    cbSystem = new TCvR3300Combobox(top);
    cbSystem->setObjectName(QStringLiteral("cbSystem"));
    cbSystem->setFixedSize(223, 21);
    topLayout->addRow(QStringLiteral("System:"), cbSystem);
    dtpDate = new TDateEdit(top);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    topLayout->addRow(QStringLiteral("Date:"), dtpDate);
    auto *types = new QWidget(top);
    auto *typesLayout = new QVBoxLayout(types);
    typesLayout->setContentsMargins(0, 0, 0, 0);
    rbGeneral = new QRadioButton(QStringLiteral("General Comment"), types);
    rbMonoblock = new QRadioButton(QStringLiteral("Single Battery/Monoblock Replacement"), types);
    rbString = new QRadioButton(QStringLiteral("String Replacement"), types);
    auto *typeGroup = new QButtonGroup(this);
    for (QRadioButton *button : {rbGeneral, rbMonoblock, rbString}) {
        typesLayout->addWidget(button);
        typeGroup->addButton(button);
    }
    topLayout->addRow(QStringLiteral("Type:"), types);
    body->addWidget(top);

    gbEntry = new QGroupBox(pnBody);
    gbEntry->setObjectName(QStringLiteral("gbEntry"));
    gbEntry->setFixedHeight(EntryBoxHeight);
    auto *entryLayout = new QVBoxLayout(gbEntry);
    // The order of addWidget is the page number that SetEntryType uses: 0 general, 1 monoblock, 2
    // string. A page added in between shifts the later ones.
    stPanels = new QStackedWidget(gbEntry);
    entryLayout->addWidget(stPanels);

    auto *general = new QWidget(stPanels);
    auto *generalLayout = new QFormLayout(general);
    mmGeneralComment = Memo(general, "mmGeneralComment");
    cbGeneralString = DropDown(general, "cbGeneralString");
    generalLayout->addRow(QStringLiteral("Comment:"), mmGeneralComment);
    generalLayout->addRow(QStringLiteral("String:"), cbGeneralString);
    stPanels->addWidget(general);

    auto *monoblock = new QWidget(stPanels);
    auto *monoblockLayout = new QFormLayout(monoblock);
    mmMonoblockComment = Memo(monoblock, "mmMonoblockComment");
    cbMonoblockString = DropDown(monoblock, "cbMonoblockString");
    cbBlock = DropDown(monoblock, "cbBlock");
    cbMonoblockFailureType = DropDown(monoblock, "cbMonoblockFailureType");
    monoblockLayout->addRow(QStringLiteral("Comment:"), mmMonoblockComment);
    monoblockLayout->addRow(QStringLiteral("String:"), cbMonoblockString);
    monoblockLayout->addRow(QStringLiteral("Block:"), cbBlock);
    monoblockLayout->addRow(QStringLiteral("Failure type:"), cbMonoblockFailureType);
    stPanels->addWidget(monoblock);

    auto *string = new QWidget(stPanels);
    auto *stringLayout = new QFormLayout(string);
    mmStringComment = Memo(string, "mmStringComment");
    cbStringString = DropDown(string, "cbStringString");
    cbStringFailureType = DropDown(string, "cbStringFailureType");
    stringLayout->addRow(QStringLiteral("Comment:"), mmStringComment);
    stringLayout->addRow(QStringLiteral("String:"), cbStringString);
    stringLayout->addRow(QStringLiteral("Failure type:"), cbStringFailureType);
    stPanels->addWidget(string);
    body->addWidget(gbEntry);

    // Stands outside the stacked pages because both kinds of replacement share it. SetEntryType
    // hides it for a general comment.
    pnBattery = new QWidget(pnBody);
    auto *batteryLayout = new QFormLayout(pnBattery);
    cbBatteryType = DropDown(pnBattery, "cbBatteryType");
    edBatchCode = Edit(pnBattery, "edBatchCode", 64);
    chkWarranty = new QCheckBox(QStringLiteral("Warranty"), pnBattery);
    chkWarranty->setObjectName(QStringLiteral("chkWarranty"));
    // A new entry starts as a warranty case; PrepareExisting overwrites the mark with the stored
    // one.
    chkWarranty->setChecked(true);
    batteryLayout->addRow(QStringLiteral("Battery Type:"), cbBatteryType);
    batteryLayout->addRow(QStringLiteral("Date/Batch Code:"), edBatchCode);
    batteryLayout->addRow(QString(), chkWarranty);
    body->addWidget(pnBattery);

    bnChargerToggle = new QPushButton(QStringLiteral("Show Charger Info"), pnBody);
    bnChargerToggle->setObjectName(QStringLiteral("bnChargerToggle"));
    bnChargerToggle->setFlat(true);
    bnChargerToggle->setCursor(Qt::PointingHandCursor);
    bnChargerToggle->setStyleSheet(QStringLiteral("QPushButton { color: #0000ee; text-decoration: underline; "
                                                  "border: none; text-align: left; }"));
    body->addWidget(bnChargerToggle, 0, Qt::AlignLeft);
    gbCharger = new QGroupBox(QStringLiteral("Charger Info "), pnBody);
    gbCharger->setObjectName(QStringLiteral("gbCharger"));
    auto *chargerLayout = new QFormLayout(gbCharger);
    edUpsManufacturer = Edit(gbCharger, "edUpsManufacturer", 128);
    edUpsModel = Edit(gbCharger, "edUpsModel", 128);
    chargerLayout->addRow(QStringLiteral("Charger/UPS Manufacturer:"), edUpsManufacturer);
    chargerLayout->addRow(QStringLiteral("Charger/UPS Model:"), edUpsModel);
    body->addWidget(gbCharger);
    body->addStretch(1);

    bnOk = AddCommandButton(QStringLiteral("OK"), "bnOk");
    bnCancel = AddCommandButton(QStringLiteral("Cancel"), "bnCancel");
    bnOk->setDefault(true);
    connect(bnOk, &QPushButton::clicked, this, [this] { Save(); });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The clicked signal comes from the operator and not from setChecked, so SetEntryType can
    // check the buttons itself without being called again from here.
    connect(rbGeneral, &QRadioButton::clicked, this, [this] { SetEntryType(ftcGeneral); });
    connect(rbMonoblock, &QRadioButton::clicked, this, [this] { SetEntryType(ftcMonoblock); });
    connect(rbString, &QRadioButton::clicked, this, [this] { SetEntryType(ftcString); });
    // The general comment is the one text that OK depends on, so the memos of the other two pages
    // need no such connection.
    connect(mmGeneralComment, &QPlainTextEdit::textChanged, this, [this] { UpdateOkButton(); });
    // Unlike clicked, this signal also fires when code changes the selection. FillStrings blocks
    // it while it rebuilds the list.
    connect(cbMonoblockString, &QComboBox::currentIndexChanged, this, [this] { FillBlocks(); });
    // The operator's choice only: SetR3300ID selects in the picker itself.
    connect(cbSystem, &QComboBox::activated, this, [this] { SetR3300ID(cbSystem->Selected()); });
    connect(bnChargerToggle, &QPushButton::clicked, this, [this] { ToggleChargerInfo(); });

    SetUpLists();
    // Taken after SetUpLists has hidden the charger box, as a hidden widget does not count in the
    // layout's size hint.
    resize(420, sizeHint().height());
}

TSiteLogEntryDialog::~TSiteLogEntryDialog() = default;

void TSiteLogEntryDialog::SetUpLists()
{
    // A failed fetch is reported and the dialog still opens, with whatever lists it has. If the
    // failure types fail, the battery types are not asked for, since both calls share this block.
    try {
        if (FFailureTypes.IsEmpty())
            ServerCalls().GetFailureTypes(FFailureTypes);
        if (FBatteryTypes.IsEmpty())
            ServerCalls().GetBatteryTypes(FBatteryTypes);
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
    // Brings the radio button, page, title and battery panel in line with the initial type. The
    // failure type lists are filled later, when a replacement type is chosen.
    SetEntryType(FEntryType);
    for (const TBatteryType *type : FBatteryTypes.Records())
        cbBatteryType->addItem(QString::fromStdString(type->GetManufacturer() + " - " + type->GetModel()),
                               type->GetBatteryTypeID());
    // Preselects the first battery type; with an empty list the index stays -1 and no battery type
    // is written into the entry.
    cbBatteryType->setCurrentIndex(cbBatteryType->count() > 0 ? 0 : -1);
    gbCharger->hide();

    cbSystem->SetSelectSiteListItem(true);
    cbSystem->SetAutoUpdate(true);
    // Without the manager the picker is simply given no systems.
    if (TCvR3300GuiMgr::SingletonExists())
        cbSystem->SetR3300s(&TCvR3300GuiMgr::Singleton().GetR3300s());
    UpdateOkButton();
}

// Starts an entry for a system fixed by the caller. SetR3300ID loads that system at once, so OK
// then waits only for a comment text.
void TSiteLogEntryDialog::PrepareNew(int r3300Id)
{
    cbSystem->setEnabled(false);
    SetR3300ID(r3300Id);
    SetEntryType(ftcGeneral);
    dtpDate->SetDateTime(Now());
    // The ID goes out with the entry on saving. Zero stands here for an entry without a stored
    // counterpart, while PrepareExisting puts in the stored ID.
    FSiteLogID = 0;
}

// Chooses no system. In a newly made dialog FR3300ID is still 0, which keeps OK disabled until the
// operator picks one and SetR3300ID runs.
void TSiteLogEntryDialog::PrepareNew()
{
    cbSystem->setEnabled(true);
    SetEntryType(ftcGeneral);
    dtpDate->SetDateTime(Now());
    FSiteLogID = 0;
}

// The order matters. SetR3300ID comes first because it rebuilds the string lists and writes the
// site's charger texts; the entry's own values must follow, or they would be overwritten.
void TSiteLogEntryDialog::PrepareExisting(const TSiteLog *siteLog)
{
    if (!siteLog)
        return;
    FSiteLogID = siteLog->GetSiteLogID();
    SetR3300ID(siteLog->GetR3300ID());
    cbSystem->setEnabled(false);
    // The stored number is cast unchecked, but SetEntryType turns anything other than the two
    // replacement types into a general comment. The switch below therefore tests FEntryType and
    // not the log type of the entry.
    SetEntryType(static_cast<TFailureTypeCatagory>(siteLog->GetLogType()));
    edUpsManufacturer->setText(QString::fromStdString(siteLog->GetUpsManufacturer()));
    edUpsModel->setText(QString::fromStdString(siteLog->GetUpsModel()));
    SelectByKey(*cbBatteryType, siteLog->GetBatteryTypeId());
    edBatchCode->setText(QString::fromStdString(siteLog->GetBatchCode()));
    chkWarranty->setChecked(siteLog->GetWarranty());
    const QString comment = MemoText(siteLog->GetComment());
    switch (FEntryType) {
    case ftcMonoblock:
        mmMonoblockComment->setPlainText(comment);
        SelectByNumber(*cbMonoblockString, siteLog->GetStringNumber());
        // Selecting a string that is already current sends no change signal, so the blocks are
        // loaded explicitly. They must be there before the block number can be found.
        FillBlocks();
        SelectByNumber(*cbBlock, siteLog->GetMonoblockNumber());
        // Works because SetEntryType has already filled this page's failure types.
        SelectByKey(*cbMonoblockFailureType, siteLog->GetFailureTypeId());
        break;
    case ftcString:
        mmStringComment->setPlainText(comment);
        SelectByNumber(*cbStringString, siteLog->GetStringNumber());
        SelectByKey(*cbStringFailureType, siteLog->GetFailureTypeId());
        break;
    default:
        mmGeneralComment->setPlainText(comment);
        SelectByNumber(*cbGeneralString, siteLog->GetStringNumber());
        break;
    }
    dtpDate->SetDateTime(siteLog->GetTimestamp());
}

int TSiteLogEntryDialog::ShowModalNew(int r3300Id)
{
    PrepareNew(r3300Id);
    return exec();
}

int TSiteLogEntryDialog::ShowModalNew()
{
    PrepareNew();
    return exec();
}

int TSiteLogEntryDialog::ShowModalGeneralComment(int r3300Id, int /*stringNumber*/)
{
    PrepareNew(r3300Id);
    return exec();
}

int TSiteLogEntryDialog::ShowModalExisting(const TSiteLog *siteLog)
{
    PrepareExisting(siteLog);
    return exec();
}

// Loads everything that depends on the system. The server calls sit in one try block, and OK
// becomes available only if they all got through.
void TSiteLogEntryDialog::SetR3300ID(int r3300Id)
{
    // Destroyed on each way out of the method, including the early return, so the normal cursor
    // comes back without further calls.
    const TWaitCursor hourglass;
    // Cleared before loading, so that a failure halfway leaves OK disabled and no half-loaded
    // system can be saved.
    FSystemFilled = false;
    // Any key of 0 or less is stored as 0: for -5, FR3300ID becomes 0 and the picker goes to its
    // SelectSiteID entry. Must be set before FillStrings, which reads it.
    FR3300ID = r3300Id > 0 ? r3300Id : 0;
    cbSystem->SetCurrentPrimaryKey(r3300Id > 0 ? r3300Id : SelectSiteID);
    if (FR3300ID == 0) {
        UpdateOkButton();
        return;
    }
    try {
        FillStrings();
        // The site info is fetched again only for another system; the constructor's copy or the
        // one from the last call is used otherwise.
        if (FSiteInfo->GetR3300ID() != FR3300ID) {
            FSiteInfo = ServerCalls().GetSiteInfoForR3300(FR3300ID);
            if (!FSiteInfo) {
                // A system without a site record: empty charger fields.
                FSiteInfo = TSiteInfo::Create();
                // With the ID set, choosing this system again finds a match above and does not
                // repeat the request.
                FSiteInfo->SetR3300ID(FR3300ID);
                FSiteInfo->EndUpdate();
            }
        }
        // User-defined fields 3 and 4 hold the charger's manufacturer and model. The site wizard
        // writes them in the same two fields when a system is added.
        edUpsManufacturer->setText(QString::fromStdString(FSiteInfo->GetUserDefined3()));
        edUpsModel->setText(QString::fromStdString(FSiteInfo->GetUserDefined4()));
        FSystemFilled = true;
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
    UpdateOkButton();
}

// Errors are not caught here but go to SetR3300ID, which reports them and leaves the system marked
// as not filled.
void TSiteLogEntryDialog::FillStrings()
{
    TIntegerList stringNumbers;
    TIntegerList monoblockRanges;
    ServerCalls().GetStringsAndMonoblockForSite(FR3300ID, stringNumbers, monoblockRanges);
    FStringDetails.Clear();
    ServerCalls().GetStringDetails(FR3300ID, stringNumbers, FStringDetails);
    FStringDetails.Sort();

    // Clearing and refilling this list changes its index several times, and each change would send
    // FillBlocks to the server. The blocker holds these signals back; FillBlocks is called once at
    // the end instead.
    const QSignalBlocker quiet(cbMonoblockString);
    for (QComboBox *list : {cbGeneralString, cbMonoblockString, cbStringString})
        list->clear();
    // Only a general comment can apply to all strings or to none. These two come before the
    // strings, so "All" is at index 0 and gets selected below.
    cbGeneralString->addItem(QStringLiteral("All"), AllStrings);
    cbGeneralString->addItem(QStringLiteral("None"), NoString);
    for (const TStringDetail *detail : FStringDetails.Records())
        for (QComboBox *list : {cbGeneralString, cbMonoblockString, cbStringString})
            list->addItem(QString::fromStdString(detail->GetStringName()), detail->GetStringNumber());
    for (QComboBox *list : {cbGeneralString, cbMonoblockString, cbStringString})
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    FillBlocks();
}

// Loads the block numbers of the string selected on the monoblock page. It catches its own errors,
// so a failure here does not make SetR3300ID treat the whole system as not filled.
void TSiteLogEntryDialog::FillBlocks()
{
    if (cbMonoblockString->currentIndex() < 0)
        return;
    const int stringNumber = cbMonoblockString->currentData().toInt();
    // Emptied before the request, so a failed call cannot leave the blocks of the previously
    // selected string on offer.
    cbBlock->clear();
    try {
        TDeviceInputs inputs;
        ServerCalls().GetDeviceInputsForMBString(FR3300ID, stringNumber, MonoblockVoltageDeviceType, inputs);
        for (const TDeviceInput *input : inputs.Records())
            cbBlock->addItem(QString::number(input->GetMBNum()), input->GetMBNum());
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
    cbBlock->setCurrentIndex(cbBlock->count() > 0 ? 0 : -1);
}

// Rebuilds the list each time its entry type is chosen, so an earlier selection in it is lost.
void TSiteLogEntryDialog::FillFailureTypes(QComboBox &list)
{
    list.clear();
    for (const TFailureType *type : FFailureTypes.Records())
        list.addItem(QString::fromStdString(type->GetFailureName()), type->GetFailureTypeID());
    // Sorts by the shown name; each ID moves with its entry. The selection is set afterwards, so
    // it lands on the first name in sorted order.
    list.model()->sort(0);
    list.setCurrentIndex(list.count() > 0 ? 0 : -1);
}

// The single place where the entry type changes, for the radio buttons and for the Prepare methods
// alike. It keeps the type, button, page and battery panel in step.
void TSiteLogEntryDialog::SetEntryType(TFailureTypeCatagory entryType)
{
    if (entryType != ftcMonoblock && entryType != ftcString)
        entryType = ftcGeneral;
    FEntryType = entryType;
    gbEntry->setTitle(QString::fromStdString(' ' + FailureTypeCategoryToString(entryType) + ' '));
    switch (entryType) {
    case ftcMonoblock:
        rbMonoblock->setChecked(true);
        stPanels->setCurrentIndex(1);
        FillFailureTypes(*cbMonoblockFailureType);
        break;
    case ftcString:
        rbString->setChecked(true);
        stPanels->setCurrentIndex(2);
        FillFailureTypes(*cbStringFailureType);
        break;
    default:
        rbGeneral->setChecked(true);
        stPanels->setCurrentIndex(0);
        break;
    }
    pnBattery->setVisible(entryType != ftcGeneral);
    // The rule for OK depends on the type: with an empty general memo, going from general to
    // string replacement can enable the button.
    UpdateOkButton();
}

void TSiteLogEntryDialog::ToggleChargerInfo()
{
    // The box adds its own height plus one layout gap. It is measured before the switch, while the
    // dialog's geometry is still the old one.
    const int height = gbCharger->sizeHint().height() + pnBody->layout()->spacing();
    const QRect frame = geometry();
    FFormToggleState = !FFormToggleState;
    gbCharger->setVisible(FFormToggleState);
    // The minimum size follows the box at once, before the dialog shrinks.
    pnBody->layout()->activate();
    layout()->activate();
    bnChargerToggle->setText(FFormToggleState ? QStringLiteral("Hide Charger Info")
                                              : QStringLiteral("Show Charger Info"));
    // The dialog grows upwards and downwards alike, by half the box each.
    const int change = FFormToggleState ? height : -height;
    // With a height of 100, a dialog at y 300 and 400 high goes to y 250 and 500 high; hiding
    // brings back 300 and 400. Integer division truncates toward zero, so 101 moves it by 50 both
    // ways and the dialog does not creep.
    setGeometry(frame.x(), frame.y() - change / 2, frame.width(), frame.height() + change);
}

void TSiteLogEntryDialog::UpdateOkButton()
{
    // A replacement needs nothing but a loaded system. A general comment also needs text, and
    // since isEmpty does not trim, blanks count as text.
    bool enabled = FR3300ID > 0 && FSystemFilled;
    if (FEntryType == ftcGeneral)
        enabled = enabled && !mmGeneralComment->toPlainText().isEmpty();
    bnOk->setEnabled(enabled);
}

// Reads the controls into a new item without changing the dialog, so it can be called again after
// a refused save.
std::unique_ptr<TSiteLog> TSiteLogEntryDialog::EntryFromFields() const
{
    auto entry = TSiteLog::Create();
    entry->SetSiteLogID(FSiteLogID);
    entry->SetTimestamp(dtpDate->DateTime());
    entry->SetR3300ID(FR3300ID);
    entry->SetLogType(FEntryType);
    // A list without a selection leaves its field as Create set it, here and in the branches
    // below. Reading the data of no entry would instead give 0 as if it were a real ID.
    if (cbBatteryType->currentIndex() >= 0)
        entry->SetBatteryTypeId(cbBatteryType->currentData().toInt());
    entry->SetUpsManufacturer(edUpsManufacturer->text().toStdString());
    entry->SetUpsModel(edUpsModel->text().toStdString());
    entry->SetBatchCode(edBatchCode->text().toStdString());
    entry->SetWarranty(chkWarranty->isChecked());
    // Only the page of the current type is read. Text typed on another page before the type was
    // changed stays behind and is not saved.
    switch (FEntryType) {
    case ftcMonoblock:
        if (cbBlock->currentIndex() >= 0)
            entry->SetMonoblockNumber(cbBlock->currentData().toInt());
        if (cbMonoblockString->currentIndex() >= 0)
            entry->SetStringNumber(cbMonoblockString->currentData().toInt());
        entry->SetComment(StoredText(*mmMonoblockComment));
        if (cbMonoblockFailureType->currentIndex() >= 0)
            entry->SetFailureTypeId(cbMonoblockFailureType->currentData().toInt());
        break;
    case ftcString:
        if (cbStringString->currentIndex() >= 0)
            entry->SetStringNumber(cbStringString->currentData().toInt());
        entry->SetComment(StoredText(*mmStringComment));
        if (cbStringFailureType->currentIndex() >= 0)
            entry->SetFailureTypeId(cbStringFailureType->currentData().toInt());
        break;
    default:
        // For "All" and "None" the string number sent is -2 or -3, the constants AllStrings and
        // NoString.
        if (cbGeneralString->currentIndex() >= 0)
            entry->SetStringNumber(cbGeneralString->currentData().toInt());
        entry->SetComment(StoredText(*mmGeneralComment));
        break;
    }
    entry->EndUpdate();
    return entry;
}

void TSiteLogEntryDialog::Save()
{
    if (!bnOk->isEnabled())
        return;
    try {
        const std::unique_ptr<TSiteLog> entry = EntryFromFields();
        ServerCalls().SaveSiteLog(*entry);
    } catch (const std::exception &e) {
        // The entry stays in the dialog for another try or Cancel.
        ReportClientException(e);
        return;
    }
    // Reached only when SaveSiteLog returned without an exception, which is why OK as a dialog
    // result means the server took the entry.
    accept();
}
