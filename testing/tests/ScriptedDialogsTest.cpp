#include "testing/uScriptedDialogs.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Message boxes take the scripted answers in order, each recorded with its
// text, type and buttons; a box past the end of the script is recorded as
// unanswered and answers None.
TEST(ScriptedDialogs, MessageBoxesTakeTheScriptedAnswersInOrderAndAreRecorded)
{
    struct TBox {
        std::string Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        TModalResult Result;
        bool Answered;
    };
    const std::vector<TBox> boxes = {
        {"Request has timed out.", TMsgDlgType::Warning, TMsgDlgButtons::RetryCancel, TModalResult::Retry, true},
        {"Request has timed out again.", TMsgDlgType::Warning, TMsgDlgButtons::RetryCancel, TModalResult::Cancel,
         true},
        {"Stop the server?", TMsgDlgType::Confirmation, TMsgDlgButtons::YesNoCancel, TModalResult::No, true},
        {"Saved.", TMsgDlgType::Information, TMsgDlgButtons::OkCancel, TModalResult::Ok, true},
        {"Nobody scripted this.", TMsgDlgType::Error, TMsgDlgButtons::RetryCancel, TModalResult::None, false},
    };
    TScriptedDialogs dialogs;
    for (const TBox &box : boxes)
        if (box.Answered)
            dialogs.Answer(box.Result);

    for (const TBox &box : boxes) {
        SCOPED_TRACE(box.Text);
        EXPECT_EQ(dialogs.MessageDlg(box.Text, box.Type, box.Buttons), box.Result);
    }

    const std::vector<TScriptedDialogs::TShown> shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(boxes[i].Text);
        EXPECT_EQ(shown[i].Kind, TScriptedDialogs::TKind::Message);
        EXPECT_EQ(shown[i].Text, boxes[i].Text);
        EXPECT_EQ(shown[i].Type, boxes[i].Type);
        EXPECT_EQ(shown[i].Buttons, boxes[i].Buttons);
        EXPECT_EQ(shown[i].Answered, boxes[i].Answered);
    }
}

// Colour picks take their own answers in order, not those of the other
// dialogs, and are recorded with the colour they started with; a pick past
// the end of the script is unanswered and chooses nothing.
TEST(ScriptedDialogs, ColourPicksTakeTheirOwnAnswersInOrderAndAreRecorded)
{
    struct TPick {
        TRgbColour Initial;
        std::optional<TRgbColour> Chosen;
        bool Answered;
    };
    const std::vector<TPick> picks = {
        {0x0000ff, 0x00ff00, true},    // red, then green
        {0x00ff00, std::nullopt, true}, // cancelled
        {0xffffff, 0, true},           // black is a colour, not a cancel
        {0x123456, std::nullopt, false},
    };
    TScriptedDialogs dialogs;
    dialogs.AnswerInput("typed");
    dialogs.AnswerFile("/tmp/chosen.csv");
    for (const TPick &pick : picks)
        if (pick.Answered)
            dialogs.AnswerColour(pick.Chosen);

    for (const TPick &pick : picks) {
        SCOPED_TRACE(pick.Initial);
        EXPECT_EQ(dialogs.PickColour(pick.Initial), pick.Chosen);
    }
    EXPECT_EQ(dialogs.InputBox("Title", "Prompt", ""), "typed");
    EXPECT_EQ(dialogs.SaveFileName({}), "/tmp/chosen.csv");

    const std::vector<TScriptedDialogs::TShown> shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), picks.size() + 2);
    for (size_t i = 0; i < picks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].Kind, TScriptedDialogs::TKind::Colour);
        EXPECT_EQ(shown[i].Colour, picks[i].Initial);
        EXPECT_EQ(shown[i].Answered, picks[i].Answered);
    }
    EXPECT_TRUE(dialogs.Messages().empty());

    dialogs.AnswerColour(0x808080);
    dialogs.Clear();
    EXPECT_EQ(dialogs.PickColour(0), std::nullopt) << "Clear drops the colour answers";
}

} // namespace

namespace {

// Folder dialogs take their own answers in order, not the file dialogs', and
// are recorded with their title and start folder; one past the end of the
// script is unanswered and chooses nothing.
TEST(ScriptedDialogs, FolderDialogsTakeTheirOwnAnswersInOrderAndAreRecorded)
{
    struct TPick {
        std::string Title;
        std::string Start;
        std::optional<std::string> Chosen;
        bool Answered;
    };
    const std::vector<TPick> picks = {
        {"Select a directory", "/", "/tmp/docs", true},
        {"Select a directory", "/home", std::nullopt, true}, // cancelled
        {"Other", "", "", true},                             // an empty answer is still an answer
        {"Unscripted", "/var", std::nullopt, false},
    };
    TScriptedDialogs dialogs;
    dialogs.AnswerFile("/tmp/chosen.wav");
    for (const TPick &pick : picks)
        if (pick.Answered)
            dialogs.AnswerFolder(pick.Chosen);

    for (const TPick &pick : picks) {
        SCOPED_TRACE(pick.Title);
        EXPECT_EQ(dialogs.SelectFolder(pick.Title, pick.Start), pick.Chosen);
    }
    EXPECT_EQ(dialogs.OpenFileName({}), "/tmp/chosen.wav") << "the file answer is left for the file dialog";

    const std::vector<TScriptedDialogs::TShown> shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), picks.size() + 1);
    for (size_t i = 0; i < picks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].Kind, TScriptedDialogs::TKind::Folder);
        EXPECT_EQ(shown[i].Text, picks[i].Title);
        EXPECT_EQ(shown[i].Value, picks[i].Start);
        EXPECT_EQ(shown[i].Answered, picks[i].Answered);
    }

    dialogs.AnswerFolder("/tmp");
    dialogs.Clear();
    EXPECT_EQ(dialogs.SelectFolder("t", "/"), std::nullopt) << "Clear drops the folder answers";
}

} // namespace
