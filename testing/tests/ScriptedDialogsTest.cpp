#include "testing/uScriptedDialogs.h"

#include <gtest/gtest.h>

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

} // namespace
