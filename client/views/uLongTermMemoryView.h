#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uBaseSiteSelectForm.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/views/uSeriesColour.h"
#include "client/views/uTrendCharts.h"
#include "client/views/uTrendOutputs.h"
#include "model/inputs/uDeviceInput.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TCvVeltoDateSelect;
class TSecureAction;

// The values of a trend hyperlink: "monitor=..,string=..,monoblock=..,
// level=..,measurement=..,start=..,end=..", the date-times as day numbers
// written with ".".
struct TTrendLink {
    int Monitor = 0;
    int String = 0;
    int Monoblock = 0;
    int Level = 0;
    int Measurement = 0;
    TDateTime Start{};
    TDateTime End{};
};
// Names in any order; a missing or non-numeric value raises EConvertError.
TTrendLink ParseTrendLink(const std::string &params);
// The date panel's preset for a range ending today: 0 (7 whole days), 1
// (30), 2 (90) or 3 (365); -1 for any other count or an end on another day.
int TrendPresetForRange(TDateTime start, TDateTime end, TDateTime now);

// The Graph by Trend page: the operator picks a system, a date range and
// some blocks of one string (tab "Block") or some string-level inputs (tab
// "String") with the value to plot, and plots the inputs' daily summaries
// on chart 1 or chart 2, one trace per input. Nothing refreshes by itself.
//
// Window thread only: every server call is made on the main connection and
// blocks the window until it returns.
class TLongTermMemoryView : public TBaseSiteSelectForm {
public:
    explicit TLongTermMemoryView(QWidget *parent = nullptr);
    ~TLongTermMemoryView() override;

    // Lists the system's strings, types and inputs.
    void SetID(std::int32_t id) override;
    // The hyperlink entry: the input on chart 1 over the link's range, its
    // limits shown. A value missing or not a number raises EConvertError
    // before anything changes.
    void ShowDataFromParams(const std::string &params);
    std::int32_t R3300ID() const { return FR3300ID; }
    // The colour source of new traces on both charts (tests seed it).
    void SetColourDraw(TColourDraw draw) { FColourDraw = std::move(draw); }

    // ---- "Block" tab ----
    void MonoblockOptionsListStrings();
    void MonoblockOptionsListMeasurementTypes();
    void MonoblockOptionsListMonoblocks();
    // The selected "String:" entry's string number; -1 when none.
    int SelectedStringNumber() const;
    // The checked radio button's type; -1 when none.
    int GetSelectedMonoblockType() const;
    const std::vector<QRadioButton *> &MeasurementTypeButtons() const { return FTypeButtons; }
    // "Go to MB#" with the edit's text.
    void GotoMonoblock();

    // ---- "String" tab ----
    void StringOptionsListMeasurementTypes();
    void StringOptionsListStrings();
    int GetSelectedStringType() const;
    const std::vector<std::string> &SelectedStrings() const { return FSelectedStrings; }

    // ---- Plotting ----
    void ButtonAdd1Click();
    void ButtonAdd2Click();
    void Add(int graph);
    TTrendChart &Graph(int graph) const { return graph == 2 ? *LTermChart2 : *LTermChart1; }
    // Empties the lists and both charts; the system id stays.
    void ResetForm();

    // ---- The two charts' layout ----
    float GraphHeightRatio() const { return FGraphHeightRatio; }
    void FormResize();
    void HideGraph2Click();
    // With HIDE_GRAPH_WHEN_EMPTY on, an empty chart 2 collapses.
    void CheckHideGraph2();

    // ---- Outputs ----
    // 1 or 2; 0 when the choice was cancelled or the source names none.
    int ChooseChart(TTrendActionSource source, int menuTag);
    void SaveToFile(TTrendActionSource source, int menuTag = 0);
    void ViewReport(TTrendActionSource source, int menuTag = 0);

    // Toolbar.
    TSecureAction *anSaveData;
    TSecureAction *anPrintGraph;
    QToolButton *ButtonSaveData;
    QToolButton *ButtonPrintGraph;
    // Left panel.
    QFrame *PanelLeft;
    TCvVeltoDateSelect *DateSelect;
    QTabWidget *PageControl;
    QWidget *TabSheetMonoblocks;
    QWidget *TabSheetStrings;
    QComboBox *ComboMonoblockOptionsString;
    QWidget *PanelMonoblockOptionsTypes;
    QLabel *LabelSelectAll;
    QCheckBox *CheckBoxMonoblockOptionsSelectedAll;
    QLineEdit *EditMonoblockOptionsGotoMonoblock;
    QListWidget *ListboxMonoblockOptionsMonoblocks;
    QWidget *PanelMonoblockOptionsTracks;
    QComboBox *ComboBoxMonoblockOptionsMeasurment;
    QComboBox *ComboBoxStringMeasurementType;
    QListWidget *ListBoxMonoblockOptionsStrings;
    QComboBox *ComboBoxStringOptionsMeasurment;
    QPushButton *ButtonAdd1;
    QPushButton *ButtonAdd2;
    QCheckBox *CheckBoxAutoClear;
    // Content.
    QSplitter *PanelCharts;
    TTrendChart *LTermChart1;
    TTrendChart *LTermChart2;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildToolbar();
    void BuildLeftPanel();
    void BuildBlockTab();
    void BuildStringTab();
    void BuildCharts();
    void ApplyAutoClear();
    void LocalMessage(const std::string &name, const std::string &data);
    void SelectAllChanged();
    void StringListClicked();
    bool StringTabActive() const;
    std::vector<TSummarysContainer> BuildRequests() const;
    void LoadSummaries(std::vector<TSummarysContainer> &requests, QProgressBar &progress);
    void UpdateActions();

    std::int32_t FR3300ID = 0;
    float FGraphHeightRatio = 0;
    TColourDraw FColourDraw;
    TErrorCodesList FErrorCodesList;
    std::vector<std::string> FSelectedStrings;
    std::vector<QRadioButton *> FTypeButtons;
    QVBoxLayout *FTypeLayout = nullptr;
    bool FSettingChartSizes = false;
    // Last: it calls back into the view, so it goes first.
    TCVLocalMessage FLocalMessage{"TLongTermMemoryView"};
};
