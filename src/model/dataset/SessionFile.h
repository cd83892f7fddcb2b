#pragma once
// The session file (".yuf"): one whole session dataset, written by TyufDataset::store and read
// back by TyufDataset::retrieve.
//
// A flat little-endian stream: the magic "YUFDS", a version byte (170 written; every version from
// 1 up is read, newer ones are refused), a header of dataset properties (the field definition and
// the agility definitions at its end), then the sections: transponders, groups, markers, the old
// exercises (24 to 41 only), events, playlists, video streams, stitch files, a reserved word,
// games, the possession frames and the external ones, cameras, the game clock, a reserved byte,
// viewer option sets, the wall-clock table and the GameOn GUID. Each item is written and read by
// its own class, which is given the file's version byte. There is no length or check value:
// every count is checked against the bytes left and fixed limits before anything is made for it.
//
// Writing goes to a temporary file beside the target that replaces it only once it is complete
// and on disk. Reading maps the file and reports its progress in bytes of the file.

#include <cstddef>
#include <cstdint>

namespace yuf {

// The first five bytes of every session file.
inline constexpr char cDATASET_FILE_MAGIC[5] = {'Y', 'U', 'F', 'D', 'S'};
// The version byte written; the newest layout read.
inline constexpr std::uint8_t cDATASET_FILE_VERSION = 170;
// The version of the field definition stream inside the header.
inline constexpr std::uint16_t cDATASET_FIELD_VERSION = 27;

// What TyufDataset::retrieve answers.
enum TyufRetrieveResult : std::int32_t {
    rtrLoaded = 0,
    rtrFileMissing = 1,
    rtrNoSessionFile = 2, // the file does not begin with the magic
    rtrNewerVersion = 4,  // the version byte is above cDATASET_FILE_VERSION
};

// The duration in a file's header sizes what is made for it before the data that depends on it is
// read: the possession frames (4 bytes per frame, one per 10 ms) and, in layouts before 64, each
// transponder's indexes rebuilt over the whole session. A header whose duration would make more
// than this allowance plus a multiple of the file's own size is refused: no real session claims
// more time than its file holds data for.
inline constexpr std::uint64_t cDurationAllowanceBytes = 64ull << 20;
inline constexpr std::uint64_t cDurationBytesPerFileByte = 64;
// Bytes made per 100 ms of the session for each transponder of an old layout: up to version 25
// the 100 ms index is rebuilt from the samples; up to 63 the accelerometer index is.
inline constexpr std::uint64_t cRebuiltIndexBytesPerSlot = 24;
inline constexpr std::uint64_t cAccelerometerIndexBytesPerSlot = 4;

// Items of a section whose record can be empty (groups before version 5) are limited to this many.
inline constexpr std::int32_t cMaxEmptyRecords = 1000;

} // namespace yuf
