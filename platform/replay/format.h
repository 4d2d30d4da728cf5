// The replay file: a fixed magic, then framed records in the order things
// happened. Every record is
//
//   kind (1 byte) | payload length (LEB128) | payload | CRC-32 (4 bytes, LE)
//
// with the CRC over kind, length and payload, so a session killed between
// two writes leaves a file that reads up to that moment, and damage anywhere
// is caught where it is. Numbers in payloads are canonical LEB128 (signed
// ones zigzagged first); every reader check names the record and its byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::string_view kReplayMagic = "strandor replay\n";
constexpr std::uint64_t kReplayFormatVersion = 1;

// Limits a file must keep; a reader trusts nothing above them.
constexpr std::size_t kMaxReplayBytes = std::size_t{16} << 20;
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxVersionBytes = 64;
// A day of game time, and no more polls than a day of play can make.
constexpr std::int64_t kMaxReplayTime = std::int64_t{86400} * 910000;
constexpr std::uint64_t kMaxReplayPolls = std::uint64_t{86400} * 910000 / 91;

enum class RecordKind : std::uint8_t {
    None = 0,             // no record: the end of the file
    Header = 'H',         // format version, the game's version
    Seed = 'S',           // the seed the game gave the random generator
    SettingsRead = 'R',   // the settings file as read: its bytes, or why not
    SettingsSaved = 'W',  // how a save of the settings went
    Key = 'K',            // a key the game read, and the poll that read it
    Checkpoint = 'C',     // the end of a round
    End = 'E',            // the end of the session
    Computer = 'A',       // a cycle handed to the computer (its player left an online session)
};

enum class SaveStage : std::uint8_t { Saved = 0, Open = 1, Write = 2, Close = 3 };
enum class EndReason : std::uint8_t { Game = 0, Closed = 1 };

// One record, whatever its kind; only the fields of its kind mean anything.
// Texts point into the bytes it was decoded from.
struct ReplayRecord {
    RecordKind kind = RecordKind::None;
    std::uint64_t poll = 0;           // every kind but Header
    std::uint64_t format_version = 0; // Header
    std::string_view game_version;    // Header
    double seed = 0;                  // Seed
    bool read_ok = false;             // SettingsRead
    bool read_cut = false;            // SettingsRead: the file went on beyond the bytes read
    SaveStage save = SaveStage::Saved;// SettingsSaved: where it failed
    std::string_view text;            // Key: the key; SettingsRead: bytes or error; SettingsSaved: error
    std::int64_t time = 0;            // Checkpoint, End: game time
    std::int64_t round = 0;           // Checkpoint
    std::int64_t cycle = 0;           // Computer: 1..4
    std::int64_t scores[4] = {};      // Checkpoint: cycles 1..4
    EndReason reason = EndReason::Game;  // End
    std::int64_t status = 0;          // End: the program's exit status
    std::uint64_t hash = 0;           // Checkpoint, End: screen and palette
    std::uint64_t history = 0;        // Checkpoint, End: every screen cleared before
};

// What is wrong with a file, and where.
struct ReplayError {
    std::size_t offset = 0;  // byte of the file
    int record = 0;          // 1-based, counting the header; 0 before any
    std::string what;
};

std::string encode_record(const ReplayRecord& record);

// Decodes the record at `offset` and moves `offset` past it. At the end of
// the file gives kind None.
bool decode_record(std::string_view file, std::size_t& offset, int index, ReplayRecord& record,
                   ReplayError& error);

// The whole file checked before anything plays: magic, header, every record,
// their order and limits. Gives the header and the offset of the first
// record after it.
bool check_replay(std::string_view file, ReplayRecord& header, std::size_t& first, ReplayError& error);

// "a key", "the end of a round": for error messages.
const char* record_kind_name(RecordKind kind);
