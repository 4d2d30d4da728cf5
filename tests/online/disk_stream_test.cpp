/*
 * Exercises both ends of the transfer of disk answers: one joins pieces that arrive in any order,
 * the other decides which pieces to send now. The functions keep their state in what the caller
 * passes in, the answers so far, the early pieces and a DiskSend, and the sender takes the time as
 * an argument, so no clock or network is needed. A DiskPosition ties the two together: the
 * receiver's end is what the sender is told as acknowledged.
 */
#include <gtest/gtest.h>

#include "platform/online/disk_stream.h"

using namespace online;

namespace {

// kind comes last here, unlike in DiskChunk, so that it can default to a read.
DiskChunk chunk(std::int64_t index, std::int64_t total, std::int64_t offset, std::string bytes, std::uint8_t kind = 'R') {
    return {index, kind, total, offset, std::move(bytes)};
}

TEST(DiskStream, PiecesJoinInOrderWhateverOrderTheyCameIn) {
    struct Step {
        DiskChunk chunk;
        DiskTake took;
        DiskPosition end;  // afterwards
    };
    // The steps share one state, so their order matters. When "ab" arrives, the waiting "cd" and
    // "ef" complete the 6 bytes of answer 0, then "w" completes answer 1, and the end jumps from
    // {0, 0} to {2, 0}.
    const Step steps[] = {
        {chunk(0, 6, 4, "ef"), DiskTake::Early, {0, 0}},
        {chunk(0, 6, 2, "cd"), DiskTake::Early, {0, 0}},
        {chunk(0, 6, 2, "cd"), DiskTake::Early, {0, 0}},  // a repeat of an early one is kept once
        {chunk(1, 1, 0, "w", 'W'), DiskTake::Early, {0, 0}},
        {chunk(0, 6, 0, "ab"), DiskTake::Taken, {2, 0}},  // the first lets all that follow in
        {chunk(0, 6, 2, "cd"), DiskTake::Repeat, {2, 0}},
        {chunk(2, 3, 0, "xy"), DiskTake::Taken, {2, 2}},
        {chunk(2, 4, 2, "z"), DiskTake::Bad, {2, 2}},      // its size changed
        {chunk(2, 3, 2, "z", 'W'), DiskTake::Bad, {2, 2}}, // its kind changed
    };
    std::vector<DiskAnswer> answers;
    std::vector<DiskChunk> early;
    for (const Step& s : steps) {
        EXPECT_EQ(disk_take(answers, early, s.chunk, 8), s.took) << "piece at " << s.chunk.index << "/" << s.chunk.offset;
        EXPECT_EQ(disk_end(answers), s.end);
    }
    // The third answer is listed though only 2 of its 3 bytes have come.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].bytes, "abcdef");
    EXPECT_EQ(answers[1].kind, 'W');
    EXPECT_EQ(answers[1].bytes, "w");
    EXPECT_TRUE(early.empty());
}

TEST(DiskStream, NoMoreAnswersThanAllowedAndNoMoreEarlyPiecesThanAWindow) {
    std::vector<DiskAnswer> answers;
    std::vector<DiskChunk> early;
    EXPECT_EQ(disk_take(answers, early, chunk(0, 1, 0, "a"), 1), DiskTake::Taken);
    EXPECT_EQ(disk_take(answers, early, chunk(1, 1, 0, "b"), 1), DiskTake::Bad);
    // Answer 1 has no bytes yet and these pieces start at offset 2, so none can be joined. All 20
    // differ, so it is the cap that keeps the list short and not the check for repeats.
    for (int i = 0; i < 20; ++i) disk_take(answers, early, chunk(1, 100, 2 + i, "c"), 8);
    EXPECT_EQ(early.size(), kDiskEarlyChunks);
}

TEST(DiskStream, TheSenderKeepsAWindowInFlightAndResendsWhenNoAcknowledgementComes) {
    std::vector<DiskAnswer> answers = {{'R', 100000, std::string(100000, 'x')}};
    DiskSend send;
    std::vector<DiskChunk> first = disk_due(answers, send, 0);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kDiskWindowChunks));
    EXPECT_EQ(first[1].offset, static_cast<std::int64_t>(kDiskChunkBytes));
    EXPECT_TRUE(disk_due(answers, send, kDiskResendMs - 1).empty()) << "the window is full";
    // Two pieces acknowledged open two places. The next offset is 4 pieces in because the first
    // window covered pieces 0 to 3.
    disk_acknowledged(send, {0, 2 * static_cast<std::int64_t>(kDiskChunkBytes)}, 50);
    const std::vector<DiskChunk> next = disk_due(answers, send, 60);
    ASSERT_EQ(next.size(), 2u) << "two more as two were acknowledged";
    EXPECT_EQ(next[0].offset, 4 * static_cast<std::int64_t>(kDiskChunkBytes));
    // The wait counts from the acknowledgement at 50, not from the send at 60. Sending then goes
    // back to the first unacknowledged byte, 2 pieces in.
    const std::vector<DiskChunk> again = disk_due(answers, send, 50 + kDiskResendMs);
    ASSERT_EQ(again.size(), static_cast<std::size_t>(kDiskWindowChunks)) << "nothing acknowledged for a while";
    EXPECT_EQ(again[0].offset, 2 * static_cast<std::int64_t>(kDiskChunkBytes));
    // {1, 0} means answer 0 is complete and nothing of answer 1 has come.
    disk_acknowledged(send, {1, 0}, 400);
    EXPECT_TRUE(disk_due(answers, send, 1000).empty()) << "all acknowledged";
}

}  // namespace
