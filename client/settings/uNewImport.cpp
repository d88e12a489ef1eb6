#include "client/settings/uNewImport.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/shell/uClientSecrets.h"
#include "importexport/uImportFileReader.h"
#include "importexport/uSiteConfigurationDetails.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/jobs/uImportJob.h"
#include "model/sites/uCvR3300.h"
#include "platform/uDialogs.h"
#include "protocol/uCvServerModule.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace importexport;

namespace {

// The device level of a monoblock input.
constexpr int MonoblockLevel = 3;
constexpr int ItemColumn = 0;
constexpr int LocalColumn = 1;
constexpr int ImportColumn = 2;
constexpr int ItemColumnWidth = 150;
// The state of a job requested and waiting for its upload.
constexpr int RequestedState = 1;
const QColor NewColour(0x7F, 0xC5, 0x23);
const QColor MissingColour(0xD8, 0x49, 0x36);

std::string TypesKey(int stringNumber, int blockNumber)
{
    return std::to_string(stringNumber) + "-" + std::to_string(blockNumber);
}

const TItemTypes *Find(const TItemTypesList &types, int stringNumber, int blockNumber)
{
    const auto found = types.find(TypesKey(stringNumber, blockNumber));
    return found == types.end() ? nullptr : found->second.get();
}

std::vector<int> Sorted(const TIntegerList &list)
{
    std::vector<int> values;
    for (int i = 0; i < list.Count(); ++i)
        values.push_back(list.Get(i));
    std::sort(values.begin(), values.end());
    return values;
}

QString HeadlessNames(const TItemTypes *types)
{
    QString text;
    if (!types)
        return text;
    for (int i = 0; i < types->FDeviceTypes.Count(); ++i)
        text += QString::fromStdString(GetHeadlessName(types->FDeviceTypes.Get(i))) + QLatin1Char(',');
    return text;
}

bool SameText(const std::string &a, const std::string &b)
{
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Node data: the row's index in the dialog's node list.
using TNodeIndex = int;

// The configuration tree, whose coloured rows are filled from their left
// edge: the area of the expander and the indent too, not from the text on.
// Window thread only.
class TConfigurationTree : public TVirtualStringTree {
public:
    using TRowColourEvent = std::function<std::optional<QColor>(TVirtualNode &node)>;

    TConfigurationTree(QWidget *parent, TRowColourEvent rowColour)
        : TVirtualStringTree(parent), FRowColour(std::move(rowColour))
    {
        OnBeforeCellPaint = [this](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int,
                                   const QRect &cellRect) { Fill(painter, node, cellRect); };
    }

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override
    {
        // A selected row keeps its highlight there, as in its cells.
        if (TVirtualNode *node = NodeOfIndex(index); node && !selectionModel()->isSelected(index))
            Fill(*painter, *node, rect);
        TVirtualStringTree::drawBranches(painter, rect, index);
    }

private:
    void Fill(QPainter &painter, TVirtualNode &node, const QRect &rect) const
    {
        if (const std::optional<QColor> colour = FRowColour(node))
            painter.fillRect(rect, *colour);
    }

    TRowColourEvent FRowColour;
};

} // namespace

void TItemTypes::AddDeviceType(int deviceType)
{
    if (FDeviceTypes.IndexOf(deviceType) < 0)
        FDeviceTypes.Add(deviceType);
}

void BuildTypes(const TDeviceInputs &inputs, TItemTypesList &types)
{
    for (const TDeviceInput *input : inputs.Records()) {
        const int stringNumber = input->GetMBStringNum();
        const int blockNumber = input->GetDeviceLevel() == MonoblockLevel ? input->GetMBNum() : 0;
        std::unique_ptr<TItemTypes> &item = types[TypesKey(stringNumber, blockNumber)];
        if (!item)
            item = std::make_unique<TItemTypes>();
        item->FName = input->GetDeviceName();
        item->FDescription = input->GetDeviceDescription();
        item->FStringNumber = stringNumber;
        item->FBlockNumber = blockNumber;
        item->AddDeviceType(std::stoi(input->GetDeviceType()));
    }
}

bool CompareDeviceTypes(const TItemTypes *a, const TItemTypes *b)
{
    if (!a || !b || a->FDeviceTypes.Count() != b->FDeviceTypes.Count())
        return false;
    return Sorted(a->FDeviceTypes) == Sorted(b->FDeviceTypes);
}

TfrmNewImport::TfrmNewImport(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto Imports"));
    ShowTitleBar(QStringLiteral("New Import"), QPixmap());

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(8, 8, 8, 8);

    gbFiles = new QGroupBox(QStringLiteral("Import Files"), pnBody);
    auto *filesLayout = new QHBoxLayout(gbFiles);
    Button2 = new QPushButton(QStringLiteral("Open"), gbFiles);
    Button2->setObjectName(QStringLiteral("Button2"));
    cbBackup = new QCheckBox(QStringLiteral("Back up database before import"), gbFiles);
    cbBackup->setObjectName(QStringLiteral("cbBackup"));
    cbOverwrite = new QCheckBox(QStringLiteral("Overwrite existing data"), gbFiles);
    cbOverwrite->setObjectName(QStringLiteral("cbOverwrite"));
    filesLayout->addWidget(Button2);
    filesLayout->addWidget(cbBackup);
    filesLayout->addWidget(cbOverwrite);
    filesLayout->addStretch(1);
    body->addWidget(gbFiles);

    gbMonitor = new QGroupBox(QStringLiteral("Monitor"), pnBody);
    auto *monitorLayout = new QHBoxLayout(gbMonitor);
    auto *existing = new QVBoxLayout;
    rbExisting = new QRadioButton(QStringLiteral("Import in to existing site"), gbMonitor);
    rbExisting->setObjectName(QStringLiteral("rbExisting"));
    rbExisting->setChecked(true);
    auto *pnSites = new QFrame(gbMonitor);
    auto *sitesLayout = new QHBoxLayout(pnSites);
    sitesLayout->setContentsMargins(0, 0, 0, 0);
    cbSites = new TCvR3300Combobox(pnSites);
    cbSites->setObjectName(QStringLiteral("cbSites"));
    cbSites->setFixedSize(223, 21);
    cbSites->setFont(QFont());
    sitesLayout->addWidget(cbSites);
    existing->addWidget(rbExisting);
    existing->addWidget(pnSites);
    auto *created = new QVBoxLayout;
    rbNew = new QRadioButton(QStringLiteral("Import in to new site"), gbMonitor);
    rbNew->setObjectName(QStringLiteral("rbNew"));
    pnNewSite = new QLabel(gbMonitor);
    pnNewSite->setObjectName(QStringLiteral("pnNewSite"));
    pnNewSite->setFixedSize(223, 21);
    pnNewSite->setFrameShape(QFrame::StyledPanel);
    created->addWidget(rbNew);
    created->addWidget(pnNewSite);
    monitorLayout->addLayout(existing);
    monitorLayout->addLayout(created);
    monitorLayout->addStretch(1);
    body->addWidget(gbMonitor);

    gbConfiguration = new QGroupBox(QStringLiteral("Configuration"), pnBody);
    auto *configurationLayout = new QVBoxLayout(gbConfiguration);
    VSTConfiguration =
        new TConfigurationTree(gbConfiguration, [this](TVirtualNode &node) { return NodeColour(Node(node)); });
    VSTConfiguration->setObjectName(QStringLiteral("VSTConfiguration"));
    VSTConfiguration->SetNodeDataSize(sizeof(TNodeIndex));
    VSTConfiguration->SetColumns(
        {QStringLiteral("Item"), QStringLiteral("Local Configuration"), QStringLiteral("Import Configuration")});
    VSTConfiguration->setColumnWidth(ItemColumn, ItemColumnWidth);
    VSTConfiguration->setColumnWidth(LocalColumn, 300);
    VSTConfiguration->setColumnWidth(ImportColumn, 300);
    // A wider dialog widens the file's column instead of leaving a blank
    // strip beside it.
    VSTConfiguration->header()->setStretchLastSection(true);
    VSTConfiguration->OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) {
        return NodeText(Node(node), column);
    };
    configurationLayout->addWidget(VSTConfiguration);
    body->addWidget(gbConfiguration, 1);

    btnImport = AddCommandButton(QStringLiteral("Import"), "btnImport");
    btnCancel = AddCommandButton(QStringLiteral("Cancel"), "btnCancel");
    // Nothing to import until a file opened.
    btnImport->setEnabled(false);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rbExisting, &QRadioButton::clicked, this, [this] { SiteChanged(); });
    connect(cbSites, &QComboBox::activated, this, [this] { SiteChanged(); });

    cbSites->SetSelectSiteListItem(true);
    cbSites->SetAllSitesListItem(false);
    cbSites->SetAutoUpdate(true);
    if (TCvR3300GuiMgr::SingletonExists())
        cbSites->SetR3300s(&TCvR3300GuiMgr::Singleton().GetR3300s());
    resize(800, 560);
}

TfrmNewImport::~TfrmNewImport() = default;

void TfrmNewImport::Button2Click()
{
    const std::optional<std::string> path = ClientDialogs()->OpenFileName(
        {.Title = "Open", .Filter = "Import files (*.xml *.zip *.7z);;All files (*)"});
    if (path)
        OpenFile(*path);
}

void TfrmNewImport::OpenFile(const std::string &path)
{
    try {
        auto details = std::make_unique<TSiteConfigurationDetails>();
        TImportFileReader(LoadClientSecrets().ImportZipPassword).LoadConfiguration(path, *details);
        FImport = std::move(details);
        FFileName = path;
        btnImport->setEnabled(true);
        SelectExistingSite(FImport->SiteName());
        ShowConfigurations();
    } catch (const std::exception &e) {
        // Neither the failed file nor the earlier one whose tree still
        // shows can be imported until an "Open" succeeds.
        FFileName.clear();
        btnImport->setEnabled(false);
        ClientDialogs()->MessageDlg(std::string("Error opening file to import:") + e.what(),
                                    platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
    }
}

void TfrmNewImport::SelectExistingSite(const std::string &siteName)
{
    rbExisting->setEnabled(false);
    rbNew->setEnabled(false);
    rbNew->hide();
    pnNewSite->hide();
    TCvR3300s systems;
    if (TCvR3300GuiMgr::SingletonExists())
        TCvR3300GuiMgr::Singleton().GetR3300sCopy(systems);
    const TCvR3300 *match = nullptr;
    for (const TCvR3300 *system : systems.Records())
        if (SameText(system->GetSiteName(), siteName))
            match = system;
    if (!match) {
        rbExisting->setEnabled(true);
        rbNew->setEnabled(true);
        rbNew->show();
        pnNewSite->show();
        rbNew->setChecked(true);
        pnNewSite->setText(QString::fromStdString(siteName));
        return;
    }
    rbExisting->setEnabled(true);
    rbExisting->setChecked(true);
    cbSites->SetCurrentPrimaryKey(match->GetR3300ID());
}

void TfrmNewImport::SiteChanged()
{
    try {
        ShowConfigurations();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

void TfrmNewImport::LoadLocalConfiguration()
{
    FLocalR3300 = TCvR3300::Create();
    FLocalInputs = std::make_unique<TDeviceInputs>();
    const int key = cbSites->Selected();
    if (key <= 0)
        return;
    if (std::unique_ptr<TCvR3300> stored = ServerCalls().GetR3300(key))
        FLocalR3300 = std::move(stored);
    TIntegerList ids;
    ServerCalls().GetDeviceInputIDsForR3300(key, ids);
    ServerCalls().GetDeviceInputsByID(ids, *FLocalInputs);
}

void TfrmNewImport::ShowConfigurations()
{
    LoadLocalConfiguration();
    const TDeviceInputs none;
    BuildTree(*FLocalInputs, FImport ? FImport->DeviceInputs() : none);
}

int TfrmNewImport::AddNode(TVirtualNode *parent, TConfigurationNode node)
{
    FNodes.push_back(std::move(node));
    const TNodeIndex index = static_cast<int>(FNodes.size()) - 1;
    VSTConfiguration->SetNodeData(*VSTConfiguration->AddChild(parent), index);
    return index;
}

void TfrmNewImport::BuildTree(const TDeviceInputs &local, const TDeviceInputs &import)
{
    VSTConfiguration->BeginUpdate();
    VSTConfiguration->Clear();
    FNodes.clear();
    FLocalTypes.clear();
    FImportTypes.clear();
    BuildTypes(local, FLocalTypes);
    BuildTypes(import, FImportTypes);

    std::vector<int> strings;
    for (const TDeviceInputs *inputs : {&local, &import})
        for (const TDeviceInput *input : inputs->Records())
            if (std::ranges::find(strings, input->GetMBStringNum()) == strings.end())
                strings.push_back(input->GetMBStringNum());

    const auto mark = [](TConfigurationNode &node) {
        node.New = !node.Local;
        node.Missing = !node.Import;
    };
    for (const int s : strings) {
        TConfigurationNode stringNode{.Name = "String " + std::to_string(s),
                                      .Import = Find(FImportTypes, s, 0),
                                      .Local = Find(FLocalTypes, s, 0)};
        // The row's node goes in first; its counts are final once its blocks
        // are in.
        const int stringIndex = AddNode(nullptr, stringNode);
        TVirtualNode *parent = VSTConfiguration->RootChild(VSTConfiguration->RootNodeCount() - 1);

        std::set<int> blocks;
        for (const TDeviceInputs *inputs : {&local, &import})
            for (const TDeviceInput *input : inputs->Records())
                if (input->GetMBStringNum() == s && input->GetMBNum() > 0)
                    blocks.insert(input->GetMBNum());
        for (const int b : blocks) {
            TConfigurationNode block{.Name = "Block " + std::to_string(b),
                                     .Import = Find(FImportTypes, s, b),
                                     .Local = Find(FLocalTypes, s, b)};
            mark(block);
            if (!CompareDeviceTypes(block.Local, block.Import)) {
                block.Different = true;
                block.Differences = 1;
                ++FNodes[stringIndex].Differences;
            }
            AddNode(parent, std::move(block));
        }
        TConfigurationNode &row = FNodes[stringIndex];
        if (!CompareDeviceTypes(row.Local, row.Import))
            ++row.Differences;
        mark(row);
        row.Different = row.Differences > 0;
    }
    VSTConfiguration->EndUpdate();
    VSTConfiguration->expandAll();
    // A count of differences must not be cut off.
    VSTConfiguration->resizeColumnToContents(ItemColumn);
    VSTConfiguration->setColumnWidth(ItemColumn, std::max(ItemColumnWidth, VSTConfiguration->columnWidth(ItemColumn)));
}

const TConfigurationNode &TfrmNewImport::Node(TVirtualNode &node) const
{
    return FNodes.at(VSTConfiguration->NodeData<TNodeIndex>(node));
}

QString TfrmNewImport::NodeText(const TConfigurationNode &node, int column) const
{
    switch (column) {
    case ItemColumn: {
        QString text = QString::fromStdString(node.Name);
        if (node.New)
            text += QStringLiteral(" (new)");
        else if (node.Missing)
            text += QStringLiteral(" (missing)");
        else if (node.Differences == 1)
            text += QStringLiteral(" (different)");
        else if (node.Differences > 1)
            text += QStringLiteral(" (%1 differences)").arg(node.Differences);
        return text;
    }
    case LocalColumn:
        return HeadlessNames(node.Local);
    case ImportColumn:
        return HeadlessNames(node.Import);
    default:
        return {};
    }
}

std::optional<QColor> TfrmNewImport::NodeColour(const TConfigurationNode &node)
{
    if (!node.Local)
        return NewColour;
    if (!node.Import)
        return MissingColour;
    return std::nullopt;
}

int TfrmNewImport::ImportR3300ID() const
{
    if (rbExisting->isChecked() && cbSites->Selected() > 0)
        return cbSites->Selected();
    return -1;
}

std::string TfrmNewImport::ImportParameters() const
{
    return std::string("[Import]\r\n") + "DatabaseBackup=" + (cbBackup->isChecked() ? "1" : "0") + "\r\n" +
           "OverwriteDuplicates=" + (cbOverwrite->isChecked() ? "1" : "0") + "\r\n";
}

void TfrmNewImport::btnImportClick()
{
    if (FFileName.empty())
        return;
    try {
        // The upload's first block would replace a file of that name that
        // another job still waits to import.
        if (ServerCalls().ImportFileExists(std::filesystem::path(FFileName).filename().string())) {
            ClientDialogs()->MessageDlg("Import file already in Import Queue", platform::TMsgDlgType::Error,
                                        platform::TMsgDlgButtons::Ok);
            return;
        }
        AddImport();
    } catch (const std::exception &e) {
        ReportClientException(e);
        return;
    }
    accept();
}

void TfrmNewImport::AddImport()
{
    const std::filesystem::path path(FFileName);
    const std::unique_ptr<TImportJob> job = TImportJob::Create();
    job->SetFileName(FFileName);
    job->SetState(RequestedState);
    const TDateTime now = Now();
    job->SetRequestTime(now);
    job->SetEndTime(IncMonth(now, -1));
    job->SetFileNameList(path.filename().string());
    job->SetFilesCount(1);
    job->SetFilesSize(static_cast<float>(std::filesystem::file_size(path)));
    job->SetR3300ID(ImportR3300ID());
    job->SetParameters(ImportParameters());
    job->EndUpdate();
    TClientImportManager::Singleton().GenerateImport(*job);
    FImportJobID = job->GetImportJobID();
}
