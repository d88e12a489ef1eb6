#include "adminutility/ui/uDatabaseBackupForm.h"

#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

namespace adminutility {

TFormDatabaseBackup::TFormDatabaseBackup(bool runTimer, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FRunTimer(runTimer)
{
    setWindowTitle("Database Backup");
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName("ProgressBar");
    FProgressBar->setRange(0, 100);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FProgressBar);
    setFixedSize(360, 70);
    FTimer = new QTimer(this);
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

void TFormDatabaseBackup::Start(const std::string &file, const std::string &caption, std::int64_t expectedSize)
{
    FProgressBar->setRange(0, 100);
    FProgressBar->setValue(0);
    FFilename = file;
    FTargetFileSize = expectedSize;
    setWindowTitle(QString::fromStdString(caption));
    if (FRunTimer)
        FTimer->start();
}

void TFormDatabaseBackup::Stop()
{
    FTimer->stop();
    FProgressBar->setValue(FProgressBar->maximum());
    done(QDialog::Accepted);
}

void TFormDatabaseBackup::TimerTimer()
{
    // The file may not be there yet, or be gone: the bar then stays.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(FFilename, error);
    if (error || size == 0 || FTargetFileSize <= 0)
        return;
    const double percent = std::round(static_cast<double>(size) / static_cast<double>(FTargetFileSize) * 100.0);
    FProgressBar->setValue(static_cast<int>(std::min(percent, static_cast<double>(FProgressBar->maximum()))));
}

int TFormDatabaseBackup::Position() const
{
    return FProgressBar->value();
}

} // namespace adminutility
