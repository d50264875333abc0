/*
 * Drives the message box code where no window can appear, and checks the log and the dialog
 * template in memory. The message tests take their UI thread, log and parameter block from the
 * fixture and change the state that decides whether somebody could answer.
 */
#include "cdrutils/window/dialog_template.h"
#include "cdrutils/window/message_box.h"
#include "tests/cdrutils/window/message_fixture.h"
#include "tests/support/heap.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace CDRUtils;

namespace {

using Messages = MessageFixture;

TEST_F(Messages, AreOnlyLoggedWhenNobodyCanAnswer)
{
    GetCOREInterface()->SetNetworkRenderServer(true);
    EXPECT_EQ(showMessageBox("100%s", MessageSeverity::Warning), MessageResult::NotShown);
    // A question gets an answer that lets the work go on, Ignore here, and leaves no line in the
    // log.
    EXPECT_EQ(showMessageBox("again?", MessageSeverity::Question, {.buttons = MessageButtons::AbortRetryIgnore}),
              MessageResult::Ignore);

    GetCOREInterface()->SetNetworkRenderServer(false);
    // With no registered id left, the current thread no longer counts as a UI thread.
    threads.furtherIdCount = 0;
    EXPECT_EQ(showMessageBox("broken", MessageSeverity::Error), MessageResult::NotShown);
    EXPECT_EQ(showMutableMessage("dropped", block, kMuteParam, 0, MessageSeverity::Error), MessageResult::NotShown);
    // The text is no format string: "100%s" arrives unchanged. The message sent with id 0 leaves
    // no line.
    EXPECT_EQ(log.text(), "[WARNING] 100%s\n[ERROR] broken\n");
}

TEST_F(Messages, AreMutedByTheirOwnBit)
{
    GetCOREInterface()->SetNetworkRenderServer(true);
    EXPECT_TRUE(isMessageMuted(nullptr, kMuteParam, 40));
    EXPECT_FALSE(isMessageMuted(block, kMuteParam, 40));
    showMutableMessage("first", block, kMuteParam, 40, MessageSeverity::Information);
    // Id 40 is bit 8 of entry 1, as 40 = 32 + 8, so the table has to grow to two entries.
    ASSERT_EQ(block->Count(kMuteParam), 2);

    block->SetValue(kMuteParam, 0, 1 << 8, 1);
    EXPECT_TRUE(isMessageMuted(block, kMuteParam, 40));
    // Id 8 has the same bit number but in entry 0.
    EXPECT_FALSE(isMessageMuted(block, kMuteParam, 8));
    showMutableMessage("second", block, kMuteParam, 40, MessageSeverity::Information);
    EXPECT_EQ(log.text(), "[INFO] first\nMessage (Muted): second\n");
}

TEST(DialogTemplate, HasTheDocumentedLayoutOrIsNull)
{
    TestSupport::forEachFailingAllocation([](const TestSupport::FailAllocation& failure) {
        CdrDlgCtor dialog;
        dialog.setDialog(TEXT("Title"), {1, 2, 3, 4}, 0x80000000, 0);
        dialog.addControl(CdrDlgCtor::ControlKind::Edit, 77, TEXT("x"), 0x10000000, {5, 6, 7, 8});
        const HeapArray<uint32_t> words = dialog.build();
        // The template is null exactly when an allocation failed, even if the failure came in
        // setDialog or addControl.
        ASSERT_EQ(!words, failure.happened());
        if (!words)
            return;

        // Each 32-bit value is stored low half first: the style 0x80000000, to which build() adds
        // 0x40, gives 0x40, 0x8000.
        const uint16_t header[] = {1, 0xFFFF, 0, 0, 0, 0, 0x40, 0x8000, 1, 1, 2, 3, 4, 0, 0, 'T'};
        const uint16_t control[] = {0, 0, 0, 0, 0, 0x1000, 5, 6, 7, 8, 77, 0, 0xFFFF, 0x81, 'x', 0, 0};
        EXPECT_EQ(std::memcmp(words.get(), header, sizeof header), 0);
        // Fifteen 16-bit words and the 12 bytes of "Title" end at 42, and 6 more bytes lead to the
        // font name at 48.
        EXPECT_EQ(std::memcmp(&words[48 / 4], u"MS Shell Dlg", 26), 0);
        // The font name ends at 48 + 26 = 74, and a control starts on a multiple of 4, hence 76.
        EXPECT_EQ(std::memcmp(&words[76 / 4], control, sizeof control), 0);
    });
}

} // namespace
