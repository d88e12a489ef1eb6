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
// boxes) or nothing (file dialogs). Thread-safe.
class TScriptedDialogs : public platform::TDialogs {
public:
    enum class TKind { Message, OpenFile, SaveFile, OpenWithDesktop };
    struct TShown {
        TKind Kind = TKind::Message;
        std::string Text;  // the message, a file dialog's title, the opened path
        platform::TMsgDlgType Type = platform::TMsgDlgType::Information;
        platform::TMsgDlgButtons Buttons = platform::TMsgDlgButtons::Ok;
        bool Answered = false;  // whether the script had an answer for it
    };

    // The answers, taken in order by the message boxes, resp. file dialogs.
    void Answer(platform::TModalResult result);
    void AnswerFile(std::optional<std::string> fileName);
    // What the next OpenWithDesktop returns (true at first).
    void SetDesktopAccepts(bool accepts);

    std::vector<TShown> Shown() const;
    // The texts of the message boxes shown, in order.
    std::vector<std::string> Messages() const;
    void Clear();

    platform::TModalResult MessageDlg(const std::string &text, platform::TMsgDlgType type,
                                      platform::TMsgDlgButtons buttons) override;
    std::optional<std::string> OpenFileName(const platform::TFileDialogOptions &options) override;
    std::optional<std::string> SaveFileName(const platform::TFileDialogOptions &options) override;
    bool OpenWithDesktop(const std::string &pathOrAddress) override;

private:
    std::optional<std::string> FileDialog(TKind kind, const platform::TFileDialogOptions &options);

    mutable std::mutex FLock;  // guards everything below
    std::deque<platform::TModalResult> FAnswers;
    std::deque<std::optional<std::string>> FFileAnswers;
    bool FDesktopAccepts = true;
    std::vector<TShown> FShown;
};
