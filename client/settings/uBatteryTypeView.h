#pragma once

#include "client/foundation/uBaseVeltoForm.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace model {
class TBatteryType;
} // namespace model

namespace kroshare {
class TItem;
} // namespace kroshare

class QGroupBox;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TBatteryWarning;
class TClientBatteryTypeList;
class TCvAddButton;
class TCvCancelButton;
class TCvDeleteButton;
class TCvEditButton;
class TCvSaveButton;
class TEditItem;
class TGridItemsPanel;

// "Battery Types": the catalogue of battery models, edited through the grid
// panel's five actions, all behind the battery-types right. Besides the
// ratings it edits the capacity table (discharge current per duration,
// shown in hours and minutes) and the life-time table (cycles per depth of
// discharge); cells show and read numbers with "." whatever the locale, so
// a table text passes through unchanged. Window thread only; the server
// calls go over the main connection.
class TBatteryTypeView : public TBaseVeltoForm {
public:
    explicit TBatteryTypeView(QWidget *owner = nullptr);
    ~TBatteryTypeView() override;

    TClientBatteryTypeList &BatteryTypes() const { return *FBatteryTypes; }
    TBatteryWarning &BatteryWarning() const { return *FBatteryWarning; }
    // The tables' rows under the title row.
    void AddCapacityRow();
    void AddLifeTimeRow();
    // Removes the table's row that holds the cell cursor; none in row 0.
    void DeleteCapacityRow();
    void DeleteLifeTimeRow();

    TCvAddButton *bnNew;
    TCvDeleteButton *bnDelete;
    TCvEditButton *bnEdit;
    TCvCancelButton *bnCancel;
    TCvSaveButton *bnSave;
    QGroupBox *gbBatteryTypes;
    TGridItemsPanel *pnItems;
    QGroupBox *gbParameters;
    TEditItem *edManufacturer;
    TEditItem *edModel;
    TEditItem *edCapacity;
    TEditItem *edRateHours;
    TEditItem *edDesignLife;
    TEditItem *edVoltage;
    TEditItem *edDesignTemperature;
    TEditItem *edTemperatureCoefficient;
    TEditItem *edCapacityTable;
    TEditItem *edLifeTable;
    QTabWidget *pcTables;
    QTableWidget *sgCapacity;
    QTableWidget *sgLifeTime;
    QPushButton *bnAddCapacity;
    QPushButton *bnDeleteCapacity;
    QPushButton *bnAddLifeTime;
    QPushButton *bnDeleteLifeTime;

private:
    void SetTablesEnabled(bool enabled);
    void ShowCapacityTable(const model::TBatteryType &type);
    void ShowLifeTimeTable(const model::TBatteryType &type);
    void FillCapacityTable();
    void FillLifeTimeTable();
    // The grid panel's before-save: the parameter check, then both tables
    // into their texts.
    void BeforeSave();
    void CheckParameters();
    void CapacityTableToText();
    void LifeTimeTableToText();

    std::unique_ptr<TBatteryWarning> FBatteryWarning;
    std::unique_ptr<TClientBatteryTypeList> FBatteryTypes;
    std::vector<std::int32_t> FBatCapMinutes;
    std::vector<double> FBatCapCurrents;
    std::vector<std::int32_t> FBatLifeDepth;
    std::vector<double> FBatLifeCycles;
};
