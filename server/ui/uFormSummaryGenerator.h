#pragma once

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "server/settings/uServerNamespace.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace platform {
class TDialogs;
} // namespace platform

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace server {

class TServerServices;
class TVeltoServerEngine;

// A utility window of the server's window mode that writes test daily
// summaries for every measurement input of one site: each input's summary of
// a sample day is the base, and each of Count days after a start date gets
// the base values plus random offsets within the bounds set for its kind of
// measurement. Use it on the window thread only, which must hold an item
// access on the server's database while the form lives.
class TFormSummaryGenerator : public QWidget {
public:
    // The services (the running server's, which its engine is given) and the
    // dialogs, which show the form's errors, must outlive the form; seed
    // starts the random offsets, so a test can repeat a run.
    TFormSummaryGenerator(const TServerServices &services, platform::TDialogs &dialogs, std::uint32_t seed,
                          QWidget *parent = nullptr);
    ~TFormSummaryGenerator() override;

private:
    // One kind of measurement the form generates, with its bounds.
    struct TOffsetGroup {
        int Kind;
        QCheckBox *Generate;
        QLineEdit *Min;
        QLineEdit *Max;
    };

    void BuildWindow();
    void FormCreate();
    void ButtonLoadClick();
    void ButtonGoClick();
    void ButtonUpdateClick();
    void RowSelected();
    void GenerateSummaries();
    void ShowInputs();
    void Status(const QString &line);
    double RandomOffset(const TOffsetGroup &group);
    const TOffsetGroup *GroupOf(int kind) const;
    TDeviceInputSummary *StartingSummary(int deviceInputId) const;
    // Shows an error of a click in an error box.
    template <typename TAction>
    void Guarded(TAction action);

    // Constant after construction.
    platform::TDialogs &FDialogs;
    std::unique_ptr<TVeltoServerEngine> FEngine;
    QComboBox *FSites = nullptr;
    QDateEdit *FSampleDate = nullptr;
    QDateEdit *FStartDate = nullptr;
    QSpinBox *FCount = nullptr;
    QPlainTextEdit *FStatus = nullptr;
    QTreeWidget *FList = nullptr;
    QLineEdit *FEditId = nullptr;
    QLineEdit *FEditMin = nullptr;
    QLineEdit *FEditAverage = nullptr;
    QLineEdit *FEditMax = nullptr;
    std::vector<TOffsetGroup> FGroups;

    // The state of the window thread.
    std::mt19937 FRandom;
    TIntegerList FDeviceInputIds;
    TDeviceInputs FDeviceInputs;
    TDeviceInputSummarys FStartingSummaries;
    std::map<int, TDeviceInputSummary *> FStartingByInput;  // into FStartingSummaries
    TDeviceInputSummarys FSummaries;
};

} // namespace server
