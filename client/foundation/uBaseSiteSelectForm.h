#pragma once

#include "client/foundation/uBaseVeltoForm.h"

class QFrame;
class TCvSearchButton;
class TCvSiteComboBox;

// A view that works on one system: its top bar carries the system picker
// over the cached controller list and a search button. ID is the shown
// system's key; choosing a system in the picker or the search dialog sets
// it. Window thread only.
class TBaseSiteSelectForm : public TBaseVeltoForm {
public:
    // Loads the process's controller cache on first use.
    explicit TBaseSiteSelectForm(QWidget *parent = nullptr);

    // A key above 0 is selected in the picker too.
    void SetID(std::int32_t value) override;
    // Shows the system in the picker without changing ID.
    void SelectSiteIDFromList(std::int32_t key);

    TCvSiteComboBox &Sites() const { return *cbSites; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();
    void cbSitesChange();
    void SearchButton2Click();

    QFrame *pnSystem;
    QFrame *pnSiteSelectContainer;
    QFrame *pnSiteSelect;
    TCvSearchButton *SearchButton2;
    TCvSiteComboBox *cbSites;
    bool FSelectingFromList = false;
};
