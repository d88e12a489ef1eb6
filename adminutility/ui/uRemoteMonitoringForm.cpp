#include "adminutility/ui/uRemoteMonitoringForm.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uIniFileCvExporter.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/uIniFileModel.h"
#include "adminutility/uVeltoAdminUtils.h"
#include "platform/uDialogs.h"
#include "platform/uProgramFolder.h"

#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

using namespace kroshare;

namespace adminutility {

namespace {

constexpr const char *Section = "RemoteReporting";
// What an installation without the keys gets: the shipped file's values.
constexpr const char *DefaultServiceAddress = "data@reporting.example.com";
constexpr const char *DefaultWebAddress = "https://www.example.com/remote-reporting";

// The group is sized for its contents: with the address field or without.
constexpr int ExportsHeightWithOther = 170;
constexpr int ExportsHeight = 102;
constexpr int PanelHeightWithOther = 136;
constexpr int PanelHeight = 68;
constexpr int CountryCodeLength = 3;

constexpr std::int64_t MsPerDay = 86400000;
constexpr std::int64_t ScheduleDelayMs = 3 * 3600000;

// The data e-mails go out three hours after the server's nightly download,
// so they carry its data.
TDateTime ScheduleAfterDownload(TDateTime download)
{
    const auto ms = static_cast<std::int64_t>(std::llround(download.Value * MsPerDay));
    const std::int64_t time = ((ms + ScheduleDelayMs) % MsPerDay + MsPerDay) % MsPerDay;
    return EncodeTime(static_cast<int>(time / 3600000), static_cast<int>(time / 60000 % 60),
                      static_cast<int>(time / 1000 % 60), static_cast<int>(time % 1000));
}

QLineEdit *AddEdit(QFormLayout &form, const char *caption, const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    form.addRow(QString::fromUtf8(caption), edit);
    return edit;
}

} // namespace

TRemoteMonitoringForm::TRemoteMonitoringForm(TAdminEnvironment environment, QWidget *parent)
    : TBaseConfigurationForm(std::move(environment), parent)
{
    BuildLayout();
}

TRemoteMonitoringForm::~TRemoteMonitoringForm() = default;

void TRemoteMonitoringForm::BuildLayout()
{
    auto *notice = new QLabel(QStringLiteral(
        "The Remote Reporting Service requires a separate subscription with Corvane Limited or an authorised "
        "Corvane partner.  For more information visit"));
    notice->setObjectName("LabelNotice");
    notice->setWordWrap(true);
    QFont bold = notice->font();
    bold.setBold(true);
    notice->setFont(bold);
    FLabelWebAddress = new QLabel;
    FLabelWebAddress->setObjectName("LabelWebAddress");
    FLabelWebAddress->setTextFormat(Qt::RichText);
    FLabelWebAddress->setCursor(Qt::PointingHandCursor);
    // The dialog interface opens the address; Qt itself never does.
    FLabelWebAddress->setOpenExternalLinks(false);
    connect(FLabelWebAddress, &QLabel::linkActivated, this, [this] { LabelWebAddressClick(); });

    FCheckBoxServiceCorvane = new QCheckBox(QStringLiteral("Corvane"));
    FCheckBoxServiceCorvane->setObjectName("CheckBoxServiceCorvane");
    FCheckBoxServiceCorvane->setChecked(true);
    FCheckBoxServiceOther = new QCheckBox(QStringLiteral("Other"));
    FCheckBoxServiceOther->setObjectName("CheckBoxServiceOther");
    connect(FCheckBoxServiceOther, &QCheckBox::clicked, this, [this] { ToggleOtherService(); });

    FPanelOther = new QWidget;
    FPanelOther->setObjectName("PanelOther");
    FEditOtherEmail = new QLineEdit;
    FEditOtherEmail->setObjectName("EditOtherEmail");
    auto *otherLayout = new QVBoxLayout(FPanelOther);
    otherLayout->setContentsMargins(0, 0, 0, 0);
    otherLayout->addWidget(new QLabel(QStringLiteral("Email Address to send the data emails to")));
    otherLayout->addWidget(FEditOtherEmail);

    // Never shown; its value is loaded and saved all the same.
    auto *panelFileSize = new QWidget;
    panelFileSize->setObjectName("PanelFileSize");
    FEditFileSize = new QSpinBox;
    FEditFileSize->setObjectName("EditFileSize");
    FEditFileSize->setRange(0, std::numeric_limits<int>::max());
    auto *fileSizeLayout = new QHBoxLayout(panelFileSize);
    fileSizeLayout->addWidget(new QLabel(QStringLiteral("Size of files per email (kb)")));
    fileSizeLayout->addWidget(FEditFileSize);
    panelFileSize->hide();

    FPanelExports = new QWidget;
    FPanelExports->setObjectName("PanelExports");
    auto *services = new QVBoxLayout;
    services->addWidget(FCheckBoxServiceCorvane);
    services->addWidget(FCheckBoxServiceOther);
    services->addWidget(FPanelOther);
    services->addStretch();
    auto *exportsRow = new QHBoxLayout(FPanelExports);
    exportsRow->setContentsMargins(0, 0, 0, 0);
    exportsRow->addWidget(new QLabel(QStringLiteral("Service")), 0, Qt::AlignTop);
    exportsRow->addLayout(services, 1);
    FGroupExports = new QGroupBox(QStringLiteral("Exports"));
    FGroupExports->setObjectName("GroupBoxExports");
    auto *exportsLayout = new QVBoxLayout(FGroupExports);
    exportsLayout->addWidget(FPanelExports);
    exportsLayout->addWidget(panelFileSize);

    auto *organization = new QGroupBox(QStringLiteral("Organization"));
    organization->setObjectName("GroupBoxOrganization");
    auto *form = new QFormLayout(organization);
    FEditCompany = AddEdit(*form, "Company Name", "EditCompany");
    FEditFacility = AddEdit(*form, "Facility Name", "EditFacility");
    FEditCity = AddEdit(*form, "City", "EditCity");
    FEditCountryCode = AddEdit(*form, "Country Code", "EditCountryCode");
    FEditCountryCode->setMaxLength(CountryCodeLength);

    auto *history = new QGroupBox(QStringLiteral("History"));
    history->setObjectName("GroupBoxHistory");
    FCheckBoxExportHistory = new QCheckBox(QStringLiteral("Export history backlog"));
    FCheckBoxExportHistory->setObjectName("CheckBoxExportHistory");
    (new QVBoxLayout(history))->addWidget(FCheckBoxExportHistory);

    auto *tab = new QWidget;
    auto *tabLayout = new QVBoxLayout(tab);
    tabLayout->addWidget(notice);
    tabLayout->addWidget(FLabelWebAddress);
    tabLayout->addWidget(FGroupExports);
    tabLayout->addWidget(organization);
    tabLayout->addWidget(history);
    tabLayout->addStretch();
    auto *tabs = new QTabWidget;
    tabs->setObjectName("PageControl");
    tabs->addTab(tab, QStringLiteral("Remote Reporting Service"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
    ToggleOtherService();
}

void TRemoteMonitoringForm::Execute(const std::string &command)
{
    if (command == "INITIALIZE") {
        LoadControls();
        ToggleOtherService();
    } else if (command == "SAVE") {
        SaveControls();
    }
}

void TRemoteMonitoringForm::LoadControls()
{
    FServiceAddress = FLocalIniFile ? FLocalIniFile->ReadString(Section, "ServiceAddress", DefaultServiceAddress)
                                    : DefaultServiceAddress;
    FWebAddress = FLocalIniFile ? FLocalIniFile->ReadString(Section, "WebAddress", DefaultWebAddress) : DefaultWebAddress;
    FLabelWebAddress->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromStdString(FWebAddress).toHtmlEscaped()));

    const TEmailSettings &email = FEmailSettings->Settings();
    std::vector<std::string> addresses = ReadCommaText(email.Export_Email);
    const auto service = std::ranges::find_if(addresses, [this](const std::string &a) { return SameText(a, FServiceAddress); });
    FCheckBoxServiceCorvane->setChecked(service != addresses.end());
    if (service != addresses.end())
        addresses.erase(service);
    std::string others;
    for (const std::string &address : addresses)
        others += (others.empty() ? "" : ",") + address;
    FCheckBoxServiceOther->setChecked(!addresses.empty());
    FEditOtherEmail->setText(QString::fromStdString(others));

    FEditFileSize->setValue(email.Export_FileSize);
    FEditCompany->setText(QString::fromStdString(email.Export_Company));
    FEditFacility->setText(QString::fromStdString(email.Export_Facility));
    FEditCity->setText(QString::fromStdString(email.Export_City));
    FEditCountryCode->setText(QString::fromStdString(email.Export_Country_Code));
    FCheckBoxExportHistory->setChecked(CheckExportFile());
}

void TRemoteMonitoringForm::SaveControls()
{
    const bool service = FCheckBoxServiceCorvane->isChecked();
    const bool other = FCheckBoxServiceOther->isChecked();
    std::string recipients = service ? FServiceAddress : "";
    if (other) {
        const std::string others = FEditOtherEmail->text().toStdString();
        recipients += (recipients.empty() ? "" : ",") + others;
    }

    TEmailSettings &email = FEmailSettings->Settings();
    email.Export_Email = recipients;
    email.Export_Enabled = service || other;
    email.Export_FileSize = FEditFileSize->value();
    FMonitorSettings->Settings().FILE_EXPORT_ENABLED = email.Export_Enabled;
    email.Export_Schedule = ScheduleAfterDownload(FMonitorSettings->Settings().DOWNLOAD_TIME_OF_DAY);
    FExporterSettings->Settings().AutomaticEnabled = service || other;
    email.Export_Company = FEditCompany->text().toStdString();
    email.Export_Facility = FEditFacility->text().toStdString();
    email.Export_City = FEditCity->text().toStdString();
    email.Export_Country_Code = FEditCountryCode->text().toStdString();
    ToggleExportFile(FCheckBoxExportHistory->isChecked());
}

void TRemoteMonitoringForm::ToggleOtherService()
{
    const bool other = FCheckBoxServiceOther->isChecked();
    FPanelOther->setVisible(other);
    FGroupExports->setFixedHeight(other ? ExportsHeightWithOther : ExportsHeight);
    FPanelExports->setFixedHeight(other ? PanelHeightWithOther : PanelHeight);
}

std::string TRemoteMonitoringForm::GetExportFilename()
{
    return platform::ProgramFolder() + "/export_all.trigger";
}

bool TRemoteMonitoringForm::CheckExportFile()
{
    std::error_code error;
    return std::filesystem::exists(GetExportFilename(), error);
}

void TRemoteMonitoringForm::ToggleExportFile(bool write)
{
    const std::string fileName = GetExportFilename();
    if (!write) {
        std::error_code error;
        std::filesystem::remove(fileName, error);
        if (error)
            throw EUnableToWrite("Unable to write to " + fileName);
        return;
    }
    {
        std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
        file << "All\n";
        if (!file.flush())
            throw EUnableToWrite("Unable to write to " + fileName);
    }
    if (!GiveFolderOwner(fileName))
        throw EUnableToWrite("Unable to write to " + fileName);
}

void TRemoteMonitoringForm::LabelWebAddressClick()
{
    FEnvironment.Dialogs->OpenWithDesktop(FWebAddress);
}

} // namespace adminutility
