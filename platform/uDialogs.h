#pragma once

#include <optional>
#include <string>

namespace platform {

// What a message box says about itself: its icon and title.
enum class TMsgDlgType { Warning, Error, Information, Confirmation };
// The buttons a message box offers, in the order shown.
enum class TMsgDlgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
// The button chosen; None when the box was closed without a choice.
enum class TModalResult { None, Ok, Cancel, Yes, No, Retry };

// What a file dialog starts with. Filter is in the form
// "PDF files (*.pdf);;All files (*)"; empty offers every file.
struct TFileDialogOptions {
    std::string Title;
    std::string Folder;
    std::string FileName;
    std::string Filter;
};

// A colour as red + green × 256 + blue × 65536, each of them 0 to 255: the
// value the programs store and draw with.
using TRgbColour = int;

// The one way the programs talk to the person in front of them: message
// boxes and confirmations, input boxes, file dialogs, a colour pick, the
// clipboard and opening a file or address with
// the desktop's program for it. Windows take an implementation by reference,
// so tests answer through a scripted one and run without a display.
// Implementations say on which threads they may be used.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // Shows text and waits for the person's choice.
    virtual TModalResult MessageDlg(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // The chosen file, or nothing when cancelled.
    virtual std::optional<std::string> OpenFileName(const TFileDialogOptions &options) = 0;
    virtual std::optional<std::string> SaveFileName(const TFileDialogOptions &options) = 0;
    // Offers the folders below startFolder under the title; the chosen
    // folder, or nothing when cancelled.
    virtual std::optional<std::string> SelectFolder(const std::string &title, const std::string &startFolder) = 0;
    // Hands a file path or an address to the desktop; false when nothing
    // took it.
    virtual bool OpenWithDesktop(const std::string &pathOrAddress) = 0;
    // Asks for one line of text, the box starting with `text`; the text
    // typed, or nothing when cancelled.
    virtual std::optional<std::string> InputBox(const std::string &title, const std::string &prompt,
                                                const std::string &text) = 0;
    // Offers a colour, starting with `initial`; the colour chosen, or
    // nothing when cancelled.
    virtual std::optional<TRgbColour> PickColour(TRgbColour initial) = 0;
    // Puts the text on the desktop's clipboard.
    virtual void CopyToClipboard(const std::string &text) = 0;

    // An information box with an OK button.
    void ShowMessage(const std::string &text) { MessageDlg(text, TMsgDlgType::Information, TMsgDlgButtons::Ok); }
};

} // namespace platform
