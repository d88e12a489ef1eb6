#pragma once

#include "KroShare/uIntegerList.h"
#include "client/foundation/uVeltoDialog.h"

#include <cstdint>

using namespace kroshare;

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TCvR3300Combobox;

// "Memory Download": what the server is to download at once. One enabled
// system or all of them, one string or all strings, the kinds of memory,
// and whether the controller deletes its memories once they are read. The
// R3300 offers every kind and the delete option, the R3302 neither the
// ohmic long-term memory nor the delete option; with both models listed and
// "All" chosen, the starred captions say which choices depend on the model.
//
// Made for one showing and read after it closes, with either button.
// Window thread only; the client's controller cache must outlive it.
class TMemorySelectDialog : public TVeltoDialog {
public:
    // The picker's key of "All", and the string choices' keys.
    static constexpr std::int32_t AllSystems = -2;
    static constexpr std::int32_t AllStrings = -2;
    static constexpr std::int32_t NoString = -3;

    explicit TMemorySelectDialog(QWidget *owner = nullptr);
    ~TMemorySelectDialog() override;

    // The result, read once the dialog has closed.
    std::int32_t R3300ID() const { return FR3300ID; }
    std::int32_t MBString() const { return FMBString; }
    const TIntegerList &MemoryTypes() const { return FMemoryTypes; }
    bool DeleteMemoriesAfterDownload() const { return FDeleteMemoriesAfterDownload; }

    // The model all listed systems share, -2 when they differ or none is
    // known; the chosen system's model, -2 for "All".
    int SingleMonitorType() const { return FSingleMonitorType; }
    int SelectedMonitorType() const { return FSelectedMonitorType; }

    TCvR3300Combobox *cbSites;
    QComboBox *cbStrings;
    QCheckBox *cbDeleteMemories;
    QCheckBox *cbLimits;
    QCheckBox *cbCharge;
    QCheckBox *cbDischarge;
    QCheckBox *cbLongTerm;
    QCheckBox *cbOhmic;
    QCheckBox *cbMapping;
    QLabel *lbNote;
    QPushButton *bnOk;
    QPushButton *bnCancel;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    void CheckSingleSite();
    void ConfigureCheckboxes();
    void SiteComboChange();
    void ListStrings(std::int32_t r3300Id);
    void FormClose();

    std::int32_t FR3300ID = AllSystems;
    std::int32_t FMBString = NoString;
    TIntegerList FMemoryTypes;
    bool FDeleteMemoriesAfterDownload = false;
    int FSingleMonitorType = -2;
    int FSelectedMonitorType = -2;
};
