// The host's disk answers as a stream of chunks: the host sends them to the
// room, the room to everyone else. Both ends keep their answers in a list
// whose last one may still be coming; a position in the stream is an answer
// and a byte within it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/protocol.h"

namespace online {

// What a replay's `R` or `W` record holds after its poll.
struct DiskAnswer {
    std::uint8_t kind = 'R';
    std::int64_t total = 0;  // bytes.size() once whole
    std::string bytes;
};

struct DiskPosition {
    std::int64_t answer = 0;
    std::int64_t bytes = 0;
    friend auto operator<=>(const DiskPosition&, const DiskPosition&) = default;
};

// A save that failed on the host's disk: answer of kind 'W' holding the
// report, after which the room ends the session at once with this line.
std::string failed_save_text(const std::string& report);

// How far a list of answers reaches: the whole ones, then the bytes of the next.
DiskPosition disk_end(const std::vector<DiskAnswer>& answers);

enum class DiskTake { Taken, Early, Repeat, Bad };

constexpr std::size_t kDiskEarlyChunks = 8;

// Adds a chunk where it continues the stream, and the early ones it lets
// follow. One from a little further on waits in `early` (Early); one from
// too far on is dropped (it comes again: Early too); one already here is a
// Repeat; one that contradicts what came, or would make too many answers,
// is Bad.
DiskTake disk_take(std::vector<DiskAnswer>& answers, std::vector<DiskChunk>& early, const DiskChunk& chunk,
                   std::size_t max_answers);

// The sending side: what the receiver acknowledged and what went out since.
struct DiskSend {
    DiskPosition acked, sent;
    std::int64_t progress_ms = 0;  // when `acked` last moved
};

constexpr int kDiskWindowChunks = 4;
constexpr std::int64_t kDiskResendMs = 200;

// The acknowledgement the receiver sent, kept if it moves forward.
void disk_acknowledged(DiskSend& send, DiskPosition ack, std::int64_t now_ms);

// The chunks due now: new ones while fewer than kDiskWindowChunks are
// unacknowledged, and everything from the acknowledgement again when it has
// not moved for kDiskResendMs.
std::vector<DiskChunk> disk_due(const std::vector<DiskAnswer>& answers, DiskSend& send, std::int64_t now_ms);

}  // namespace online
