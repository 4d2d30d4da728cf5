// Feeds arbitrary bytes to the replay reader. A file is either refused with
// one error inside the file, or accepted; an accepted file decodes record by
// record and writes back byte for byte, and starts a playback. Anything else
// aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "platform/replay/replay.h"

namespace {

[[noreturn]] void disagree(const std::string& what) {
    std::fprintf(stderr, "replay_fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    ReplayRecord header;
    std::size_t first = 0;
    ReplayError error;
    const bool accepted = check_replay(file, header, first, error);
    if (!accepted) {
        if (error.what.empty()) disagree("a refusal without a reason");
        if (error.offset > size) disagree("an error placed past the end of the file");
    } else {
        std::string again(kReplayMagic);
        again += encode_record(header);
        std::size_t offset = first;
        for (int index = 2;; ++index) {
            ReplayRecord r;
            if (!decode_record(file, offset, index, r, error)) disagree("an accepted file fails to decode: " + error.what);
            if (r.kind == RecordKind::None) break;
            again += encode_record(r);
        }
        if (again != file) disagree("an accepted file does not write back as it was");
    }

    headless::reset();
    std::string message;
    if (start_playback_of(std::string(file), "fuzz", ReplayMode::Checking, "1.0", message) != accepted)
        disagree("playback and the reader disagree: " + message);
    headless::reset();
    return 0;
}
