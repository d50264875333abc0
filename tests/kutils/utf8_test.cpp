/*
 * Checks the conversion between UTF-8 and UTF-16, and the file functions that take UTF-8 names.
 * Bytes that are not valid UTF-8 must survive too: byte b becomes the code point 0x100000 + b, and
 * is turned back into the single byte on the way out. The tests compare valid text with the
 * standard library, then broken text with itself after a round trip.
 */
#include "kutils/utf8.h"

#include "kutils/file.h"
#include "kutils/thread_manager.h"
#include "tests/support/paths.h"

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace KUtils;
using Wide = std::basic_string<WCHAR>;

Wide toWide(const std::string& text)
{
    return Utf8String(text.c_str()).wide();
}

std::string toNarrow(const Wide& text)
{
    // The first call, without an output, only measures; the second fills exactly that many bytes.
    std::string bytes(utf16ToUtf8(text.c_str(), nullptr, 0), '?');
    utf16ToUtf8(text.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

TEST(Utf8, AgreesWithTheStandardLibraryOnEveryScalarValue)
{
    std::u32string all;
    for (char32_t c = 1; c <= 0x10FFFF; ++c)
        if ((c < 0xD800 || c > 0xDFFF) && (c < 0x100080 || c > 0x1000FF))
            all += c;
    const std::filesystem::path converter = all;
    const std::u8string bytes = converter.u8string();
    const std::u16string units = converter.u16string();

    EXPECT_TRUE(toWide({bytes.begin(), bytes.end()}) == Wide(units.begin(), units.end()));
    EXPECT_TRUE(toNarrow({units.begin(), units.end()}) == std::string(bytes.begin(), bytes.end()));
}

TEST(Utf8, AnyBytesSurviveTheRoundTrip)
{
    // 0xDBC0 0xDCC3 is U+1000C3, the stray byte C3; the 28 after it is ordinary text.
    EXPECT_EQ(toWide("\xC3\x28"), (Wide{0xDBC0, 0xDCC3, 0x28}));
    EXPECT_EQ(toWide("\xC0\x80"), (Wide{0xDBC0, 0xDCC0, 0xDBC0, 0xDC80}));
    EXPECT_EQ(toWide("\xED\xA0\x80"), Wide(1, 0xD800));

    // Fragments that become something else when joined. The ninth and tenth, for example, are the
    // two halves of a surrogate pair, each encoded by itself; merged into one character they would
    // come back as four bytes instead of six.
    const char* const pieces[] = {"a",    "\x80", "\xBF",         "\xC3",         "\xED",         "\xF0\x9F",
                                  "\xF8", "\xFF", "\xED\xA0\xBD", "\xED\xB8\x80", "\xED\xAF\x80", "\xF4\x80\x82"};
    std::mt19937 random(1);
    for (int trial = 0; trial < 20'000; ++trial) {
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes += trial % 2 ? pieces[random() % std::size(pieces)] : std::string(1, char(1 + random() % 255));
        ASSERT_EQ(toNarrow(toWide(bytes)), bytes);
    }
}

TEST(Utf8, AFileNameCannotSmuggleInASlash)
{
    // U+10002F lies below the range kept for raw bytes, so it is encoded as an ordinary character
    // and never becomes a slash.
    EXPECT_EQ(toNarrow({0xDBC0, 0xDC00 + '/'}), "\xF4\x80\x80\xAF");
}

TEST(Utf8, AFullOutputEndsBetweenCharacters)
{
    Wide units = TEXT("????");
    // An output that is filled exactly gets no terminator, as the untouched question mark shows.
    EXPECT_EQ(utf8ToUtf16("abc", units.data(), 3), 3);
    EXPECT_EQ(units, TEXT("abc?"));
    EXPECT_EQ(utf8ToUtf16("x\xF0\x9F\x98\x80", units.data(), 3), 1);
    EXPECT_EQ(Wide(units.c_str()), TEXT("x"));

    char bytes[] = "????";
    EXPECT_EQ(utf16ToUtf8(TEXT("a\u20AC"), bytes, 3), 1);
    EXPECT_STREQ(bytes, "a");
}

TEST(Files, AreOpenedMeasuredAndListedByUtf8Name)
{
    const TestSupport::TempDir folder;
    const std::string path = folder.file("d\xC3\xBDm \xE7\x85\x99 \xF0\x9F\x94\xA5.ovr");
    std::fputs("12345", FilePtr(fopenUtf8(path.c_str(), "wb")).get());
    EXPECT_EQ(TestSupport::readFile(path), "12345");
    TestSupport::writeFile(folder.file("..hidden"), "");

    FileStatus status;
    ASSERT_EQ(statFileUtf8(status, path.c_str()), 0);
    EXPECT_EQ(status.size, 5);
    EXPECT_NEAR(getFileModTime(path.c_str()), std::time(nullptr), 300);
    EXPECT_EQ(statFileUtf8(status, folder.file("missing").c_str()), ENOENT);
    EXPECT_EQ(getFileModTime(nullptr), 0);

    StringList list;
    ASSERT_TRUE(listDirectory(list, folder.file("*").c_str()));
    EXPECT_FALSE(listDirectory(list, folder.file("*.vdb").c_str()));
    // The entry starting with two dots is left out, and the search without a match has not
    // disturbed the earlier result.
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0), path);
}

TEST(Files, ANameLongerThanTheStackIsRefusedCleanly)
{
    struct Open final : ThreadProcedure {
        void run(std::int64_t) override { file = fopenUtf8(name.c_str(), "rb"); }
        std::string name = std::string(1 << 20, 'a'); // Twice that in UTF-16.
        std::atomic<std::FILE*> file = nullptr;
    } open;
    const std::unique_ptr<ThreadManager> pool(createWinThreadManager());
    // The name takes 2 MiB in UTF-16, eight times this stack, so converting it there would crash
    // the thread.
    pool->setStackSize(256 << 10);
    pool->startThread(&open, 0);
    pool->terminateThreads(false);
    EXPECT_EQ(open.file, nullptr);
}

} // namespace
