#include "client/settings/uNewImport.h"

#include "KroShare/uArchive.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/settings/tests/ExportDialogWorld.h"
#include "importexport/tests/SiteStructureFiles.h"
#include "importexport/uExportArchivePassword.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/jobs/uImportJob.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>
#include <optional>

using namespace kroshare;
using namespace model;
using namespace importexport;

namespace {

const QColor Green(0x7F, 0xC5, 0x23);
const QColor Red(0xD8, 0x49, 0x36);

// One input of a configuration; a block number above 0 makes it a
// monoblock input (level 3).
void AddInput(TDeviceInputs &inputs, int stringNumber, int block, int deviceType)
{
    auto &input = *static_cast<TDeviceInput *>(inputs.Add());
    input.SetMBStringNum(stringNumber);
    input.SetMBNum(block);
    input.SetDeviceLevel(block > 0 ? 3 : 2);
    input.SetDeviceType(std::to_string(deviceType));
    input.SetDeviceName(block > 0 ? "Block " + std::to_string(block) : "String " + std::to_string(stringNumber));
    input.EndUpdate();
}

QString Names(std::initializer_list<int> types)
{
    QString text;
    for (const int type : types)
        text += QString::fromStdString(GetHeadlessName(type)) + QLatin1Char(',');
    return text;
}

// A row of the tree as the operator reads it.
struct TRow {
    QString Item;
    QString Local;
    QString Import;
    std::optional<QColor> Fill;
    bool operator==(const TRow &) const = default;
};

void PrintTo(const TRow &row, std::ostream *out)
{
    *out << row.Item.toStdString() << " | " << row.Local.toStdString() << " | " << row.Import.toStdString() << " | "
         << (row.Fill ? row.Fill->name().toStdString() : "none");
}

class NewImport : public ExportDialogWorld {
protected:
    static void SetUpTestSuite()
    {
        ExportDialogWorld::SetUpTestSuite();
        SiteStructureFiles::RegisterClasses();
    }

    std::unique_ptr<TfrmNewImport> Shown()
    {
        auto dialog = std::make_unique<TfrmNewImport>(nullptr);
        dialog->show();
        return dialog;
    }
    static std::vector<TRow> Rows(TfrmNewImport &dialog)
    {
        std::vector<TRow> rows;
        TVirtualStringTree &tree = *dialog.VSTConfiguration;
        for (TVirtualNode *node : tree.VisibleNodes())
            rows.push_back({tree.Text(*node, 0), tree.Text(*node, 1), tree.Text(*node, 2),
                            TfrmNewImport::NodeColour(dialog.Node(*node))});
        return rows;
    }
    // A site structure of the system name: strings 1 and 2 of two blocks.
    std::string SiteFile(const std::string &fileName, const std::string &siteName)
    {
        const std::string path = (Files / fileName).string();
        SiteStructureFiles::WriteSiteStructure(path, siteName);
        return path;
    }

    TTempFolder Files;
};

// Stored: string 1 (type 3) with blocks 1 to 3 (type 1), string 2 with
// block 1 (types 5 and 3), string 4. The file: string 1 with block 1 alike
// and block 2 of types 1 and 5, string 2 with block 1 of types 3 and 5 and a
// new block 2, and a new string 3.
TEST_F(NewImport, TheTreeShowsNewMissingAndDifferentItems)
{
    TDeviceInputs local;
    AddInput(local, 1, 0, 3);
    for (int block = 1; block <= 3; ++block)
        AddInput(local, 1, block, 1);
    AddInput(local, 2, 0, 3);
    AddInput(local, 2, 1, 5);
    AddInput(local, 2, 1, 3);
    AddInput(local, 4, 0, 3);
    TDeviceInputs import;
    AddInput(import, 1, 0, 3);
    AddInput(import, 1, 1, 1);
    AddInput(import, 1, 2, 1);
    AddInput(import, 1, 2, 5);
    AddInput(import, 2, 0, 3);
    AddInput(import, 2, 1, 3);
    AddInput(import, 2, 1, 5);
    AddInput(import, 2, 2, 1);
    AddInput(import, 3, 0, 3);
    AddInput(import, 3, 1, 1);

    const auto dialog = Shown();
    dialog->BuildTree(local, import);
    const std::vector<TRow> expected = {
        {"String 1 (2 differences)", Names({3}), Names({3}), std::nullopt},
        {"Block 1", Names({1}), Names({1}), std::nullopt},
        {"Block 2 (different)", Names({1}), Names({1, 5}), std::nullopt},
        {"Block 3 (missing)", Names({1}), "", Red},
        {"String 2 (different)", Names({3}), Names({3}), std::nullopt},
        {"Block 1", Names({5, 3}), Names({3, 5}), std::nullopt},
        {"Block 2 (new)", "", Names({1}), Green},
        {"String 4 (missing)", Names({3}), "", Red},
        {"String 3 (new)", "", Names({3}), Green},
        {"Block 1 (new)", "", Names({1}), Green},
    };
    EXPECT_EQ(Rows(*dialog), expected);

    dialog->resize(820, 520);
    SaveWindowShot(*dialog, "new-import-dialog");
}

// An input as a system's export holds it, with its stored device level.
template <typename TInput>
void AddFileInput(TItems &list, int key, int stringNumber, int block)
{
    TInput &input = SiteStructureFiles::AddInput<TInput>(list, key, stringNumber, block);
    TItemUpdate bracket(input);
    input.SetDeviceLevel(block > 0 ? 3 : 2);
}

// A zip under the client's password holding the site structure of "Alpha"
// as a later survey of it would export it: string 1 without its block 3
// and with an ohmic input on block 2, string 2 with a string current and a
// new block 4, and a new string 3 of two blocks.
std::string WriteAlphaSurvey(const std::filesystem::path &zip)
{
    TExportXMLWriter writer;
    TExportItem &item = writer.ExportItem();
    auto &r3300 = *item.GetCvR3300s().Add();
    {
        TItemUpdate bracket(r3300, false);
        r3300.SetR3300ID(7);
        r3300.SetSiteName("Alpha");
        r3300.SetMonitorType(1);
    }
    int key = 100;
    const auto string = [&](int stringNumber, std::initializer_list<int> blocks) {
        AddFileInput<TDeviceInputStringVoltage>(item.GetDeviceInputStringVoltages(), key++, stringNumber, 0);
        for (const int block : blocks)
            AddFileInput<TDeviceInputMonoblockVoltage>(item.GetDeviceInputMonoblockVoltages(), key++, stringNumber,
                                                       block);
    };
    string(1, {1, 2});
    AddFileInput<TDeviceInputImpedance>(item.GetDeviceInputImpedances(), key++, 1, 2);
    string(2, {1, 2, 3, 4});
    AddFileInput<TDeviceInputCurrent>(item.GetDeviceInputCurrents(), key++, 2, 0);
    string(3, {1, 2});
    const std::filesystem::path xml = zip.parent_path() / "SITE STRUCTURE.xml";
    writer.SaveToFile(xml.string());

    TZipArchiveWriter archive(zip.string(), std::string(DefaultImportZipPassword));
    archive.AddFile(xml.string());
    archive.Save();
    std::filesystem::remove(xml);
    return zip.string();
}

// The operator opens a zip of a stored system's name through "Open": the
// tree sets the server's configuration of that system beside the file's,
// with its new, missing and different blocks. The grab is the dialog at
// its own size, as the operator first sees it.
TEST_F(NewImport, AnOpenedZipShowsTheStoredSystemBesideTheFile)
{
    const auto dialog = Shown();
    Dialogs->AnswerFile(WriteAlphaSurvey(Files / "alpha-survey.zip"));
    dialog->Button2->click();
    ASSERT_TRUE(Dialogs->Messages().empty()) << Dialogs->Messages().front();
    EXPECT_EQ(dialog->FileName(), (Files / "alpha-survey.zip").string());
    EXPECT_EQ(dialog->cbSites->Selected(), Seed().Alpha);
    EXPECT_TRUE(dialog->btnImport->isEnabled());
    const std::vector<TRow> expected = {
        {"String 1 (2 differences)", Names({3}), Names({3}), std::nullopt},
        {"Block 1", Names({1}), Names({1}), std::nullopt},
        {"Block 2 (different)", Names({1}), Names({1, 5}), std::nullopt},
        {"Block 3 (missing)", Names({1}), "", Red},
        {"String 2 (2 differences)", Names({3}), Names({3, 4}), std::nullopt},
        {"Block 1", Names({1}), Names({1}), std::nullopt},
        {"Block 2", Names({1}), Names({1}), std::nullopt},
        {"Block 3", Names({1}), Names({1}), std::nullopt},
        {"Block 4 (new)", "", Names({1}), Green},
        {"String 3 (new)", "", Names({3}), Green},
        {"Block 1 (new)", "", Names({1}), Green},
        {"Block 2 (new)", "", Names({1}), Green},
    };
    EXPECT_EQ(Rows(*dialog), expected);

    QCoreApplication::processEvents();
    SaveWindowShot(*dialog, "new-import-dialog-opened");

    // A coloured row is filled from its left edge, under the expander and
    // the indent too.
    TVirtualStringTree &tree = *dialog->VSTConfiguration;
    const QImage shot = tree.viewport()->grab().toImage();
    const std::vector<TVirtualNode *> nodes = tree.VisibleNodes();
    const auto leftEdge = [&](std::size_t row) {
        return shot.pixelColor(1, tree.visualRect(tree.IndexOfNode(*nodes.at(row), 0)).center().y());
    };
    EXPECT_EQ(leftEdge(3), Red);
    EXPECT_EQ(leftEdge(9), Green);
    EXPECT_EQ(leftEdge(0), tree.palette().color(QPalette::Base));

    // A wider dialog widens the file's column to the tree's right edge.
    dialog->resize(1000, dialog->height());
    QCoreApplication::processEvents();
    const QHeaderView &header = *tree.header();
    EXPECT_EQ(header.sectionViewportPosition(2) + header.sectionSize(2), tree.viewport()->width());
}

// Without a stored configuration (no system chosen) every item of the file
// is new.
TEST_F(NewImport, WithoutASystemEveryItemIsNew)
{
    TDeviceInputs import;
    AddInput(import, 1, 0, 3);
    AddInput(import, 1, 1, 1);
    AddInput(import, 2, 0, 3);
    const auto dialog = Shown();
    dialog->BuildTree(TDeviceInputs(), import);
    const std::vector<TRow> expected = {
        {"String 1 (new)", "", Names({3}), Green},
        {"Block 1 (new)", "", Names({1}), Green},
        {"String 2 (new)", "", Names({3}), Green},
    };
    EXPECT_EQ(Rows(*dialog), expected);
}

TEST_F(NewImport, DeviceTypesMatchInAnyOrder)
{
    const auto types = [](std::initializer_list<int> list) {
        TItemTypes item;
        for (const int type : list)
            item.AddDeviceType(type);
        return item;
    };
    const TItemTypes a = types({5, 3});
    const TItemTypes b = types({3, 5});
    const TItemTypes twice = types({3, 5, 3});
    const TItemTypes c = types({3});
    const TItemTypes d = types({3, 4});
    EXPECT_TRUE(CompareDeviceTypes(&a, &b));
    EXPECT_TRUE(CompareDeviceTypes(&a, &twice));
    EXPECT_FALSE(CompareDeviceTypes(&a, &c));
    EXPECT_FALSE(CompareDeviceTypes(&a, &d));
    EXPECT_FALSE(CompareDeviceTypes(&a, nullptr));
    EXPECT_FALSE(CompareDeviceTypes(nullptr, nullptr));
}

TEST_F(NewImport, TheParametersFollowTheTwoBoxes)
{
    const auto dialog = Shown();
    EXPECT_EQ(dialog->cbBackup->text().toStdString(), "Back up database before import");
    EXPECT_EQ(dialog->cbOverwrite->text().toStdString(), "Overwrite existing data");
    struct TCase {
        bool Backup;
        bool Overwrite;
        std::string Text;
    };
    const TCase cases[] = {
        {false, false, "[Import]\r\nDatabaseBackup=0\r\nOverwriteDuplicates=0\r\n"},
        {true, false, "[Import]\r\nDatabaseBackup=1\r\nOverwriteDuplicates=0\r\n"},
        {false, true, "[Import]\r\nDatabaseBackup=0\r\nOverwriteDuplicates=1\r\n"},
        {true, true, "[Import]\r\nDatabaseBackup=1\r\nOverwriteDuplicates=1\r\n"},
    };
    for (const TCase &c : cases) {
        dialog->cbBackup->setChecked(c.Backup);
        dialog->cbOverwrite->setChecked(c.Overwrite);
        EXPECT_EQ(dialog->ImportParameters(), c.Text);
    }
}

// A file of a stored system's name selects it and goes to its key; one of
// an unknown name goes to a new system (-1) even after a system is picked,
// until "Import in to existing site" is checked.
TEST_F(NewImport, OpeningAFileChoosesTheSystemOfItsName)
{
    const auto dialog = Shown();
    EXPECT_FALSE(dialog->btnImport->isEnabled());
    Dialogs->AnswerFile(SiteFile("alpha.xml", "ALPHA"));
    dialog->Button2->click();
    ASSERT_TRUE(Dialogs->Messages().empty()) << Dialogs->Messages().front();
    EXPECT_TRUE(dialog->rbExisting->isChecked());
    EXPECT_TRUE(dialog->rbNew->isHidden());
    EXPECT_EQ(dialog->cbSites->Selected(), Seed().Alpha);
    EXPECT_EQ(dialog->ImportR3300ID(), Seed().Alpha);
    EXPECT_TRUE(dialog->btnImport->isEnabled());
    // Alpha stores three blocks per string, the file two.
    const std::vector<TRow> rows = Rows(*dialog);
    ASSERT_EQ(rows.size(), 8U);
    EXPECT_TRUE(rows[3].Item.startsWith(QStringLiteral("Block 3 (missing)")));
    EXPECT_EQ(rows[3].Fill, Red);

    dialog->OpenFile(SiteFile("gamma.xml", "Gamma"));
    EXPECT_TRUE(dialog->rbNew->isChecked());
    EXPECT_FALSE(dialog->rbNew->isHidden());
    EXPECT_EQ(dialog->pnNewSite->text().toStdString(), "Gamma");
    EXPECT_EQ(dialog->ImportR3300ID(), -1);
    dialog->cbSites->SetCurrentPrimaryKey(Seed().Beta);
    emit dialog->cbSites->activated(dialog->cbSites->currentIndex());
    EXPECT_EQ(dialog->ImportR3300ID(), -1);
    dialog->rbExisting->click();
    EXPECT_EQ(dialog->ImportR3300ID(), Seed().Beta);
}

// A file that cannot be read is reported and forgotten: "Import" needs
// another successful "Open", and the tree keeps the earlier file's rows.
TEST_F(NewImport, AFailedOpenForgetsTheFile)
{
    const auto dialog = Shown();
    dialog->OpenFile(SiteFile("alpha.xml", "Alpha"));
    const std::vector<TRow> before = Rows(*dialog);
    const std::string broken = (Files / "notes.txt").string();
    std::ofstream(broken) << "no configuration";
    dialog->OpenFile(broken);
    ASSERT_EQ(Dialogs->Messages().size(), 1U);
    EXPECT_EQ(Dialogs->Messages()[0].rfind("Error opening file to import:Unknown file format:", 0), 0U)
        << Dialogs->Messages()[0];
    EXPECT_EQ(dialog->FileName(), "");
    EXPECT_FALSE(dialog->btnImport->isEnabled());
    EXPECT_EQ(Rows(*dialog), before);
}

// "Import" saves the job for the chosen system with the options, then
// closes.
TEST_F(NewImport, ImportSavesTheJob)
{
    const auto dialog = Shown();
    const std::string path = SiteFile("alpha-import.xml", "Alpha");
    dialog->OpenFile(path);
    dialog->cbBackup->setChecked(true);
    dialog->btnImport->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << ::testing::PrintToString(Dialogs->Messages());
    const std::unique_ptr<TImportJob> stored = TImportJob::Create();
    TImportJob &job = *stored;
    TClientImportManager::Singleton().GetImportJob(dialog->ImportJobID(), job);
    ASSERT_EQ(job.GetImportJobID(), dialog->ImportJobID());
    EXPECT_EQ(job.GetFileName(), path);
    EXPECT_EQ(job.GetFileNameList(), "alpha-import.xml");
    EXPECT_EQ(job.GetFilesCount(), 1);
    EXPECT_EQ(job.GetFilesSize(), static_cast<float>(std::filesystem::file_size(path)));
    EXPECT_EQ(job.GetR3300ID(), Seed().Alpha);
    EXPECT_EQ(job.GetParameters(), "[Import]\r\nDatabaseBackup=1\r\nOverwriteDuplicates=0\r\n");
}

// A file of that name waiting in the server's import folder would be
// replaced by the upload: refused, nothing saved, the dialog open.
TEST_F(NewImport, AFileAlreadyQueuedIsRefused)
{
    const auto dialog = Shown();
    const std::string path = SiteFile("queued.xml", "Alpha");
    std::filesystem::copy_file(path, ImportFolder() / "queued.xml");
    dialog->OpenFile(path);
    TImportJobs before;
    TClientImportManager::Singleton().GetImportJobs(before);
    dialog->btnImport->click();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Import file already in Import Queue"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->ImportJobID(), 0);
    TClientImportManager::Singleton().UpdateImportJobs();
    TImportJobs after;
    TClientImportManager::Singleton().GetImportJobs(after);
    EXPECT_EQ(after.Count(), before.Count());
}

} // namespace
