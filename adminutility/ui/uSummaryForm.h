#pragma once

#include <QDialog>

#include <string>

class TIniFile;

namespace platform {
class TDialogs;
}

namespace adminutility {

// The builder of support summaries: the small window "Building Summary..."
// with one progress bar, shown while a summary is built. Window thread only.
class TSummaryForm : public QDialog {
public:
    // `dialogs` must outlive the form.
    explicit TSummaryForm(platform::TDialogs &dialogs, QWidget *parent = nullptr);
    ~TSummaryForm() override;

    // Builds the password-protected summary archive at `summaryFilePath`
    // from the database `databasePath` (the server's DATABASE_LOCALHOST) and
    // the utility's settings `settings`, with the database account and the
    // archive password of the credentials store beside the program. Answers
    // whether the archive was written; a failure has then been shown to the
    // operator as an error box.
    bool Run(const std::string &databasePath, TIniFile &settings, const std::string &summaryFilePath);
};

} // namespace adminutility
