#pragma once

#include "platform/uDialogs.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Answers dialogs from a script instead of a person and records each one
// shown, so a window runs headless and a test sees what it asked. A dialog
// without a scripted answer is recorded and answered with None (message
// boxes) or nothing (file dialogs, input boxes, colour picks). Thread-safe.
class TScriptedDialogs : public platform::TDialogs {
public:
    enum class TKind { Message, OpenFile, SaveFile, OpenWithDesktop, Input, Clipboard, Colour, Folder };
    struct TShown {
        TKind Kind = TKind::Message;
        // The message, a file or folder dialog's title, the opened path, an
        // input box's prompt, the text copied.
        std::string Text;
        platform::TMsgDlgType Type = platform::TMsgDlgType::Information;
        platform::TMsgDlgButtons Buttons = platform::TMsgDlgButtons::Ok;
        bool Answered = false;  // whether the script had an answer for it
        std::string Title;      // an input box's
        std::string Value;      // the text an input box started with, a folder dialog's start
        platform::TRgbColour Colour = 0;  // the colour a colour pick started with
    };

    // The answers, taken in order by the message boxes, resp. file dialogs.
    void Answer(platform::TModalResult result);
    void AnswerFile(std::optional<std::string> fileName);
    // Taken in order by the input boxes; nothing is Cancel.
    void AnswerInput(std::optional<std::string> text);
    // Taken in order by the folder dialogs; nothing is Cancel.
    void AnswerFolder(std::optional<std::string> folder);
    // Taken in order by the colour picks; nothing is Cancel.
    void AnswerColour(std::optional<platform::TRgbColour> colour);
    // What the next OpenWithDesktop returns (true at first).
    void SetDesktopAccepts(bool accepts);

    std::vector<TShown> Shown() const;
    // The texts of the message boxes shown, in order.
    std::vector<std::string> Messages() const;
    // The texts copied to the clipboard, in order.
    std::vector<std::string> Copied() const;
    // The paths and addresses handed to the desktop, in order.
    std::vector<std::string> Opened() const;
    void Clear();

    platform::TModalResult MessageDlg(const std::string &text, platform::TMsgDlgType type,
                                      platform::TMsgDlgButtons buttons) override;
    std::optional<std::string> OpenFileName(const platform::TFileDialogOptions &options) override;
    std::optional<std::string> SaveFileName(const platform::TFileDialogOptions &options) override;
    std::optional<std::string> SelectFolder(const std::string &title, const std::string &startFolder) override;
    bool OpenWithDesktop(const std::string &pathOrAddress) override;
    std::optional<std::string> InputBox(const std::string &title, const std::string &prompt,
                                        const std::string &text) override;
    std::optional<platform::TRgbColour> PickColour(platform::TRgbColour initial) override;
    void CopyToClipboard(const std::string &text) override;

private:
    std::optional<std::string> FileDialog(TKind kind, const platform::TFileDialogOptions &options);

    mutable std::mutex FLock;  // guards everything below
    std::deque<platform::TModalResult> FAnswers;
    std::deque<std::optional<std::string>> FFileAnswers;
    std::deque<std::optional<std::string>> FInputAnswers;
    std::deque<std::optional<std::string>> FFolderAnswers;
    std::deque<std::optional<platform::TRgbColour>> FColourAnswers;
    bool FDesktopAccepts = true;
    std::vector<TShown> FShown;
};
