/*
 * Plays dialogs back from queues of prepared replies and logs every request in one list, so a test
 * can queue answers, run the code under test and then look at what was asked. Message boxes, file,
 * input, folder and colour dialogs have separate queues, so a folder answer does not satisfy a
 * file dialog, while open and save dialogs draw on the same one. The log keeps the order across
 * all kinds, and Messages, Copied and Opened filter it by kind. FLock is held for a whole call, so
 * a record and the answer taken for it belong together even when several threads show dialogs.
 */
#include "testing/uScriptedDialogs.h"

using namespace platform;

void TScriptedDialogs::Answer(TModalResult result)
{
    std::lock_guard lock(FLock);
    FAnswers.push_back(result);
}

// An empty optional is an entry of its own. It plays a cancelled dialog and is recorded with
// Answered true, whereas an exhausted queue returns the same nullopt with Answered false.
void TScriptedDialogs::AnswerFile(std::optional<std::string> fileName)
{
    std::lock_guard lock(FLock);
    FFileAnswers.push_back(std::move(fileName));
}

void TScriptedDialogs::AnswerInput(std::optional<std::string> text)
{
    std::lock_guard lock(FLock);
    FInputAnswers.push_back(std::move(text));
}

void TScriptedDialogs::AnswerFolder(std::optional<std::string> folder)
{
    std::lock_guard lock(FLock);
    FFolderAnswers.push_back(std::move(folder));
}

void TScriptedDialogs::AnswerColour(std::optional<TRgbColour> colour)
{
    std::lock_guard lock(FLock);
    FColourAnswers.push_back(colour);
}

// The setting is not used up by a call: it holds for all later OpenWithDesktop calls until it is
// set again.
void TScriptedDialogs::SetDesktopAccepts(bool accepts)
{
    std::lock_guard lock(FLock);
    FDesktopAccepts = accepts;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on adding
// records.
std::vector<TScriptedDialogs::TShown> TScriptedDialogs::Shown() const
{
    std::lock_guard lock(FLock);
    return FShown;
}

std::vector<std::string> TScriptedDialogs::Messages() const
{
    std::lock_guard lock(FLock);
    std::vector<std::string> texts;
    for (const TShown &shown : FShown)
        if (shown.Kind == TKind::Message)
            texts.push_back(shown.Text);
    return texts;
}

std::vector<std::string> TScriptedDialogs::Copied() const
{
    std::lock_guard lock(FLock);
    std::vector<std::string> texts;
    for (const TShown &shown : FShown)
        if (shown.Kind == TKind::Clipboard)
            texts.push_back(shown.Text);
    return texts;
}

std::vector<std::string> TScriptedDialogs::Opened() const
{
    std::lock_guard lock(FLock);
    std::vector<std::string> texts;
    for (const TShown &shown : FShown)
        if (shown.Kind == TKind::OpenWithDesktop)
            texts.push_back(shown.Text);
    return texts;
}

// Drops unused answers as well as the log, but leaves FDesktopAccepts as it was last set.
void TScriptedDialogs::Clear()
{
    std::lock_guard lock(FLock);
    FAnswers.clear();
    FFileAnswers.clear();
    FInputAnswers.clear();
    FFolderAnswers.clear();
    FColourAnswers.clear();
    FShown.clear();
}

TModalResult TScriptedDialogs::MessageDlg(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    std::lock_guard lock(FLock);
    // Answered has to be read before the pop. With one answer queued, the first box records true
    // and returns it; the second records false and returns None.
    TShown shown{TKind::Message, text, type, buttons, !FAnswers.empty()};
    FShown.push_back(shown);
    if (FAnswers.empty())
        return TModalResult::None;
    const TModalResult result = FAnswers.front();
    FAnswers.pop_front();
    return result;
}

// Takes the lock itself, so OpenFileName and SaveFileName must call it without holding FLock: a
// std::mutex cannot be locked twice by one thread.
std::optional<std::string> TScriptedDialogs::FileDialog(TKind kind, const TFileDialogOptions &options)
{
    std::lock_guard lock(FLock);
    TShown shown{kind, options.Title};
    shown.Answered = !FFileAnswers.empty();
    FShown.push_back(shown);
    if (FFileAnswers.empty())
        return std::nullopt;
    std::optional<std::string> result = std::move(FFileAnswers.front());
    FFileAnswers.pop_front();
    return result;
}

std::optional<std::string> TScriptedDialogs::OpenFileName(const TFileDialogOptions &options)
{
    return FileDialog(TKind::OpenFile, options);
}

std::optional<std::string> TScriptedDialogs::SaveFileName(const TFileDialogOptions &options)
{
    return FileDialog(TKind::SaveFile, options);
}

std::optional<std::string> TScriptedDialogs::SelectFolder(const std::string &title, const std::string &startFolder)
{
    std::lock_guard lock(FLock);
    TShown shown{TKind::Folder, title};
    shown.Answered = !FFolderAnswers.empty();
    // The start folder is just recorded. It does not become the result when no answer is queued.
    shown.Value = startFolder;
    FShown.push_back(shown);
    if (FFolderAnswers.empty())
        return std::nullopt;
    std::optional<std::string> result = std::move(FFolderAnswers.front());
    FFolderAnswers.pop_front();
    return result;
}

bool TScriptedDialogs::OpenWithDesktop(const std::string &pathOrAddress)
{
    std::lock_guard lock(FLock);
    TShown shown{TKind::OpenWithDesktop, pathOrAddress};
    // There is no queue for this kind, so the record counts as answered even when FDesktopAccepts
    // makes the call return false.
    shown.Answered = true;
    FShown.push_back(shown);
    return FDesktopAccepts;
}

std::optional<std::string> TScriptedDialogs::InputBox(const std::string &title, const std::string &prompt,
                                                      const std::string &text)
{
    std::lock_guard lock(FLock);
    TShown shown{TKind::Input, prompt};
    shown.Answered = !FInputAnswers.empty();
    shown.Title = title;
    shown.Value = text;
    FShown.push_back(shown);
    if (FInputAnswers.empty())
        return std::nullopt;
    std::optional<std::string> result = std::move(FInputAnswers.front());
    FInputAnswers.pop_front();
    return result;
}

std::optional<TRgbColour> TScriptedDialogs::PickColour(TRgbColour initial)
{
    std::lock_guard lock(FLock);
    TShown shown{TKind::Colour};
    shown.Answered = !FColourAnswers.empty();
    // The initial colour goes into the record and is not a fallback result: without an answer the
    // caller gets nullopt, as after a cancel.
    shown.Colour = initial;
    FShown.push_back(shown);
    if (FColourAnswers.empty())
        return std::nullopt;
    const std::optional<TRgbColour> result = FColourAnswers.front();
    FColourAnswers.pop_front();
    return result;
}

void TScriptedDialogs::CopyToClipboard(const std::string &text)
{
    std::lock_guard lock(FLock);
    TShown shown{TKind::Clipboard, text};
    // Copying needs no reply, so a test that searches the log for unanswered dialogs passes over
    // it.
    shown.Answered = true;
    FShown.push_back(shown);
}
