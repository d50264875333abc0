#include "kutils/char_string.h"
#include "kutils/pstream.h"
#include "tests/support/heap.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

/// Writes append to `bytes` while there is room, and reads take from its front.
struct QueueStream : PStream {
    explicit QueueStream(std::string bytes = {}, size_t room = 1000) : bytes(std::move(bytes)), room(room) {}

    ErrorInfoRef Write(const void* data, int size, int& written) override
    {
        written = int(std::min<size_t>(size, room - bytes.size()));
        bytes.append(static_cast<const char*>(data), written);
        return {};
    }

    ErrorInfoRef Read(void* data, int size, int& read) override
    {
        read = int(bytes.copy(static_cast<char*>(data), size));
        bytes.erase(0, read);
        return {};
    }

    ErrorInfoRef Open() override { return {}; }
    ErrorInfoRef Close() override { return {}; }
    ErrorInfoRef Flush() override { return {}; }
    ErrorInfoRef WriteStr(const char*) override { return {}; }
    ErrorInfoRef Seek(int) override { return {}; }
    ErrorInfoRef SeekRelative(int) override { return {}; }
    ErrorInfoRef SeekEnd() override { return {}; }
    int GetSize() const override { return 0; }
    int GetPos() const override { return 0; }
    bool IsEOF() const override { return bytes.empty(); }
    bool IsOpen() const override { return true; }

    std::string bytes;
    size_t room;
};

std::string messageOf(const ErrorInfoRef& error)
{
    return error ? error->message : "success";
}

TEST(PStream, StringsAreWrittenWithTheirLengthAndReadBack)
{
    QueueStream stream;
    int count = 0;
    EXPECT_FALSE(stream.WritePascalStr("ab", 2, count));
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(stream.WritePascalStr("cde", 3, count));
    EXPECT_FALSE(stream.WriteCharString("fg"));
    EXPECT_FALSE(stream.WriteCharString({}));
    ASSERT_EQ(stream.bytes, "\2\0ab\3\0cde\2\0\0\0fg\0\0\0\0"s);

    char buffer[] = "......";
    uint16_t length = 0;
    EXPECT_FALSE(stream.ReadPascalStr(buffer, length, count));
    EXPECT_STREQ(buffer, "ab....");
    EXPECT_EQ(length, 2);
    length = 4;
    EXPECT_FALSE(stream.ReadPascalStr1(buffer, length, count));
    EXPECT_STREQ(buffer, "cde");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(count, 5);

    const KUtils::CharString shared = "shared";
    KUtils::CharString text = shared;
    EXPECT_FALSE(stream.ReadCharString(text));
    EXPECT_STREQ(text.ptr(), "fg");
    EXPECT_STREQ(shared.ptr(), "shared");
    EXPECT_FALSE(stream.ReadCharString(text));
    EXPECT_EQ(text.ptr(), nullptr);
}

TEST(PStream, ShortOrCorruptDataIsAnError)
{
    char buffer[8];
    uint16_t capacity = 4;
    int count = 0;
    KUtils::CharString text;
    EXPECT_EQ(messageOf(QueueStream("12345").ReadBuffer(buffer, 8)), "Expected 8 bytes, got 5");
    EXPECT_EQ(messageOf(QueueStream("", 3).WriteBuffer("12345", 5)), "3 of 5 bytes written");
    EXPECT_EQ(messageOf(QueueStream("", 1).WritePascalStr("a", 1, count)), "1 of 2 bytes written");
    EXPECT_EQ(messageOf(QueueStream().WritePascalStr("a", 65536, count)), "Invalid length 65536");
    EXPECT_EQ(messageOf(QueueStream("\4").ReadPascalStr1(buffer, capacity, count)), "expected 2 bytes, got 1");
    EXPECT_EQ(messageOf(QueueStream("\4\0abcd"s).ReadPascalStr1(buffer, capacity, count)),
              "Buffer length = 4 too short for 4 characters");
    EXPECT_EQ(messageOf(QueueStream("\3\0\0\0ab"s).ReadCharString(text)), "expected 3 bytes, got 2");
    EXPECT_EQ(messageOf(QueueStream("\xFE\xFF\xFF\xFF").ReadCharString(text)), "Invalid length -2");

    const TestSupport::LimitAllocationSize limit(1000);
    EXPECT_EQ(messageOf(QueueStream("\0\0\1\0"s).ReadCharString(text)), "Out of memory for 65536 characters");
}

TEST(ErrorInfo, CauseSurvivesBeingAssignedOverItsOwner)
{
    ErrorInfoRef error = makeChainedError(makeError("inner", 2, "%600s", "x"), "outer", 1, nullptr);
    error = error->cause;
    EXPECT_STREQ(error->function, "inner");
    EXPECT_EQ(messageOf(error), std::string(510, ' '));
    EXPECT_FALSE(error->cause);
}

} // namespace
