/*
 * Carries a list of disk answers from one side to the other in chunks. The sender calls disk_due
 * for what to send and disk_acknowledged for what came back; the receiver feeds each chunk to
 * disk_take and reports its disk_end as the acknowledgement. DiskSend keeps the sender's place
 * between calls.
 */
#include "platform/online/disk_stream.h"

#include <algorithm>

namespace online {

namespace {

bool whole(const DiskAnswer& a) { return static_cast<std::int64_t>(a.bytes.size()) == a.total; }

// Chunks from `from` up to `to` (exclusive), to see how many are in flight.
int chunks_between(const std::vector<DiskAnswer>& answers, DiskPosition from, DiskPosition to) {
    // Steps by an answer's total, the way disk_due cuts chunks, so a short last chunk counts as
    // one: an answer two and a half chunks long counts three before the walk moves on to {1, 0}.
    int count = 0;
    while (from < to && from.answer < static_cast<std::int64_t>(answers.size())) {
        const DiskAnswer& a = answers[static_cast<std::size_t>(from.answer)];
        from.bytes = std::min<std::int64_t>(from.bytes + static_cast<std::int64_t>(kDiskChunkBytes), a.total);
        if (from.bytes >= a.total) from = {from.answer + 1, 0};
        ++count;
    }
    return count;
}

}  // namespace

std::string failed_save_text(const std::string& report) {
    std::string text = "the host's settings could not be saved: " + report;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (text.size() > kMaxTextBytes) {
        // text[cut] is the first byte to go. When it continues a UTF-8 character, the cut moves
        // back to the lead byte, so a two-byte character across the limit goes entirely.
        std::size_t cut = kMaxTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        text.resize(cut);
    }
    return text;
}

DiskPosition disk_end(const std::vector<DiskAnswer>& answers) {
    if (answers.empty()) return {};
    const auto n = static_cast<std::int64_t>(answers.size());
    if (whole(answers.back())) return {n, 0};
    return {n - 1, static_cast<std::int64_t>(answers.back().bytes.size())};
}

DiskTake disk_take(std::vector<DiskAnswer>& answers, std::vector<DiskChunk>& early, const DiskChunk& chunk,
                   std::size_t max_answers) {
    const DiskPosition at{chunk.index, chunk.offset};
    DiskPosition end = disk_end(answers);
    if (at < end) return DiskTake::Repeat;
    if (end < at) {
        const bool known = std::any_of(early.begin(), early.end(), [&](const DiskChunk& c) {
            return c.index == chunk.index && c.offset == chunk.offset;
        });
        if (!known && early.size() < kDiskEarlyChunks) early.push_back(chunk);
        return DiskTake::Early;
    }
    DiskChunk next = chunk;
    for (;;) {
        // An end with no bytes means this chunk opens a new answer; otherwise it must agree with
        // the kind and total its answer began with.
        if (end.bytes == 0) {
            if (answers.size() >= max_answers) return DiskTake::Bad;
            answers.push_back({next.kind, next.total, std::move(next.bytes)});
        } else {
            DiskAnswer& a = answers.back();
            if (next.kind != a.kind || next.total != a.total) return DiskTake::Bad;
            a.bytes += next.bytes;
        }
        end = disk_end(answers);
        // Waiting chunks the end has passed can match no later end and would only fill `early`.
        std::erase_if(early, [&](const DiskChunk& c) { return DiskPosition{c.index, c.offset} < end; });
        const auto follows = std::find_if(early.begin(), early.end(),
                                          [&](const DiskChunk& c) { return DiskPosition{c.index, c.offset} == end; });
        if (follows == early.end()) break;
        next = std::move(*follows);
        early.erase(follows);
    }
    return DiskTake::Taken;
}

void disk_acknowledged(DiskSend& send, DiskPosition ack, std::int64_t now_ms) {
    if (ack <= send.acked) return;
    send.acked = ack;
    send.progress_ms = now_ms;
    // After disk_due rewinds `sent`, an acknowledgement of the earlier sending can still arrive;
    // skipping ahead avoids repeating those bytes.
    if (send.sent < ack) send.sent = ack;
}

std::vector<DiskChunk> disk_due(const std::vector<DiskAnswer>& answers, DiskSend& send, std::int64_t now_ms) {
    std::vector<DiskChunk> due;
    const DiskPosition end = disk_end(answers);
    if (send.acked >= end) {
        // Keeps the clock fresh while nothing is outstanding, so a chunk sent after a long idle
        // spell is not resent at once.
        send.progress_ms = now_ms;
        return due;
    }
    if (send.sent > send.acked && now_ms - send.progress_ms >= kDiskResendMs) {
        send.sent = send.acked;
        // Spaces the resends: with no progress since 1000, `sent` rewinds at 1200 and again at
        // 1400, not on each call.
        send.progress_ms = now_ms;
    }
    while (send.sent < end && chunks_between(answers, send.acked, send.sent) < kDiskWindowChunks) {
        const DiskAnswer& a = answers[static_cast<std::size_t>(send.sent.answer)];
        DiskChunk c;
        c.index = send.sent.answer;
        c.kind = a.kind;
        c.total = a.total;
        c.offset = send.sent.bytes;
        const std::int64_t have = static_cast<std::int64_t>(a.bytes.size()) - c.offset;
        const std::int64_t n = std::min<std::int64_t>(have, static_cast<std::int64_t>(kDiskChunkBytes));
        if (n <= 0) break;  // the rest of this answer has not come yet
        c.bytes = a.bytes.substr(static_cast<std::size_t>(c.offset), static_cast<std::size_t>(n));
        send.sent.bytes += n;
        if (send.sent.bytes >= a.total) send.sent = {send.sent.answer + 1, 0};
        due.push_back(std::move(c));
    }
    return due;
}

}  // namespace online
