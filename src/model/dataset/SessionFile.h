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

// Versions of the session file that changed its layout, named after what they added (With) or
// dropped (Without). The header, the sections and the items the file hands its version byte to
// (markers, events, playlists, video streams, cameras, games, parts, phases, the game clock and
// the wall-clock table) are read with these; the records of transponders and groups name theirs
// on the same numbering (TyufTransponderData::cRecordVersion..., cGroupVersion...).

// The oldest layout; 0 is no version.
inline constexpr std::int32_t cSessionFileFirstVersion = 1;
inline constexpr std::int32_t cSessionFileVersionWithFieldDefinition = 3;
inline constexpr std::int32_t cSessionFileVersionWithMarkerDescription = 3;
inline constexpr std::int32_t cSessionFileVersionWithMarkerSymbol = 7;
// An unused word in front of the heart-rate interval.
inline constexpr std::int32_t cSessionFileVersionWithPositionWord = 8;
inline constexpr std::int32_t cSessionFileVersionWithVideoStreams = 9;
inline constexpr std::int32_t cSessionFileVersionWithHeartbeatInterval = 10;
// A list of settings records, dropped again in cSessionFileVersionWithoutOldSettings.
inline constexpr std::int32_t cSessionFileVersionWithOldSettings = 11;
inline constexpr std::int32_t cSessionFileVersionWithPositionSensitivity = 12;
// This version alone stores the algorithm as a byte beside three words.
inline constexpr std::int32_t cSessionFileVersionWithPositionAlgorithm = 14;
// Algorithm, sensitivity and heart-rate interval as read now.
inline constexpr std::int32_t cSessionFileVersionWithPositionSettings = 15;
// A transponder count word in front of the 100 slots.
inline constexpr std::int32_t cSessionFileVersionWithSlotCountWord = 15;
inline constexpr std::int32_t cSessionFileVersionWithEvents = 17;
inline constexpr std::int32_t cSessionFileVersionWithDistanceInterval = 18;
inline constexpr std::int32_t cSessionFileVersionWithReservedWord = 19;
// The last ids in the header and the id of each marker, event, video stream and group.
inline constexpr std::int32_t cSessionFileVersionWithItemIDs = 20;
// The exercises section, up to cSessionFileVersionWithoutOldExercises.
inline constexpr std::int32_t cSessionFileVersionWithOldExercises = 24;
inline constexpr std::int32_t cSessionFileVersionWithoutOldSettings = 26;
inline constexpr std::int32_t cSessionFileVersionWithoutPositionFilterSettings = 28;
inline constexpr std::int32_t cSessionFileVersionWithSpeedFrameInterval = 29;
inline constexpr std::int32_t cSessionFileVersionWithExerciseParent = 30;
// From it on, lap races are rebuilt from their start markers after loading.
inline constexpr std::int32_t cSessionFileVersionWithMarkerTypes = 32;
inline constexpr std::int32_t cSessionFileVersionWithGames = 33;
// The event source as a word, before as a byte.
inline constexpr std::int32_t cSessionFileVersionWithEventSourceWord = 34;
inline constexpr std::int32_t cSessionFileVersionWithLastKnownRawIn3DViewer = 35;
// A game's team count and parts.
inline constexpr std::int32_t cSessionFileVersionWithGameParts = 40;
inline constexpr std::int32_t cSessionFileVersionWithTelemetryIDs = 41;
inline constexpr std::int32_t cSessionFileVersionWithSportType = 42;
// Ids and types of games, parts and team records; the old team layout ends.
inline constexpr std::int32_t cSessionFileVersionWithGameIDs = 42;
inline constexpr std::int32_t cSessionFileVersionWithoutOldExercises = 42;
inline constexpr std::int32_t cSessionFileVersionWithPossessionFrames = 49;
inline constexpr std::int32_t cSessionFileVersionWithCameras = 51;
// And without the game's second word.
inline constexpr std::int32_t cSessionFileVersionWithGamePartClass = 52;
inline constexpr std::int32_t cSessionFileVersionWithVideoStart = 53;
inline constexpr std::int32_t cSessionFileVersionWithNameRepresentation = 54;
inline constexpr std::int32_t cSessionFileVersionWithStitchFiles = 56;
inline constexpr std::int32_t cSessionFileVersionWithRecordingType = 58;
inline constexpr std::int32_t cSessionFileVersionWithGameRemark = 58;
// The sport as numbered now; older files use the old numbering.
inline constexpr std::int32_t cSessionFileVersionWithCurrentSportNumbers = 59;
inline constexpr std::int32_t cSessionFileVersionWithGameClock = 63;
inline constexpr std::int32_t cSessionFileVersionWithReservedByte = 64;
inline constexpr std::int32_t cSessionFileVersionWithHandballPhases = 66;
inline constexpr std::int32_t cSessionFileVersionWithPhaseLastPossession = 67;
inline constexpr std::int32_t cSessionFileVersionWithPhaseFirstPass = 69;
// Up to cSessionFileVersionWithAgilityDefinitions.
inline constexpr std::int32_t cSessionFileVersionWithGameAgilityTestName = 73;
inline constexpr std::int32_t cSessionFileVersionWithFirstSampleTick = 74;
// Two words of a game, up to cSessionFileVersionWithExerciseType.
inline constexpr std::int32_t cSessionFileVersionWithGameReservedWords = 75;
// Transponders as a counted list; before, 100 slots.
inline constexpr std::int32_t cSessionFileVersionWithTransponderCount = 77;
inline constexpr std::int32_t cSessionFileVersionWithMaxPower = 78;
inline constexpr std::int32_t cSessionFileVersionWithIndexRebuildFlag = 80;
inline constexpr std::int32_t cSessionFileVersionWithPlaylists = 81;
// Camera positions in the current layout.
inline constexpr std::int32_t cSessionFileVersionWithCameraPositions = 82;
inline constexpr std::int32_t cSessionFileVersionWithCameraIndexByte = 83;
// This version alone stores a byte after a video stream's start.
inline constexpr std::int32_t cSessionFileVersionWithVideoStreamByte = 83;
inline constexpr std::int32_t cSessionFileVersionWithPlaylistOwner = 85;
inline constexpr std::int32_t cSessionFileVersionWithTeam = 86;
inline constexpr std::int32_t cSessionFileVersionWithAgilityDefinitions = 87;
inline constexpr std::int32_t cSessionFileVersionWithVideoDuration = 89;
inline constexpr std::int32_t cSessionFileVersionWithVideoCameraIndex = 90;
inline constexpr std::int32_t cSessionFileVersionWithCameraAutoFollow = 92;
// And the last visualisation and viewer option ids.
inline constexpr std::int32_t cSessionFileVersionWithViewerOptionSets = 94;
inline constexpr std::int32_t cSessionFileVersionWithGameBall = 98;
inline constexpr std::int32_t cSessionFileVersionWithWallClockTable = 99;
inline constexpr std::int32_t cSessionFileVersionWithPlaylistItemDescription = 101;
inline constexpr std::int32_t cSessionFileVersionWithPlaylistItemCustomDescription = 102;
inline constexpr std::int32_t cSessionFileVersionWithDatabaseID = 107;
// A game's GUID and clock flag.
inline constexpr std::int32_t cSessionFileVersionWithGameGUID = 108;
// Complete team records in a game.
inline constexpr std::int32_t cSessionFileVersionWithGameTeamRecords = 108;
inline constexpr std::int32_t cSessionFileVersionWithDatasetGUID = 110;
// Game-clock samples as time and value.
inline constexpr std::int32_t cSessionFileVersionWithClockSamples = 111;
inline constexpr std::int32_t cSessionFileVersionWithPasses = 113;
inline constexpr std::int32_t cSessionFileVersionWithWeatherInfo = 124;
inline constexpr std::int32_t cSessionFileVersionWithTrainingTimes = 126;
// A game's and a part's field dimensions, a part's rest time.
inline constexpr std::int32_t cSessionFileVersionWithFieldDimensions = 126;
inline constexpr std::int32_t cSessionFileVersionWithWind = 128;
inline constexpr std::int32_t cSessionFileVersionWithSynchronisation = 129;
inline constexpr std::int32_t cSessionFileVersionWithPartBoundaryGUIDs = 130;
// The event type as a number, before as a set of kinds.
inline constexpr std::int32_t cSessionFileVersionWithEventTypeNumber = 134;
// The outcome and qualifiers.
inline constexpr std::int32_t cSessionFileVersionWithEventOutcome = 135;
// Exercise, part, part time and team of an event.
inline constexpr std::int32_t cSessionFileVersionWithEventParts = 136;
inline constexpr std::int32_t cSessionFileVersionWithDataSource = 139;
inline constexpr std::int32_t cSessionFileVersionWithExternalPossession = 140;
inline constexpr std::int32_t cSessionFileVersionWithExternalID = 141;
inline constexpr std::int32_t cSessionFileVersionWithEventsModifiedFlag = 144;
inline constexpr std::int32_t cSessionFileVersionWithMatchInfo = 145;
inline constexpr std::int32_t cSessionFileVersionWithTeamExternalID = 147;
inline constexpr std::int32_t cSessionFileVersionWithTeamSystemID = 148;
inline constexpr std::int32_t cSessionFileVersionWithPartGroup = 150;
inline constexpr std::int32_t cSessionFileVersionWithPartGUID = 151;
inline constexpr std::int32_t cSessionFileVersionWithClockSource = 154;
inline constexpr std::int32_t cSessionFileVersionWithCalculateMIPFlag = 158;
inline constexpr std::int32_t cSessionFileVersionWithSumParts = 159;
inline constexpr std::int32_t cSessionFileVersionWithExerciseType = 161;
inline constexpr std::int32_t cSessionFileVersionWithFieldSize = 162;
inline constexpr std::int32_t cSessionFileVersionWithAnalyzeDefID = 166;
inline constexpr std::int32_t cSessionFileVersionWithGameOnGUID = 170;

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
