/*
 * Fills a string list and a block list from the server for one site and writes the chosen pair
 * into a report item's parameter text. Control runs one way: SetSite fills the strings, FillBlocks
 * reads the selected string and fills its blocks, and BlockChanged stores the block number. An
 * operator's choice enters the same chain at the list that was changed. FMBString and FMBNumber
 * carry the result to SetReportItem, with -1 for no selection.
 */
#include "client/reporting/uGradwynView.h"

#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvServerModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

using namespace model;
using namespace protocol;

namespace {

constexpr int MonoblockVoltageType = 1;
constexpr int StringVoltageType = 3;
constexpr int StringLevel = 2;

// The group's layout must already be a QGridLayout, because the cast is unchecked. The new row
// goes below the existing ones: with rows 0 to 2 in use, rowCount() gives 3 and the caption and
// box land in row 3.
QComboBox *AddDropDown(QGroupBox &group, const char *name, const char *caption)
{
    auto *grid = static_cast<QGridLayout *>(group.layout());
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QString::fromLatin1(caption), &group), row, 0);
    auto *box = new QComboBox(&group);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(223);
    grid->addWidget(box, row, 1, Qt::AlignLeft);
    return box;
}

} // namespace

TGradwynView::TGradwynView(QWidget *parent) : TReportForm(parent)
{
    QGroupBox *system = AddGroup(QString());
    AddSitePicker(*system, true, false);
    dsRange = AddDateRange(*system);
    dsRange->Initialize(1);
    cbString = AddDropDown(*system, "cbString", "String:");
    cbBlock = AddDropDown(*system, "cbBlock", "Block:");
    connect(cbString, &QComboBox::activated, this, [this] { FillBlocks(); });
    connect(cbBlock, &QComboBox::activated, this, [this] { BlockChanged(); });

    QGroupBox *options = AddGroup(QStringLiteral("Options"));
    AddFormatting(*options, false, true);
    AddNoteButton(*options);
    cbDisplayDischarge = new QCheckBox(QStringLiteral("Display Discharge:"), options);
    cbDisplayDischarge->setObjectName(QStringLiteral("cbDisplayDischarge"));
    // Although hidden, the box still supplies the "Display discharge" line through its checked
    // state.
    cbDisplayDischarge->hide();
    // The drop-downs stay beside their captions.
    static_cast<QGridLayout *>(options->layout())->setColumnStretch(1, 1);
    SetTitle("Single Block Report");
    LoadFormState("Gradwyn");
}

void TGradwynView::SetSite(int id, const std::string &name)
{
    TReportForm::SetSite(id, name);
    if (id <= 0)
        return;
    // The order matters: FillBlocks reads the row that FillStrings has just selected.
    FillStrings();
    FillBlocks();
}

// The lists announce operator choices only (activated), so filling them
// from here runs nothing. A failed call leaves a list as far as it came.
void TGradwynView::FillStrings()
{
    cbString->clear();
    try {
        TDeviceInputs inputs;
        ServerCalls().GetDeviceInputsForR3300ByType(FR3300ID, StringVoltageType, inputs);
        // The row shows the device name but carries the string number as its data, which is what
        // FillBlocks reads back.
        for (const TDeviceInput *input : inputs.Records())
            if (input->GetDeviceLevel() == StringLevel)
                cbString->addItem(QString::fromStdString(input->GetDeviceName()), input->GetMBStringNum());
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
    cbString->setCurrentIndex(cbString->count() > 0 ? 0 : -1);
}

void TGradwynView::FillBlocks()
{
    // String number 0 counts as a real choice; only -1, from an empty list, skips the server call.
    FMBString = cbString->currentIndex() >= 0 ? cbString->currentData().toInt() : -1;
    cbBlock->clear();
    if (FMBString >= 0)
        try {
            TDeviceInputs inputs;
            ServerCalls().GetDeviceInputsForMBString(FR3300ID, FMBString, MonoblockVoltageType, inputs);
            for (const TDeviceInput *input : inputs.Records())
                cbBlock->addItem(QString::number(input->GetMBNum()), input->GetMBNum());
        } catch (const std::exception &e) {
            ReportClientException(e);
        }
    cbBlock->setCurrentIndex(cbBlock->count() > 0 ? 0 : -1);
    // Runs after an empty or failed fill too, so a block number from the previous string is not
    // kept. If block 12 was chosen and the new list stays empty, FMBNumber becomes -1.
    BlockChanged();
}

void TGradwynView::BlockChanged() { FMBNumber = cbBlock->currentIndex() >= 0 ? cbBlock->currentData().toInt() : -1; }

void TGradwynView::SetReportItem(TReportItem &item)
{
    TReportForm::SetReportItem(item);
    SaveFormState();
    const TDateTime start = dsRange->FromDate();
    const TDateTime end = dsRange->ToDate();
    item.SetR3300ID(FR3300ID);
    TReportParameterText text = ReportHead(start, end, FR3300ID, TReportPeriodForm::DateTimes);
    // The string and block lines take the stored numbers, not list positions.
    text.Line("Auto Show", "0 ")
        .Line("Format", "csv")
        .Section("Gradwyn")
        .Line("MBString", FMBString)
        .Line("MBNumber", FMBNumber)
        .Line("DataSource", 2)
        .Line("Temperature type", TemperatureType())
        .Line("Display discharge", cbDisplayDischarge->isChecked() ? "true" : "false");
    FillItem(item, rtGradwyn, start, end, text.Text(),
             "Single Block - " + FSiteName + " - " + FileNameDateTime(DayAtCurrentTime(start)) + " - SM");
}
