#pragma once

#include "platform/uDialogs.h"

class QWidget;

// The dialogs of the programs' windows, as Qt widgets. Use it on the thread
// that runs the Qt application only; it needs a QApplication to exist.
class TQtDialogs : public platform::TDialogs {
public:
    // The boxes centre on parent, which must outlive this object or be
    // nullptr (the boxes then belong to no window).
    explicit TQtDialogs(QWidget *parent = nullptr);

    platform::TModalResult MessageDlg(const std::string &text, platform::TMsgDlgType type,
                                      platform::TMsgDlgButtons buttons) override;
    std::optional<std::string> OpenFileName(const platform::TFileDialogOptions &options) override;
    std::optional<std::string> SaveFileName(const platform::TFileDialogOptions &options) override;
    // Through QFileDialog, folders only.
    std::optional<std::string> SelectFolder(const std::string &title, const std::string &startFolder) override;
    // Through ShellOpen: a path names a local file, text with a scheme
    // ("https://…", "mailto:…") an address.
    bool OpenWithDesktop(const std::string &pathOrAddress) override;
    std::optional<std::string> InputBox(const std::string &title, const std::string &prompt,
                                        const std::string &text) override;
    // Through QColorDialog.
    std::optional<platform::TRgbColour> PickColour(platform::TRgbColour initial) override;
    void CopyToClipboard(const std::string &text) override;

private:
    QWidget *FParent;
};
