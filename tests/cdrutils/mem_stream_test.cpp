/*
 * Checks CdrMemStream by running random operations beside a std::string, then its closed state and
 * its behaviour when memory runs out. The stream's calls return an error that converts to true, so
 * ASSERT_FALSE and EXPECT_FALSE round them mean success, and calls joined by || stop at the first
 * error.
 */
#include "cdrutils/mem_stream.h"
#include "tests/support/heap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using CDRUtils::CdrMemStream;

namespace {

constexpr int kChunk = CdrMemStream::kChunkSize;

TEST(MemStream, RandomOperationsAcrossChunksMatchAString)
{
    std::mt19937 random(1);
    // Favours sizes and positions at the ends of chunks.
    const auto pick = [&] { return int(random() % 2 ? random() % 100000 : random() % 3 * kChunk + random() % 2); };
    CdrMemStream stream;
    ASSERT_FALSE(stream.Open());
    std::string model;
    int position = 0;
    for (int step = 0; step < 300; ++step) {
        std::string bytes(pick(), '\0');
        int count = 0;
        if (step % 3 == 0) {
            for (char& byte : bytes)
                byte = char(step + (&byte - bytes.data()) % 251);
            ASSERT_FALSE(stream.Write(bytes.data(), int(bytes.size()), count));
            // Overwrites what is there and lengthens the string past its end, just as a write to
            // the stream does.
            model.replace(position, bytes.size(), bytes);
        } else if (step % 3 == 1) {
            const int target = pick();
            // Only a target past the end is refused, and then the position stays; the end itself
            // is allowed.
            ASSERT_EQ(bool(stream.SeekRelative(target - position)), target > int(model.size()));
            position = target > int(model.size()) ? position : target;
        } else {
            ASSERT_FALSE(stream.Read(bytes.data(), int(bytes.size()), count));
            // A read near the end gives fewer bytes, and count must say how many.
            ASSERT_TRUE(bytes.substr(0, count) == model.substr(position, bytes.size()));
        }
        position += count;
        ASSERT_EQ(stream.GetPos(), position);
        ASSERT_EQ(stream.GetSize(), int(model.size()));
    }
}

TEST(MemStream, ClosedStreamRefusesEverythingButOpening)
{
    CdrMemStream stream;
    char byte = 0;
    int count = 0;
    for (const ErrorInfoRef& error :
         {stream.Seek(0), stream.Close(), stream.Read(&byte, 1, count), stream.Write(&byte, 1, count)})
        EXPECT_STREQ(error ? error->message : "", "Stream not opened");
    EXPECT_TRUE(stream.WriteStr(""));

    EXPECT_FALSE(stream.Open() || stream.WriteStr("abc"));
    EXPECT_TRUE(stream.Open());
    // A length of 4 bytes and 3 characters; the refused second Open() has left them in place.
    EXPECT_EQ(stream.GetSize(), 7);
    EXPECT_FALSE(stream.reopen());
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST(MemStream, RunningOutOfMemoryIsAnErrorThatKeepsWhatWasWritten)
{
    const std::string bytes(3 * kChunk, 'x');
    TestSupport::forEachFailingAllocation([&](const TestSupport::FailAllocation& failure) {
        CdrMemStream stream;
        int written = 0;
        const bool failed = stream.Open() || stream.Write(bytes.data(), int(bytes.size()), written);
        EXPECT_EQ(failed, failure.happened());
        // The count tells how much was stored before the failure, and that part must be readable
        // and equal the start of the input.
        std::string back(written, '\0');
        EXPECT_FALSE(stream.Seek(0) || stream.ReadBuffer(back.data(), written));
        EXPECT_TRUE(bytes.starts_with(back));
    });

    // Only the first chunk is refused, so the characters would find room after a length that was never written.
    CdrMemStream stream;
    ASSERT_FALSE(stream.Open());
    // Armed after Open(), so that it strikes the chunk WriteStr() needs.
    const TestSupport::FailAllocation firstChunk(1);
    EXPECT_TRUE(stream.WriteStr("abc"));
}

} // namespace
