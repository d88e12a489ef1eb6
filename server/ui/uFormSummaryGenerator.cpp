/*
 * Generates series of daily summaries for a site's device inputs by adding random offsets to the
 * values of one sample day, and saves them to the database. Load reads the inputs and their
 * sample-day summaries, and fills gaps with placeholders. The user can adjust these base values in
 * memory with Update, and Go then builds all days and saves them in one call. FStartingByInput
 * links the steps: it maps an input's id to its base record in FStartingSummaries, and listing,
 * editing and generating look values up through it. Button actions run inside Guarded, which turns
 * exceptions into message boxes.
 */
#include "server/ui/uFormSummaryGenerator.h"

#include "KroShare/uItem.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "model/sites/uCvR3300.h"
#include "platform/uDialogs.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace server {

namespace {

// The kinds of measurement the form generates (device types of the inputs)
// with their captions and the bounds of their offsets at first.
struct TGroupText {
    // Also the tail of the widgets' object names, spaces included: "String Voltage" gives
    // "cbString Voltage".
    const char *Caption;
    const char *Check;
    // Compared with the number KindOf reads from an input, so it has to match the device type
    // stored there.
    int Kind;
    // Kept as text because it goes straight into an edit field. FieldNumber parses whatever the
    // field holds when a run needs it.
    const char *Min;
    const char *Max;
};

// The order here sets the order of the boxes on the form, three to a row.
constexpr TGroupText GroupTexts[] = {
    {"Voltage", "Generate Voltage", 1, "-0.1", "0.1"},
    {"Impedance", "Generate Impedance", 5, "-100", "100"},
    {"Temperature", "Generate Temperature", 7, "-1.5", "1.5"},
    {"String Voltage", "Generate String Voltage", 3, "-0.1", "0.1"},
    {"String Current", "Generate String Current", 4, "0", "3"},
    {"String Temperature", "Generate String Temperature", 2, "-1.5", "1.5"},
};

// The values are column indexes of the input list, in the order of its header labels. colCount
// must stay last, as it is the number of columns.
enum TColumn { colID, colType, colMin, colAverage, colMax, colCount };

// Dates are counted in whole days from this one, so 1 January 1900 becomes 2.0. Adding 1 to the
// value moves it on by one day.
const QDate DayZero(1899, 12, 30);

TDateTime ToDateTime(const QDate &date)
{
    return TDateTime{static_cast<double>(DayZero.daysTo(date))};
}

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

// A number typed into a field; anything else raises the conversion error,
// also a value that is no finite number, which would store as garbage.
double FieldNumber(const QLineEdit &field)
{
    const std::string text = field.text().toStdString();
    const double value = KroStrToFloat(text);
    if (!std::isfinite(value))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

// Text that is not a number gives -1. No entry of GroupTexts has that kind, so such an input is
// listed but gets no generated values.
int KindOf(const TDeviceInput &input)
{
    int kind = -1;
    return TryStrToInt(input.GetDeviceType(), kind) ? kind : -1;
}

QString TypeText(const TDeviceInput &input)
{
    try {
        return Q(MeasTypeToDescription(KindOf(input), input.GetMBStringNum(), input.GetMBNum()));
    } catch (const std::exception &) {
        // A kind without a description: its number says what it is.
        return Q(input.GetDeviceType());
    }
}

} // namespace

// BuildWindow has to run first, because FormCreate fills the site box it makes. FormCreate is not
// wrapped in Guarded: a database error leaves the constructor and reaches the code that creates
// the form. Qt::Tool makes this a window of its own although it has a parent.
TFormSummaryGenerator::TFormSummaryGenerator(const TServerServices &services, platform::TDialogs &dialogs,
                                             std::uint32_t seed, QWidget *parent)
    : QWidget(parent, Qt::Tool), FDialogs(dialogs), FEngine(std::make_unique<TVeltoServerEngine>(services)),
      FRandom(seed)
{
    BuildWindow();
    FormCreate();
}

TFormSummaryGenerator::~TFormSummaryGenerator() = default;

void TFormSummaryGenerator::BuildWindow()
{
    setObjectName("FormSummaryGenerator");
    setWindowTitle("Summary Generator");
    setFont(QFont("Arial"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto *parameters = new QGroupBox("Parameters", this);
    auto *top = new QGridLayout(parameters);
    FSites = new QComboBox(parameters);
    FSites->setObjectName("cbSites");
    FSampleDate = new QDateEdit(QDate::currentDate(), parameters);
    FSampleDate->setObjectName("dtSampleDate");
    FSampleDate->setCalendarPopup(true);
    FStartDate = new QDateEdit(QDate::currentDate(), parameters);
    FStartDate->setObjectName("dtStartDate");
    FStartDate->setCalendarPopup(true);
    FCount = new QSpinBox(parameters);
    FCount->setObjectName("edCount");
    // A count of zero or below is accepted and generates no days.
    FCount->setRange(-100000, 100000);
    FCount->setValue(90);
    auto *load = new QPushButton("Load", parameters);
    load->setObjectName("ButtonLoad");
    auto *go = new QPushButton("Go", parameters);
    go->setObjectName("ButtonGo");
    top->addWidget(FSites, 0, 0, 1, 2);
    top->addWidget(new QLabel("Sample Date:", parameters), 1, 0);
    top->addWidget(FSampleDate, 1, 1);
    top->addWidget(new QLabel("Start Date", parameters), 2, 0);
    top->addWidget(FStartDate, 2, 1);
    top->addWidget(new QLabel("Count", parameters), 3, 0);
    top->addWidget(FCount, 3, 1);
    top->addWidget(load, 4, 0);
    top->addWidget(go, 4, 1);
    FStatus = new QPlainTextEdit(parameters);
    FStatus->setObjectName("mStatus");
    FStatus->setReadOnly(true);
    top->addWidget(FStatus, 0, 2, 5, 1);
    FList = new QTreeWidget(parameters);
    FList->setObjectName("lvInputs");
    FList->setRootIsDecorated(false);
    FList->setColumnCount(colCount);
    FList->setHeaderLabels({"ID", "Type", "Min", "Average", "Max"});
    FList->setColumnWidth(colType, 280);
    for (const int column : {colMin, colAverage, colMax})
        FList->setColumnWidth(column, 120);
    top->addWidget(FList, 5, 0, 1, 3);
    layout->addWidget(parameters);

    auto *edit = new QGroupBox("Edit", this);
    auto *editLayout = new QHBoxLayout(edit);
    const auto field = [&](const char *caption, const char *name) {
        editLayout->addWidget(new QLabel(caption, edit));
        auto *line = new QLineEdit(edit);
        line->setObjectName(name);
        editLayout->addWidget(line);
        return line;
    };
    FEditId = field("ID:", "edID");
    // The id is the key ButtonUpdateClick looks up, so it changes only through the selection of a
    // row or a new Load.
    FEditId->setReadOnly(true);
    FEditMin = field("Min:", "edMin");
    FEditAverage = field("Average:", "edAverage");
    FEditMax = field("Max:", "edMax");
    auto *update = new QPushButton("Update", edit);
    update->setObjectName("ButtonUpdate");
    editLayout->addWidget(update);
    layout->addWidget(edit);

    auto *offsets = new QGridLayout;
    int position = 0;
    for (const TGroupText &text : GroupTexts) {
        auto *group = new QGroupBox(text.Caption, this);
        auto *form = new QFormLayout(group);
        auto *generate = new QCheckBox(text.Check, group);
        generate->setObjectName(QString("cb") + text.Caption);
        generate->setChecked(true);
        auto *min = new QLineEdit(text.Min, group);
        min->setObjectName(QString("edMin") + text.Caption);
        auto *max = new QLineEdit(text.Max, group);
        max->setObjectName(QString("edMax") + text.Caption);
        form->addRow(generate);
        form->addRow("Min", min);
        form->addRow("Max", max);
        // Entry 0 goes to row 0, column 0, and entry 3 to 3 / 3 = 1 and 3 % 3 = 0, the start of
        // the second row.
        offsets->addWidget(group, position / 3, position % 3);
        // FGroups keeps plain pointers: the widgets belong to their group box and live as long as
        // the form. Nothing is added after this loop, so the pointers GroupOf returns stay valid.
        FGroups.push_back({text.Kind, generate, min, max});
        ++position;
    }
    layout->addLayout(offsets);

    // The handlers are wrapped because an exception must not pass from a slot into Qt's event
    // handling.
    connect(load, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonLoadClick(); }); });
    connect(go, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonGoClick(); }); });
    connect(update, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonUpdateClick(); }); });
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { RowSelected(); });
}

// Only reports the error and undoes nothing: whatever the action changed before it threw stays
// changed.
template <typename TAction>
void TFormSummaryGenerator::Guarded(TAction action)
{
    try {
        action();
    } catch (const std::exception &e) {
        FDialogs.MessageDlg(e.what(), platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
    }
}

void TFormSummaryGenerator::FormCreate()
{
    TCvR3300s controllers;
    FEngine->Sites().GetR3300sFromDB(controllers, false);
    // The controller's id travels as the item's data, and ButtonLoadClick reads it back from
    // there. With no controllers the current index stays -1, and both Load and Go return at once.
    for (const TCvR3300 *controller : controllers.Records())
        FSites->addItem(Q(controller->GetSiteName()), controller->GetR3300ID());
    if (FSites->count() > 0)
        FSites->setCurrentIndex(0);
}

void TFormSummaryGenerator::ButtonLoadClick()
{
    if (FSites->currentIndex() < 0)
        return;
    const int r3300Id = FSites->currentData().toInt();
    // A row of the last load is no longer there to edit.
    FList->clear();
    // Emptying the list can trigger RowSelected, which looks up the old summaries and writes into
    // these fields. So the list is cleared first, while the old records still exist, then the
    // fields, and the records last.
    for (QLineEdit *field : {FEditId, FEditMin, FEditAverage, FEditMax})
        field->clear();
    FDeviceInputIds.Clear();
    FDeviceInputs.Clear();
    // FStartingByInput points into FStartingSummaries, so the two have to be emptied together.
    FStartingSummaries.Clear();
    FStartingByInput.clear();
    // The id list drives the two queries after it: one fetches the inputs themselves, the other
    // their summaries for the sample date.
    FEngine->DeviceInputs().GetDeviceInputIDsForR3300(r3300Id, FDeviceInputIds, true);
    FEngine->DeviceInputs().GetDeviceInputsByID(FDeviceInputIds, &FDeviceInputs, true);
    FEngine->Measurements().GetDeviceInputsDateSpecificSummarys(FDeviceInputIds, FStartingSummaries,
                                                                ToDateTime(FSampleDate->date()));
    // try_emplace keeps the first summary if an input has more than one for the day.
    for (TDeviceInputSummary *summary : FStartingSummaries.Records())
        FStartingByInput.try_emplace(summary->GetDeviceInputID(), summary);
    // Gives each id without a summary a placeholder, so that the lookups in ShowInputs and
    // GenerateSummaries find an entry. An id that occurs twice gets only one, since the second
    // pass finds the first one's entry.
    for (int i = 0; i < FDeviceInputIds.Count(); ++i) {
        const int key = FDeviceInputIds.Get(i);
        if (FStartingByInput.contains(key))
            continue;
        TDeviceInputSummary &placeholder = *FStartingSummaries.Add();
        {
            // The inner block ends this update object once the fields are set, before the record
            // is entered in the map.
            const TItemUpdate made(placeholder, false);
            placeholder.SetDeviceInputID(key);
            placeholder.SetInputTime(TDateTime{0});
            placeholder.SetMin(0);
            placeholder.SetMax(0);
        }
        FStartingByInput.emplace(key, &placeholder);
        // These lines stay visible until the next Go clears the status box.
        Status("missing summary for device input id:" + QString::number(key));
    }
    ShowInputs();
}

// Works on what the last Load read. The site box is only checked for having a selection, so
// choosing another site has no effect until it is loaded, and without any Load the run saves zero
// summaries.
void TFormSummaryGenerator::ButtonGoClick()
{
    FStatus->clear();
    if (FSites->currentIndex() < 0)
        return;
    // Load gives every input a base, a placeholder where the sample day has
    // none, so a run never lacks one.
    Status("Generating Summaries...");
    // All days are built in memory before anything is saved, so an offset field that doesn't parse
    // throws here and nothing of the run reaches the database.
    GenerateSummaries();
    Status("Saving Summaries...");
    FEngine->Measurements().SaveSummaryData(FSummaries);
    Status("Saved:" + QString::number(FSummaries.Count()) + " Summaries");
}

void TFormSummaryGenerator::GenerateSummaries()
{
    FSummaries.Clear();
    TDateTime day = ToDateTime(FStartDate->date());
    for (int n = 0; n < FCount->value(); ++n) {
        // The day advances before it is used, so the start date itself gets no summary: a start of
        // 1 March with a count of 3 gives 2, 3 and 4 March.
        day = TDateTime{day.Value + 1};
        for (const TDeviceInput *input : FDeviceInputs.Records()) {
            TDeviceInputSummary &summary = *FSummaries.Add();
            const TItemUpdate made(summary, false);
            summary.SetInputTime(day);
            summary.SetDeviceInputID(input->GetDeviceInputID());
            const TOffsetGroup *group = GroupOf(KindOf(*input));
            // The record has already been added, so an input whose kind is unchecked or has no
            // group still gets one per day, with only its day and id set here. These count in the
            // "Saved" total: 90 days of 4 inputs make 360.
            if (!group || !group->Generate->isChecked())
                continue;
            // Each day starts again from the same base, so the values scatter around it and don't
            // drift as the days go on. Changes made with Update are included.
            const TDeviceInputSummary &base = *StartingSummary(input->GetDeviceInputID());
            // Each of the three values gets its own draw. The sum is made in double and then
            // narrowed to the float the record stores.
            summary.SetMin(static_cast<float>(base.GetMin() + RandomOffset(*group)));
            summary.SetAverage(static_cast<float>(base.GetAverage() + RandomOffset(*group)));
            summary.SetMax(static_cast<float>(base.GetMax() + RandomOffset(*group)));
        }
    }
}

double TFormSummaryGenerator::RandomOffset(const TOffsetGroup &group)
{
    const double min = FieldNumber(*group.Min);
    const double max = FieldNumber(*group.Max);
    // Bounds given the wrong way round still give a value between them.
    return min + std::uniform_real_distribution<double>(0, 1)(FRandom) * (max - min);
}

// Answers nullptr for a kind without a box on the form, which the caller treats like an unchecked
// one.
const TFormSummaryGenerator::TOffsetGroup *TFormSummaryGenerator::GroupOf(int kind) const
{
    for (const TOffsetGroup &group : FGroups)
        if (group.Kind == kind)
            return &group;
    return nullptr;
}

// Answers the stored record itself, so a change made through the pointer is seen by the list and
// by the next run. ShowInputs, RowSelected and GenerateSummaries use the result without a null
// check, so a change to Load must keep an entry for each input it lists.
TDeviceInputSummary *TFormSummaryGenerator::StartingSummary(int deviceInputId) const
{
    const auto found = FStartingByInput.find(deviceInputId);
    return found == FStartingByInput.end() ? nullptr : found->second;
}

// Changes the base values in memory only. Go uses them, but the next Load replaces them with what
// the database holds.
void TFormSummaryGenerator::ButtonUpdateClick()
{
    if (!FList->currentItem())
        return;
    const std::string key = FEditId->text().toStdString();
    int deviceInputId = 0;
    // An id field that is empty or not a number ends in the same message as an id that was not
    // loaded.
    TDeviceInputSummary *summary = TryStrToInt(key, deviceInputId) ? StartingSummary(deviceInputId) : nullptr;
    if (!summary) {
        FDialogs.ShowMessage("failed to fetch summary for id:" + key);
        return;
    }
    // All three read before any is set, so a bad one changes nothing.
    const double min = FieldNumber(*FEditMin);
    const double average = FieldNumber(*FEditAverage);
    const double max = FieldNumber(*FEditMax);
    summary->SetMin(static_cast<float>(min));
    summary->SetAverage(static_cast<float>(average));
    summary->SetMax(static_cast<float>(max));
    ShowInputs();
}

void TFormSummaryGenerator::RowSelected()
{
    const QTreeWidgetItem *row = FList->currentItem();
    // The selection signal can also arrive when no row is current.
    if (!row)
        return;
    const TDeviceInputSummary &summary = *StartingSummary(row->data(colID, Qt::UserRole).toInt());
    FEditId->setText(QString::number(summary.GetDeviceInputID()));
    FEditMin->setText(Q(KroSingleToStr(summary.GetMin())));
    FEditAverage->setText(Q(KroSingleToStr(summary.GetAverage())));
    FEditMax->setText(Q(KroSingleToStr(summary.GetMax())));
}

void TFormSummaryGenerator::ShowInputs()
{
    // The rows are about to be deleted and rebuilt, so the selection is remembered by position,
    // with -1 for none. After a Load it is -1, since the list was cleared beforehand; after an
    // Update it brings the edited row back.
    const int selected = FList->currentItem() ? FList->indexOfTopLevelItem(FList->currentItem()) : -1;
    // Holds back the list's signals until the function returns. Neither the clearing nor the
    // restored selection then runs RowSelected, and the edit fields keep what the user typed.
    const QSignalBlocker quiet(FList);
    FList->clear();
    for (const TDeviceInput *input : FDeviceInputs.Records()) {
        auto *row = new QTreeWidgetItem(FList);
        // The id is stored as a number besides the shown text, and RowSelected finds the summary
        // with it.
        row->setData(colID, Qt::UserRole, input->GetDeviceInputID());
        row->setText(colID, QString::number(input->GetDeviceInputID()));
        const TDeviceInputSummary &summary = *StartingSummary(input->GetDeviceInputID());
        row->setText(colType, TypeText(*input));
        row->setText(colMin, Q(KroSingleToStr(summary.GetMin())));
        row->setText(colAverage, Q(KroSingleToStr(summary.GetAverage())));
        row->setText(colMax, Q(KroSingleToStr(summary.GetMax())));
        // One value of exactly zero colours the whole row. Placeholders are caught by their zero
        // Min and Max, and so is a stored summary with a zero in it.
        if (summary.GetMin() == 0 || summary.GetAverage() == 0 || summary.GetMax() == 0)
            for (int column = colID; column < colCount; ++column)
                row->setBackground(column, Qt::red);
    }
    if (selected >= 0 && selected < FList->topLevelItemCount())
        FList->setCurrentItem(FList->topLevelItem(selected));
}

void TFormSummaryGenerator::Status(const QString &line)
{
    FStatus->appendPlainText(line);
}

} // namespace server
