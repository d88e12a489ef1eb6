/*
 * Builds the system picker and the search button into the top bar and keeps the picker and the
 * form's ID in step. The key flows both ways: a choice in the picker or the search dialog ends in
 * SetID, and SetID selects its key in the picker again. Showing the form sets the picker from ID
 * once more, so a system shown only through SelectSiteIDFromList does not outlast the next
 * showing.
 */
#include "client/foundation/uBaseSiteSelectForm.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvR3300Lookup.h"
#include "client/foundation/uVeltoButtons.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int SystemCaptionWidth = 81;
constexpr int PickerWidth = 223;
constexpr int PickerHeight = 21;
// The container's room around the picker.
constexpr int PickerMargin = 12;

} // namespace

TBaseSiteSelectForm::TBaseSiteSelectForm(QWidget *parent) : TBaseVeltoForm(parent)
{
    pnSystem = new QFrame(PanelSite);
    pnSystem->setFixedWidth(SystemCaptionWidth);
    auto *captionLayout = new QHBoxLayout(pnSystem);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    captionLayout->addWidget(new QLabel(QStringLiteral("System: "), pnSystem), 0, Qt::AlignCenter);
    SiteBar().addWidget(pnSystem);

    pnSiteSelectContainer = new QFrame(PanelSite);
    auto *containerLayout = new QVBoxLayout(pnSiteSelectContainer);
    containerLayout->setContentsMargins(1, 1, 1, 1);
    pnSiteSelect = new QFrame(pnSiteSelectContainer);
    containerLayout->addWidget(pnSiteSelect, 0, Qt::AlignVCenter);
    SiteBar().addWidget(pnSiteSelectContainer);

    SearchButton2 = new TCvSearchButton(PanelSite);
    SearchButton2->setObjectName(QStringLiteral("SearchButton2"));
    SearchButton2->setFixedSize(28, 27);
    SiteBar().addWidget(SearchButton2);
    connect(SearchButton2, &QToolButton::clicked, this, [this] { SearchButton2Click(); });

    cbSites = new TCvSiteComboBox(pnSiteSelect);
    // The picker keeps the application's font, not the form's.
    cbSites->setFont(QApplication::font());
    cbSites->setGeometry(0, 0, PickerWidth, PickerHeight);
    cbSites->SetR3300s(&TCvR3300GuiMgr::Singleton().GetR3300s());
    cbSites->SetAutoUpdate(true);
    auto *pickerLayout = new QVBoxLayout(pnSiteSelect);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->addWidget(cbSites);
    pnSiteSelect->setFixedSize(PickerWidth, PickerHeight);
    cbSites->SetOnSiteSelected([this](TCvSiteComboBox &) { cbSitesChange(); });
    cbSites->RefreshItems();
    // 223 + 12 gives 235; the layout's margin of 1 on each side leaves 233 for the 223 wide
    // picker.
    pnSiteSelectContainer->setFixedWidth(PickerWidth + PickerMargin);
}

void TBaseSiteSelectForm::SetID(std::int32_t value)
{
    // The ID is stored before the picker moves, so that the picker's callback finds its key equal
    // to ID() and stops. The other way round it would still see the old ID and call SetID a second
    // time.
    TBaseVeltoForm::SetID(value);
    if (value > 0)
        cbSites->SetCurrentPrimaryKey(value);
}

void TBaseSiteSelectForm::SelectSiteIDFromList(std::int32_t key)
{
    // The flag covers just this call. With ID 3 and key 7, a callback made during the selection
    // would otherwise pass 7 to SetID.
    FSelectingFromList = true;
    cbSites->SetCurrentPrimaryKey(key);
    FSelectingFromList = false;
}

void TBaseSiteSelectForm::showEvent(QShowEvent *event)
{
    TBaseVeltoForm::showEvent(event);
    FormActivate();
}

void TBaseSiteSelectForm::FormActivate()
{
    if (ID() <= 0)
        cbSites->SetCurrentItem(nullptr);
    else
        cbSites->SetCurrentPrimaryKey(ID());
}

void TBaseSiteSelectForm::cbSitesChange()
{
    // Only a system the operator now shows: no selection, an extra entry,
    // the echo of SetID's own selection or a system only shown from the list
    // leaves the view as it is.
    const int key = cbSites->Selected();
    if (!FSelectingFromList && key > 0 && key != ID())
        SetID(key);
}

void TBaseSiteSelectForm::SearchButton2Click()
{
    int key = 0;
    // SetID also moves the picker. When SelectR3300 answers false, the ID and the picker stay as
    // they are.
    if (SelectR3300(key))
        SetID(key);
}
