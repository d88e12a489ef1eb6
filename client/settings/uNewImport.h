#pragma once

#include "KroShare/uIntegerList.h"
#include "client/foundation/uVeltoDialog.h"

#include <QColor>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace model {
class TCvR3300;
class TDeviceInputs;
} // namespace model

namespace importexport {
class TSiteConfigurationDetails;
} // namespace importexport

using namespace kroshare;

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TCvR3300Combobox;
class TVirtualNode;
class TVirtualStringTree;

// One string (block 0) or one block of a configuration: the name and
// description of the last device input seen for it and its distinct device
// types. Plain data; any thread that owns it.
class TItemTypes {
public:
    std::string FName;
    std::string FDescription;
    int FStringNumber = 0;
    int FBlockNumber = 0;
    TIntegerList FDeviceTypes;

    // Adds the type unless it is listed.
    void AddDeviceType(int deviceType);
};

// A configuration's item types keyed by "<string>-<block>".
using TItemTypesList = std::map<std::string, std::unique_ptr<TItemTypes>>;

// The item types of the inputs, added to `types`: a monoblock input (level
// 3) counts for its block, every other input for its string.
void BuildTypes(const model::TDeviceInputs &inputs, TItemTypesList &types);
// Whether both are present and hold the same device types in any order.
bool CompareDeviceTypes(const TItemTypes *a, const TItemTypes *b);

// One row of the configuration tree: a string or one of its blocks as the
// server stores it (local) and as the import file has it.
struct TConfigurationNode {
    std::string Name;
    int Differences = 0;
    bool New = false;
    bool Missing = false;
    bool Different = false;
    const TItemTypes *Import = nullptr;
    const TItemTypes *Local = nullptr;
};

// "New Import": the full import dialog of an administrator. It opens an
// import file, shows the file's string and monoblock configuration beside
// the one stored for the chosen system, and hands the import to the client
// import manager, which saves the job and uploads the file. Created, shown
// once modally and freed by its owner; window thread only.
class TfrmNewImport : public TVeltoDialog {
public:
    explicit TfrmNewImport(QWidget *owner);
    ~TfrmNewImport() override;

    // Asks for a file and opens it.
    void Button2Click();
    // Reads the file's site configuration and shows it; a file that cannot
    // be read is shown as an error, forgotten, and leaves the dialog as it
    // was.
    void OpenFile(const std::string &path);
    // The picker's and the radio buttons' handler.
    void SiteChanged();
    // Loads the picker's system from the server and rebuilds the tree.
    void ShowConfigurations();
    // Rebuilds the tree from the stored and the file's inputs.
    void BuildTree(const model::TDeviceInputs &local, const model::TDeviceInputs &import);
    // Refuses, with a message, a file whose name waits in the server's
    // import folder; else hands the import over and closes with OK.
    void btnImportClick();

    // The opened file; empty until an "Open" succeeded.
    const std::string &FileName() const { return FFileName; }
    // The key the job goes to: -1 for a new system.
    int ImportR3300ID() const;
    // The job's parameter text.
    std::string ImportParameters() const;
    int ImportJobID() const { return FImportJobID; }

    const std::vector<TConfigurationNode> &Nodes() const { return FNodes; }
    const TConfigurationNode &Node(TVirtualNode &node) const;
    QString NodeText(const TConfigurationNode &node, int column) const;
    // The fill of the node's cells; none for one present on both sides.
    static std::optional<QColor> NodeColour(const TConfigurationNode &node);

    QGroupBox *gbFiles;
    QPushButton *Button2;
    QCheckBox *cbBackup;
    QCheckBox *cbOverwrite;
    QGroupBox *gbMonitor;
    QRadioButton *rbExisting;
    QRadioButton *rbNew;
    TCvR3300Combobox *cbSites;
    QLabel *pnNewSite;
    QGroupBox *gbConfiguration;
    TVirtualStringTree *VSTConfiguration;
    QPushButton *btnImport;
    QPushButton *btnCancel;

private:
    void SelectExistingSite(const std::string &siteName);
    void LoadLocalConfiguration();
    int AddNode(TVirtualNode *parent, TConfigurationNode node);
    void AddImport();

    std::string FFileName;
    // The opened file's system record and device inputs.
    std::unique_ptr<importexport::TSiteConfigurationDetails> FImport;
    std::unique_ptr<model::TCvR3300> FLocalR3300;
    std::unique_ptr<model::TDeviceInputs> FLocalInputs;
    TItemTypesList FImportTypes;
    TItemTypesList FLocalTypes;
    std::vector<TConfigurationNode> FNodes;
    int FImportJobID = 0;
};
