/*
 * Shows real message boxes and has a fake user answer them. Each test sets up a FakeUser with the
 * expected window title and a callback before it calls the function that shows the box, since that
 * call returns only once the box is closed. The callback inspects the controls and presses a
 * button or key, and the test then compares the returned result and, for mutable messages, the
 * mute bit in the fixture's block.
 */
#include "cdrutils/window/message_box.h"
#include "tests/cdrutils/window/fake_user_win.h"
#include "tests/cdrutils/window/message_fixture.h"

using namespace CDRUtils;

namespace {

using MessageDialog = MessageFixture;

// These ids have to agree with those of the box. With a wrong one GetDlgItem gives null, and a
// check that a control is absent would pass without meaning anything.
constexpr int kMessageId = 4282;
constexpr int kCheckBoxId = 4284;
constexpr int kLinkId = 4285;

TEST_F(MessageDialog, ShowsTheMessageAndReturnsThePressedButton)
{
    // A MessageResult is also the id of its button, so the same value serves to find, press and
    // compare.
    const std::pair<MessageButtons, MessageResult> cases[] = {{MessageButtons::Ok, MessageResult::Ok},
                                                              {MessageButtons::YesNo, MessageResult::No},
                                                              {MessageButtons::AbortRetryIgnore, MessageResult::Abort},
                                                              {MessageButtons::Custom, MessageResult::Custom3}};
    for (const auto& [buttons, pressed] : cases) {
        const FakeUser user(L"Cindra FX Error", [pressed](HWND box) {
            EXPECT_EQ(textOf(GetDlgItem(box, kMessageId)), L"Gr\u00F6\u00DFe");
            for (const int absent : {kCheckBoxId, kLinkId, int(MessageResult::Custom2)})
                EXPECT_EQ(GetDlgItem(box, absent), nullptr);
            press(box, int(pressed));
        });
        // The null second caption leaves a gap: there is no Custom2 button, and "Three" keeps the
        // id Custom3.
        const MessageBoxOptions options = {.buttons = buttons, .customCaptions = {L"One", nullptr, L"Three"}};
        // The literal is split because a hex escape takes in every hex digit that follows: "\x9Fe"
        // would be read as one number.
        EXPECT_EQ(showMessageBox("Gr\xC3\xB6\xC3\x9F"
                                 "e",
                                 MessageSeverity::Error, options),
                  pressed);
    }
}

TEST_F(MessageDialog, EnterPressesTheOnlyButtonDrawnAsDefaultWhichIsShown)
{
    using Captions = std::array<const WCHAR*, 5>;
    // The default is the first button that has a caption. Entries missing from the shorter list
    // are null.
    const std::pair<Captions, MessageResult> cases[] = {
        {{nullptr, nullptr, nullptr, nullptr, L"Five"}, MessageResult::Custom5},
        {{nullptr, L"Two", nullptr, L"Four", nullptr}, MessageResult::Custom2},
        {{L"One", nullptr, L"Three"}, MessageResult::Custom1},
    };
    for (const auto& [captions, expected] : cases) {
        const FakeUser user(L"Cindra FX", [expected](HWND box) {
            for (int id = int(MessageResult::Custom1); id <= int(MessageResult::Custom5); ++id) {
                if (const HWND button = GetDlgItem(box, id)) {
                    // The button type shares the style word with other bits, so it is masked out
                    // before the comparison.
                    EXPECT_EQ(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK,
                              id == int(expected) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)
                        << id;
                }
            }
            EXPECT_EQ(SendMessageW(box, DM_GETDEFID, 0, 0), MAKELRESULT(int(expected), DC_HASDEFID));
            EXPECT_EQ(keyTarget(box), GetDlgItem(box, int(expected))) << "the focus is on the default button";
            pressKey(box, VK_RETURN);
        });
        EXPECT_EQ(showMessageBox("Choose", MessageSeverity::None,
                                 {.buttons = MessageButtons::Custom, .customCaptions = captions}),
                  expected);
    }
}

TEST_F(MessageDialog, WithoutButtonsEnterAnswersNothingAndEscDismisses)
{
    // No captions means no buttons. Enter comes first and must leave the box open, or Esc would
    // come too late to give Dismissed.
    const FakeUser user(L"Cindra FX", [](HWND box) {
        pressKey(box, VK_RETURN);
        pressKey(box, VK_ESCAPE);
    });
    EXPECT_EQ(showMessageBox("Wait", MessageSeverity::None, {.buttons = MessageButtons::Custom}),
              MessageResult::Dismissed);
}

TEST_F(MessageDialog, TickingTheBoxMutesOnlyWhenConfirmed)
{
    // The unconfirmed pass has to come first: the mute bit stays in the block, and after the
    // confirmed pass the message would show no box.
    for (const bool confirm : {false, true}) {
        const FakeUser user(L"Cindra FX Warning", [confirm](HWND box) {
            EXPECT_EQ(textOf(GetDlgItem(box, kLinkId)), L"Read more");
            // CheckDlgButton sets the mark but sends the dialog no click, so a press follows.
            CheckDlgButton(box, kCheckBoxId, BST_CHECKED);
            press(box, kCheckBoxId);
            if (confirm)
                press(box, IDOK);
            else
                PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        // Id 31 is the highest bit of the table's first entry.
        EXPECT_EQ(showMutableMessage("The cutter has open edges.", block, kMuteParam, 31, MessageSeverity::Warning,
                                     "Read more", "help.html"),
                  confirm ? MessageResult::Ok : MessageResult::Dismissed);
        EXPECT_EQ(isMessageMuted(block, kMuteParam, 31), confirm);
    }
}

TEST_F(MessageDialog, CountdownShowsInTheDefaultButtonAndEndsWithYes)
{
    const FakeUser user(L"Cindra FX", [](HWND box) {
        // Sending the timer message gives a tick without waiting, and the caption has changed by
        // the time the call returns.
        SendMessageW(box, WM_TIMER, 1, 0);
        EXPECT_TRUE(textOf(GetDlgItem(box, IDOK)).starts_with(L"OK ("));
    });
    // Nobody presses anything, so the box closes by its countdown, and the result is Yes although
    // the button has the id IDOK.
    EXPECT_EQ(showMessageBox("Wait", MessageSeverity::Question, {.countdownSeconds = 2}), MessageResult::Yes);
}

} // namespace
