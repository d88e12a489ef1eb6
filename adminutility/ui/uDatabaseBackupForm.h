#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QProgressBar;
class QTimer;

namespace adminutility {

// The progress of a backup or restore: a fixed dialog without a close box
// whose bar follows how far a file has grown towards its expected size,
// looked at once a second. Window thread only.
class TFormDatabaseBackup : public QDialog {
public:
    // Without `runTimer` the ticks are the caller's (TimerTimer).
    explicit TFormDatabaseBackup(bool runTimer = true, QWidget *parent = nullptr);

    // Watches `file`, expected to reach `expectedSize` bytes; the bar starts
    // at 0.
    void Start(const std::string &file, const std::string &caption, std::int64_t expectedSize);
    // Fills the bar and closes the dialog with the OK result.
    void Stop();
    void TimerTimer();

    int Position() const;
    const std::string &Filename() const { return FFilename; }
    std::int64_t TargetFileSize() const { return FTargetFileSize; }

private:
    const bool FRunTimer;
    std::string FFilename;
    std::int64_t FTargetFileSize = 0;
    QProgressBar *FProgressBar = nullptr;
    QTimer *FTimer = nullptr;
};

} // namespace adminutility
