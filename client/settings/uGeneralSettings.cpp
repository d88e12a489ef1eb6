/*
 * Builds the client's settings dialog, fills its controls from the in-memory settings and writes
 * them back on acceptance. The constructor creates the pages first, since the values are put into
 * their controls, and the section tree then drives the page stack by index. Sound clicks change
 * the shared settings at once, while btnOkClick lays the controls over a fresh copy and stores
 * that. The logo is fetched when its section opens and the log files on request; a download object
 * reports its progress back to the page. The diagnostic pages are built by a separate object this
 * dialog owns.
 */
#include "client/settings/uGeneralSettings.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uFileInformation.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientAdministrator.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientServerCalls.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/uGeneralSettingsDiagnostics.h"
#include "platform/uProgramFolder.h"
#include "protocol/uCvServerModule.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

using namespace kroshare;
using namespace protocol;

namespace {

constexpr const char *LogoName = "CompanyLogo";
// The protocol's bitmap limit.
constexpr qint64 MaxLogoBytes = 16 * 1024 * 1024;

void Warn(const std::string &text)
{
    if (const auto dialogs = ClientDialogs())
        dialogs->MessageDlg(text, platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
}

// The row of a log file: sorted by the sort key each column holds.
constexpr int SortKeyRole = Qt::UserRole;
// Holds a row's index into FLogFiles, stored on column 0, so the right file is still found after
// sorting has moved the rows.
constexpr int FileIndexRole = Qt::UserRole + 1;
// Compares rows by the typed values that ListLogFiles stores under SortKeyRole, not by the text
// shown. As text, a size of 900 would come after 10000; as numbers it comes first.
class TLogFileRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QVariant::compare(data(column, SortKeyRole), other.data(column, SortKeyRole)) ==
               QPartialOrdering::Less;
    }
};

// Lowers the text byte by byte, for comparing captions, extensions and paths without regard to
// case. The lambda takes unsigned char because tolower is undefined for most negative values,
// which a plain char above 127 can become.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

// Builds pages, tree and buttons first and loads the values last. Loading uses setChecked, which
// does not emit clicked, so filling the sound boxes does not run SoundClick and store anything.
TfrmGeneralSettings::TfrmGeneralSettings(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle("Velto Settings");
    resize(688, 405);
    setStyleSheet("TfrmGeneralSettings { background: white; }");

    tvSections = new QTreeWidget(pnBody);
    tvSections->setObjectName("tvSections");
    tvSections->setHeaderHidden(true);
    tvSections->setRootIsDecorated(false);
    tvSections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSections->setFixedWidth(140);
    pcPages = new QStackedWidget(pnBody);
    auto *body = new QHBoxLayout(pnBody);
    body->addWidget(tvSections);
    body->addWidget(pcPages, 1);

    AddSection("Dashboard", DashboardPage());
    AddSection("Reports", ReportsPage());
    AddSection("General", GeneralPage());
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    // The diagnostics switch the server's logging and read its files, which
    // only administrators may.
    const bool diagnostics = settings.DebugEnabled && LoggedInUserIsAdministrator();
    if (diagnostics) {
        FDiagnostics = std::make_unique<TGeneralSettingsDiagnostics>();
        setSizeGripEnabled(true);
        AddSection("Debug", FDiagnostics->DebugPage());
        AddSection("Logs", LogsPage());
        AddSection("System", FDiagnostics->SystemPage());
        AddSection("Count", FDiagnostics->CountPage());
        AddSection("Memory", FDiagnostics->MemoryPage());
        AddSection("Local Message", FDiagnostics->LocalMessagePage());
    } else {
        setFixedSize(size());
    }
    // Connected after the sections are in place and before the first one is selected, so that this
    // selection already runs through here. With no current item the page stays as it is.
    connect(tvSections, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        pcPages->setCurrentIndex(tvSections->indexOfTopLevelItem(item));
        // Has to match the caption given to AddSection above. Fetching here keeps the server call
        // out of building the dialog and repeats it at each return to the section.
        if (CurrentSection() == "Reports")
            ShowLogo();
    });
    tvSections->setCurrentItem(tvSections->topLevelItem(0));

    QPushButton *ok = AddCommandButton("Ok", "btnOk");
    QPushButton *cancel = AddCommandButton("Cancel", "btnCancel");
    connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // The controls from the settings.
    cbMonitorDateTime->setChecked(settings.StrDetailReportDtTimeMonitor);
    cbTitleUser->setChecked(settings.RealtimeReportTitleUser);
    cbSoundEnabled->setChecked(settings.DashboardSoundEnabled);
    edSoundFile->setText(QString::fromStdString(settings.DashboardSoundFileName.empty()
                                                    ? settings.DefaultDashboardSoundFileName
                                                    : settings.DashboardSoundFileName));
    // Spin boxes clamp to their range: a stored count of 20 shows as 16, and Ok then stores 16.
    seColumns->setValue(settings.DashboardColumnCount);
    // A stored height other than 20, 32 or 64 leaves all three unticked, and btnOkClick then keeps
    // that height.
    rbSmall->setChecked(settings.DashboardDisplayHeight == 20);
    rbMedium->setChecked(settings.DashboardDisplayHeight == 32);
    rbLarge->setChecked(settings.DashboardDisplayHeight == 64);
    cbLoopSound->setChecked(settings.DashboardSoundLoop);
    seNameWidth->setValue(settings.DashboardStringNameWidth);
    // Called directly because valueChanged is not emitted when the value stays the same: a stored
    // count of 1 equals the box's starting value. It must run before the next test, which relies
    // on the enabled state set here.
    ColumnsChanged();
    if (cbShowStringNames->isEnabled())
        cbShowStringNames->setChecked(settings.DashboardShowStringNames);
    rbCelsius->setChecked(settings.TemperatureUnit == "c");
    rbFahrenheit->setChecked(settings.TemperatureUnit == "f");
    // Shows the folder in use, not settings.PathDocuments; btnOkClick compares with the same call
    // to see whether it changed.
    edDocumentsPath->setText(QString::fromStdString(GetFolder(TFolderType::PrivateUserDocuments)));
    btnOpenSound->setEnabled(cbSoundEnabled->isChecked());
}

// The diagnostics' listener and timer end before the pages they write to.
TfrmGeneralSettings::~TfrmGeneralSettings() = default;

// Adds a tree entry and its page together. The selection handler uses the entry's index as the
// page's index, so adding one without the other would shift the pages of later sections. The tree
// and the stack own what they are given.
void TfrmGeneralSettings::AddSection(const QString &caption, QWidget *page)
{
    new QTreeWidgetItem(tvSections, QStringList{caption});
    pcPages->addWidget(page);
}

QWidget *TfrmGeneralSettings::DashboardPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *alert = new QGroupBox("Audible Alert", page);
    auto *alertLayout = new QGridLayout(alert);
    cbSoundEnabled = new QCheckBox("Play sound when alarm occurs", alert);
    cbLoopSound = new QCheckBox("Loop sound", alert);
    edSoundFile = new QLineEdit(alert);
    edSoundFile->setReadOnly(true);
    btnOpenSound = new QPushButton("Open", alert);
    alertLayout->addWidget(cbSoundEnabled, 0, 0);
    alertLayout->addWidget(cbLoopSound, 0, 1);
    alertLayout->addWidget(edSoundFile, 1, 0);
    alertLayout->addWidget(btnOpenSound, 1, 1);
    connect(cbSoundEnabled, &QCheckBox::clicked, this, [this] { SoundClick(); });
    connect(cbLoopSound, &QCheckBox::clicked, this, [this] { SoundClick(); });
    connect(btnOpenSound, &QPushButton::clicked, this, [this] { OpenSoundFile(); });

    auto *look = new QGroupBox("Layout", page);
    auto *lookLayout = new QGridLayout(look);
    rbSmall = new QRadioButton("Small", look);
    rbMedium = new QRadioButton("Medium", look);
    rbLarge = new QRadioButton("Large", look);
    // Exclusive only by hand, so a height the dialog does not offer can show
    // none ticked.
    auto *sizes = new QButtonGroup(look);
    sizes->setExclusive(false);
    for (QRadioButton *button : {rbSmall, rbMedium, rbLarge}) {
        // Radio buttons with the same parent exclude each other by default, apart from the group's
        // own setting, so this is switched off as well.
        button->setAutoExclusive(false);
        sizes->addButton(button);
    }
    // In a group that is not exclusive, clicking a ticked button unticks it; setting all three
    // here ticks it again. A click on Medium gives Small off, Medium on, Large off.
    connect(sizes, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *chosen) {
        for (QRadioButton *button : {rbSmall, rbMedium, rbLarge})
            button->setChecked(button == chosen);
    });
    seColumns = new QSpinBox(look);
    seColumns->setRange(1, 16);
    cbShowStringNames = new QCheckBox("Show String Names (Single Column Only)", look);
    lbNameWidth = new QLabel("Max name width:", look);
    seNameWidth = new QSpinBox(look);
    seNameWidth->setRange(3, 16);
    lookLayout->addWidget(rbSmall, 0, 0);
    lookLayout->addWidget(rbMedium, 0, 1);
    lookLayout->addWidget(rbLarge, 0, 2);
    lookLayout->addWidget(new QLabel("Columns:", look), 1, 0);
    lookLayout->addWidget(seColumns, 1, 1);
    lookLayout->addWidget(cbShowStringNames, 2, 0, 1, 3);
    lookLayout->addWidget(lbNameWidth, 3, 0);
    lookLayout->addWidget(seNameWidth, 3, 1);
    connect(seColumns, &QSpinBox::valueChanged, this, [this] { ColumnsChanged(); });

    layout->addWidget(alert);
    layout->addWidget(look);
    layout->addStretch();
    return page;
}

// Builds the report options and the logo area. The picture is not loaded here; ShowLogo does that
// when the section is opened.
QWidget *TfrmGeneralSettings::ReportsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *options = new QGroupBox("String Detail Report Options", page);
    auto *optionsLayout = new QVBoxLayout(options);
    cbMonitorDateTime = new QCheckBox("Use Monitor date time instead of computer time", options);
    cbMonitorDateTime->setToolTip("Will use Date and time from Monitor instead of PC");
    cbTitleUser = new QCheckBox("Enter report title and user name", options);
    optionsLayout->addWidget(cbMonitorDateTime);
    optionsLayout->addWidget(cbTitleUser);

    auto *logo = new QGroupBox("Logo", page);
    auto *logoLayout = new QVBoxLayout(logo);
    imgLogo = new QLabel("No Logo", logo);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setFixedSize(354, 112);
    imgLogo->setAlignment(Qt::AlignCenter);
    logoLayout->addWidget(imgLogo);
    // The logo is printed on every user's reports: administrators only.
    if (LoggedInUserIsAdministrator()) {
        lbChangeLogo = new QLabel("<a href=\"#\" style=\"color: blue;\">Change Logo</a>", logo);
        lbChangeLogo->setObjectName("lbChangeLogo");
        lbChangeLogo->setCursor(Qt::PointingHandCursor);
        connect(lbChangeLogo, &QLabel::linkActivated, this, [this] { ChangeLogo(); });
        logoLayout->addWidget(lbChangeLogo);
    } else {
        // Set explicitly because the declaration gives the pointer no starting value; code that
        // uses it has to test for null.
        lbChangeLogo = nullptr;
    }
    layout->addWidget(options);
    layout->addWidget(logo);
    layout->addStretch();
    return page;
}

QWidget *TfrmGeneralSettings::GeneralPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *unit = new QGroupBox("Temperature Unit", page);
    auto *unitLayout = new QVBoxLayout(unit);
    rbCelsius = new QRadioButton("Celsius", unit);
    rbFahrenheit = new QRadioButton("Fahrenheit", unit);
    auto *note = new QLabel("A restart of Velto Client is recommended after changing the temperature unit.", unit);
    note->setStyleSheet("background: #FFF2CC; padding: 3px;");
    unitLayout->addWidget(rbCelsius);
    unitLayout->addWidget(rbFahrenheit);
    unitLayout->addWidget(note);

    auto *documents = new QGroupBox("Documents Path", page);
    auto *documentsLayout = new QHBoxLayout(documents);
    edDocumentsPath = new QLineEdit(documents);
    edDocumentsPath->setReadOnly(true);
    btnBrowse = new QPushButton("Browse", documents);
    documentsLayout->addWidget(edDocumentsPath, 1);
    documentsLayout->addWidget(btnBrowse);
    // The chosen folder goes into the field and takes effect in btnOkClick, so Cancel discards it.
    // The is_directory call takes an error code, so a path that cannot be examined counts as no
    // directory instead of throwing.
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const auto dialogs = ClientDialogs();
        if (!dialogs)
            return;
        const auto chosen = dialogs->SelectFolder("Select a directory", "/");
        std::error_code error;
        if (chosen && std::filesystem::is_directory(*chosen, error))
            edDocumentsPath->setText(QString::fromStdString(*chosen));
    });
    layout->addWidget(unit);
    layout->addWidget(documents);
    layout->addStretch();
    return page;
}

// Builds the log page and ties the download's callbacks to its controls. FetchLogFile disables
// Fetch and enables Cancel once a download has started; the end callback reverses that.
QWidget *TfrmGeneralSettings::LogsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    lvLogFiles = new QTreeWidget(page);
    lvLogFiles->setObjectName("lvLogFiles");
    lvLogFiles->setRootIsDecorated(false);
    lvLogFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLogFiles->setHeaderLabels({"Filename", "Size", "Modified"});
    lvLogFiles->setColumnWidth(0, 250);
    lvLogFiles->setColumnWidth(1, 80);
    lvLogFiles->setColumnWidth(2, 100);
    // Without this the header would not emit sectionClicked, since the tree's own sorting is not
    // switched on.
    lvLogFiles->header()->setSectionsClickable(true);
    connect(lvLogFiles->header(), &QHeaderView::sectionClicked, this, [this](int column) { LogHeaderClick(column); });
    btnListFiles = new QPushButton("List Files", page);
    pbFetch = new QProgressBar(page);
    btnFetch = new QPushButton("Fetch", page);
    btnCancelFetch = new QPushButton("Cancel", page);
    btnCancelFetch->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnListFiles);
    buttons->addWidget(pbFetch, 1);
    buttons->addWidget(btnFetch);
    buttons->addWidget(btnCancelFetch);
    layout->addWidget(lvLogFiles, 1);
    layout->addLayout(buttons);
    connect(btnListFiles, &QPushButton::clicked, this, [this] { ListLogFiles(); });
    connect(btnFetch, &QPushButton::clicked, this, [this] { FetchLogFile(); });
    connect(btnCancelFetch, &QPushButton::clicked, this, [this] { FLogDownload.Cancel(); });
    FLogDownload.SetOnProgress([this] { pbFetch->setValue(FLogDownload.Progress()); });
    FLogDownload.SetOnEnd([this] {
        btnFetch->setEnabled(true);
        btnCancelFetch->setEnabled(false);
        pbFetch->setValue(0);
    });
    return page;
}

// Rebuilds the rows and FLogFiles together from the server's answer. Both are emptied before the
// call, so a failed call leaves an empty list, not rows whose index points at nothing.
void TfrmGeneralSettings::ListLogFiles()
{
    lvLogFiles->clear();
    FLogFiles.clear();
    TFileInformations list;
    ServerCalls().ListLogFiles(list);
    for (int i = 0; i < list.Count(); ++i) {
        const auto *info = static_cast<const TFileInformation *>(list.GetItem(i));
        const QString name = QString::fromStdString(std::filesystem::path(info->GetFilename()).filename().string());
        auto *row = new TLogFileRow(lvLogFiles, QStringList{name, QString::number(info->GetFilesize()),
                                                            QString::fromStdString(DateTimeToStr(info->GetFilemodified()))});
        row->setData(0, SortKeyRole, name.toLower());
        row->setData(1, SortKeyRole, info->GetFilesize());
        row->setData(2, SortKeyRole, info->GetFilemodified().Value);
        // The size before emplace_back is the index the new entry will get, 0 for the first file,
        // so this line has to stay above the next.
        row->setData(0, FileIndexRole, static_cast<int>(FLogFiles.size()));
        FLogFiles.emplace_back(info->GetFilename(), info->GetFilesize());
    }
}

// One order is shared by the columns: after a descending click on Size, a click on Filename sorts
// ascending.
void TfrmGeneralSettings::LogHeaderClick(int column)
{
    // The first click sorts descending, each further one the other way.
    FLogSortOrder = FLogSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    lvLogFiles->sortItems(column, FLogSortOrder);
}

// Starts the download of the current row. With no row, no dialog service, no target chosen or a
// refused start it returns early, and the buttons keep their state because they are switched last.
void TfrmGeneralSettings::FetchLogFile()
{
    const QTreeWidgetItem *selected = lvLogFiles->currentItem();
    if (!selected)
        return;
    const int row = selected->data(0, FileIndexRole).toInt();
    const auto &[serverFile, size] = FLogFiles[static_cast<std::size_t>(row)];
    const auto dialogs = ClientDialogs();
    if (!dialogs)
        return;
    pbFetch->setValue(0);
    // The bar counts whole units of 1024 bytes: a file of 2,500,000 bytes gives a maximum of 2441.
    pbFetch->setMaximum(size / 1024);
    const auto chosen =
        dialogs->SaveFileName({.FileName = std::filesystem::path(serverFile).filename().string()});
    if (!chosen || !FLogDownload.Start(serverFile, size, *chosen))
        return;
    btnFetch->setEnabled(false);
    btnCancelFetch->setEnabled(true);
}

// Works through the tree's current item, so the selection handler switches the page and loads the
// logo just as it does for a click.
void TfrmGeneralSettings::SelectPage(const std::string &sectionName)
{
    for (int i = tvSections->topLevelItemCount() - 1; i >= 0; --i)
        if (Lower(tvSections->topLevelItem(i)->text(0).toStdString()) == Lower(sectionName)) {
            tvSections->setCurrentItem(tvSections->topLevelItem(i));
            return;
        }
}

std::string TfrmGeneralSettings::CurrentSection() const
{
    const QTreeWidgetItem *item = tvSections->currentItem();
    return item ? item->text(0).toStdString() : std::string();
}

// Takes the current settings, changes one field and stores them back, so the other fields are
// kept. This happens before Ok, and Cancel does not take it back.
void TfrmGeneralSettings::SoundClick()
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.DashboardSoundEnabled = cbSoundEnabled->isChecked();
    SetVeltoClientIniConsts(settings);
    btnOpenSound->setEnabled(cbSoundEnabled->isChecked());
}

void TfrmGeneralSettings::OpenSoundFile()
{
    const auto dialogs = ClientDialogs();
    if (!dialogs)
        return;
    const auto chosen = dialogs->OpenFileName({.Filter = "Wave File (*.wav)"});
    if (!chosen)
        return;
    // Decides by the extension alone. ALARM.WAV gives .wav and passes; a name without an extension
    // gives an empty string and is refused, leaving setting and field unchanged.
    const std::string extension = Lower(std::filesystem::path(*chosen).extension().string());
    if (extension != ".wav" && extension != ".wave") {
        Warn("Unable to use file:" + *chosen + ". It is not a wave file.");
        return;
    }
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.DashboardSoundFileName = *chosen;
    SetVeltoClientIniConsts(settings);
    edSoundFile->setText(QString::fromStdString(*chosen));
}

// Any count but 1 disables the name controls and clears the tick as well. Going back to 1 enables
// the box again but leaves it unticked.
void TfrmGeneralSettings::ColumnsChanged()
{
    const bool single = seColumns->value() == 1;
    cbShowStringNames->setEnabled(single);
    if (!single)
        cbShowStringNames->setChecked(false);
    lbNameWidth->setEnabled(single);
    seNameWidth->setEnabled(single);
}

void TfrmGeneralSettings::ShowPicture(const QImage &picture)
{
    if (picture.isNull()) {
        // A label holds either a picture or text, and setting one drops the other, so the text has
        // to come second.
        imgLogo->setPixmap({});
        imgLogo->setText("No Logo");
        return;
    }
    // Fits the picture into the label without distorting it: 1000 x 500 becomes 224 x 112 in the
    // 354 x 112 area, because the height is the tighter limit.
    imgLogo->setPixmap(QPixmap::fromImage(picture.scaled(imgLogo->size(), Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation)));
}

// Runs on merely opening the section, so a failed call shows "No Logo" without a message. When
// GetCompanyLogo returns false the area is left as it is, which after ChangeLogo's clearing is
// also "No Logo".
void TfrmGeneralSettings::ShowLogo()
{
    try {
        QImage picture;
        auto module = ServerCalls();
        if (GetCompanyLogo(module, picture, LogoName))
            ShowPicture(picture);
    } catch (const std::exception &) {
        ShowPicture({});
    }
}

// Clears the area, asks for a file, converts it and uploads it. A successful upload returns with
// the new picture on show; the other paths after the clearing end in ShowLogo, which asks the
// server for its picture again.
void TfrmGeneralSettings::ChangeLogo()
{
    const auto dialogs = ClientDialogs();
    if (!dialogs)
        return;
    ShowPicture({});
    const auto chosen = dialogs->OpenFileName(
        {.Title = "Select Velto Splash Logo file",
         .Folder = platform::ProgramFolder(),
         .Filter = "JPEG Image Files (*.jpg *.jpeg);;JPEG Image File (*.jpg) (*.jpg);;JPEG Image File (*.jpeg) "
                   "(*.jpeg);;PNG Image File (*.png) (*.png);;BMP Image File (*.bmp) (*.bmp)"});
    if (!chosen) {
        ShowLogo();
        return;
    }
    const QImage picture(QString::fromStdString(*chosen));
    QByteArray bitmap;
    // A file Qt cannot read gives a null image and leaves bitmap empty, so the test below covers a
    // failed load as well as a failed encoding.
    if (!picture.isNull()) {
        QBuffer buffer(&bitmap);
        buffer.open(QIODevice::WriteOnly);
        picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    }
    if (picture.isNull() || bitmap.isEmpty()) {
        Warn("Unable to load the picture " + *chosen + ".");
    } else if (bitmap.size() > MaxLogoBytes) {
        // The limit applies to the uncompressed bitmap, not to the chosen file: 2000 x 2000 pixels
        // take about 12 million bytes and pass, while 3000 x 2000 take about 18 million and exceed
        // 16,777,216, however small the JPEG is.
        Warn("The picture " + *chosen + " is too large for a logo.");
    } else {
        try {
            if (ServerCalls().UploadCompanyLogo(LogoName, std::string_view(bitmap.constData(), bitmap.size()))) {
                ShowPicture(picture);
                return;
            }
            Warn("The server did not accept the logo.");
        } catch (const std::exception &e) {
            ReportClientException(e);
        }
    }
    ShowLogo();
}

// Starts from the settings as they are now, not as the constructor read them, because sound clicks
// and the diagnostics' client switches may have changed them since; storing the old copy would
// undo that.
void TfrmGeneralSettings::btnOkClick()
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    std::string unitMessage;
    // The graph limits are reset on a real change of unit, so Ok with the same unit keeps them.
    // Going from c to f sets the maximum to 135, from f to c to 50. With neither button ticked the
    // unit stays.
    if (rbFahrenheit->isChecked() && settings.TemperatureUnit != "f") {
        settings.TemperatureUnit = "f";
        settings.TemperatureGraphMin = 0;
        settings.TemperatureGraphMax = 135;
        settings.TemperatureGraphBelow = -10;
        unitMessage = "f";
    } else if (rbCelsius->isChecked() && settings.TemperatureUnit != "c") {
        settings.TemperatureUnit = "c";
        settings.TemperatureGraphMin = 0;
        settings.TemperatureGraphMax = 50;
        settings.TemperatureGraphBelow = -10;
        unitMessage = "c";
    }
    const std::string path = edDocumentsPath->text().toStdString();
    std::error_code error;
    // A path that differs from the current one just in letter case counts as unchanged. An empty
    // path or one that is no directory is passed over without a message, and the old folder stays.
    if (Lower(path) != Lower(GetFolder(TFolderType::PrivateUserDocuments)) && !path.empty() &&
        std::filesystem::is_directory(path, error)) {
        settings.PathDocuments = path;
        SetFolderDocumentOverride(path);
    }
    settings.DashboardColumnCount = seColumns->value();
    if (rbSmall->isChecked())
        settings.DashboardDisplayHeight = 20;
    else if (rbMedium->isChecked())
        settings.DashboardDisplayHeight = 32;
    else if (rbLarge->isChecked())
        settings.DashboardDisplayHeight = 64;
    settings.StrDetailReportDtTimeMonitor = cbMonitorDateTime->isChecked();
    settings.RealtimeReportTitleUser = cbTitleUser->isChecked();
    settings.DashboardSoundEnabled = cbSoundEnabled->isChecked();
    settings.DashboardSoundFileName = edSoundFile->text().toStdString();
    settings.DashboardSoundLoop = cbLoopSound->isChecked();
    settings.DashboardShowStringNames = cbShowStringNames->isChecked();
    settings.DashboardStringNameWidth = seNameWidth->value();
    SetVeltoClientIniConsts(settings);
    // After the settings hold the new unit, which the listeners read.
    if (!unitMessage.empty())
        TCVLocalMessage::SendMessage("CLEVENT_TEMPERATURE_UNIT_CHANGED", unitMessage);
    accept();
}

// Closes without storing the controls. A sound switch or file changed earlier stays changed, since
// those were stored at the click.
void TfrmGeneralSettings::btnCancelClick()
{
    reject();
}
