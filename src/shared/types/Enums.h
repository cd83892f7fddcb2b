/*
 * Declares the numbered vocabularies that the program stores and sends, with each enumeration
 * followed by its declared range. enumInRange, enumCount and EnumTable work from that range, so an
 * enumeration and its YUF_ENUM_RANGE line change together. Values without an explicit number count
 * up from the one before, so a new one belongs at the end: inserting it earlier would renumber
 * those after it and change the meaning of bytes already stored.
 */
#pragma once
// Program-wide enumerations and constants. Every enumeration occupies one byte wherever it is
// stored or sent; the numeric values bind (files and the desktop-client protocol carry them).
// Types that start at -1 have a signed underlying byte and travel as 255 for -1.

#include "shared/types/EnumSupport.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace yuf {

// ---- constants ---------------------------------------------------------------------------------

inline constexpr int cMAXTRANSPONDERS = 100;          // most transponders in one dataset
inline constexpr int cMaxTransponderID = 100;         // highest transponder index
inline constexpr int cPOSITION_AVGWEIGHT_RANGE = 999; // half-width (ms) of the position weight table
inline constexpr std::string_view CRLF = "\r\n";

inline constexpr int cImageIndexSession = 9;
inline constexpr int cImageIndexGroup = 19;
// Counting cMarkerImageCount images from here gives 34 to 65, so several indices named below (42,
// 45, 60 and 62 to 65) lie inside that span, while 67 to 72 lie after it.
inline constexpr int cImageIndexMarkerFirst = 34;
inline constexpr int cMarkerImageCount = 32;
inline constexpr int cImageIndexGameEnd = 42;
inline constexpr int cImageIndexGameStart = 45;
inline constexpr int cImageIndexBall = 60;
inline constexpr int cImageIndexYellowCard = 62;
inline constexpr int cImageIndexRedCard = 63;
inline constexpr int cImageIndexSubOn = 64;
inline constexpr int cImageIndexSubOff = 65;
inline constexpr int cImageIndexExercise = 67;
inline constexpr int cImageIndexGame = 68;
inline constexpr int cImageIndexBallGray = 69;
inline constexpr int cImageIndexEvent = 70;
inline constexpr int cImageIndexTeam = 71;
inline constexpr int cImageIndexPlaylist = 72;

// Player roles as plain integers (same values as TyufPlayerRole).
inline constexpr int plrRegular = 0;
inline constexpr int plrPivot = 1;
inline constexpr int plrGoalkeeper = 2;
inline constexpr int plrDefender = 3;
inline constexpr int plrMidfielder = 4;
inline constexpr int plrForward = 5;
inline constexpr int plrBack = 6;
inline constexpr int plrWinger = 7;
inline constexpr int plrCentralDefender = 8;
inline constexpr int plrCentralForward = 9;

// ---- enumerations ------------------------------------------------------------------------------

enum TyufPositionAlgorithm : std::int8_t {
    posUnknown = -1, posLastKnown = 0, posClosestKnown, posLinearInterpolation, posWeightedAverage,
    posWeightedSportVU
};
// Gives first = -1 and last = 4, so enumCount is 4 - (-1) + 1 = 6. A value appended without moving
// the last one here would fail enumInRange and have no place in an EnumTable.
YUF_ENUM_RANGE(TyufPositionAlgorithm, posUnknown, posWeightedSportVU);

// The trailing underscores keep these names apart from the plain integers above, as an unscoped
// enumeration puts its names in the same namespace. Nothing checks that the two lists agree, so a
// role is added or renumbered in both.
enum TyufPlayerRole : std::uint8_t {
    plrRegular_ = 0, plrPivot_, plrGoalkeeper_, plrDefender_, plrMidfielder_, plrForward_, plrBack_,
    plrWinger_, plrCentralDefender_, plrCentralForward_
};
YUF_ENUM_RANGE(TyufPlayerRole, plrRegular_, plrCentralForward_);

enum TyufFieldType : std::uint8_t {
    dftNone = 0, dftString, dftInteger, dftFloat, dftCurrency, dftDatetime, dftMemo, dftLookup
};
YUF_ENUM_RANGE(TyufFieldType, dftNone, dftLookup);

enum TyufFocusControl : std::uint8_t { focusOnePush = 0, focusAuto, focusManual };
YUF_ENUM_RANGE(TyufFocusControl, focusOnePush, focusManual);

// 3 is not a member.
enum TyufAUXType : std::uint8_t { auxNone = 0, auxON = 1, auxOFF = 2, auxSet = 4, auxShot = 5 };
YUF_ENUM_RANGE(TyufAUXType, auxNone, auxShot);
// Takes an int so that a raw number can be tested before it is cast: 5 passes, 3 fails as the
// hole, 6 fails the range. enumCount still counts the hole and gives 6.
constexpr bool isAUXType(int v) { return enumInRange<TyufAUXType>(v) && v != 3; }

enum TyufCamConnection : std::uint8_t {
    comNA = 0, comConnected, comNotconnected, comUnknown, comRecording, comNotRecording
};
YUF_ENUM_RANGE(TyufCamConnection, comNA, comNotRecording);

enum TyufCameraType : std::uint8_t { ctNone = 0, ctBoschSD, ctBoschIP, ctHikvision, ctPixellot };
YUF_ENUM_RANGE(TyufCameraType, ctNone, ctPixellot);

// dscOther (-1) and dscUnknown (0) are separate values, so a test for != 0 lets dscOther through.
// The values run up to 26, and with -1 enumCount gives 28.
enum TyufDataSource : std::int8_t {
    dscOther = -1, dscUnknown = 0, dscJEP, dscSportVU, dscStats, dscTracab, dscZXY, dscInstat,
    dscAmisco, dscProzone, dscAdidasMiCoach, dscIceberg, dscUEFA, dscSwissTiming, dscSportec,
    dscSTATSports, dscOPTA, dscManualData, dscMetrica, dscCatapult, dscKelvaroOptical,
    dscMarventoEvents, dscASI, dscSecondSpectrum, dscHawkEye, dscPolarGPX, dscJohanSports,
    dscFitogether
};
YUF_ENUM_RANGE(TyufDataSource, dscOther, dscFitogether);

// The values double as bit numbers in TyufCalculationTypes: calcSpeedInfo and calcHeatmap together
// give 1 + 256 = 257. EnumSet ignores values above 63; the last one here is 18.
enum TyufCalculationType : std::uint8_t {
    calcSpeedInfo = 0, calcAccelInfo, calcHeartInfo, calcETLInfo, calcSprintAct, calcAccelAct,
    calcCovertArea, calcEnergy, calcHeatmap, calcIceHockeyActions, calcAgilityTest, calcDistance,
    calcImpact, calcIceHockeyShifts, calcMechanicalPower, calcHMLDistance, calcGallops,
    calcAngularVelocity, calcGameSpeedDistanceInfo
};
YUF_ENUM_RANGE(TyufCalculationType, calcSpeedInfo, calcGameSpeedDistanceInfo);
using TyufCalculationTypes = EnumSet<TyufCalculationType>;

enum TyufHeatmapResolution : std::uint8_t { hmrNone = 0, hmrSmall, hmrMedium, hmrLarge };
YUF_ENUM_RANGE(TyufHeatmapResolution, hmrNone, hmrLarge);

// eveAll is only a filter value meaning every source.
enum TyufEventSource : std::int8_t {
    // enumInRange accepts eveAll, so a caller that wants a real source has to rule out -1 itself.
    // The numbers are independent of TyufDataSource: dscASI is 21 but eveASI is 18, so a cast
    // between the two types does not convert.
    eveAll = -1, eveManual = 0, eveGenerated, eveAmisco, eveStatsEvent, eveSportsCode,
    eveBallTracking, eveHandballOrganizedAttack, eveClock, eveIceberg, eveExertion, eveOpta,
    eveSportec, eveMetrica, eveMarventoEvents, eveClockFiles, eveBallAnnotation, eveHybridTracking,
    eveDeltatre, eveASI, eveSecondSpectrum, eveHawkEye, evePolarGPX
};
YUF_ENUM_RANGE(TyufEventSource, eveAll, evePolarGPX);

// evkUnknown is bit 0 of a TyufEventKindSet, so a set holding just that kind has bits() == 1 and
// is not empty. evkPass and evkGoal together give 2 + 2048 = 2050.
enum TyufEventKind : std::uint8_t {
    evkUnknown = 0, evkPass, evkReception, evkInterception, evkRunningWithball, evkThrouIn,
    evkCorner, evkPenalty, evkFreeKick, evkTransitionH2A, evkTransitionA2H, evkGoal, evkOut,
    evkOrganizedAttack, evkBPH, evkBPA, evkSprint, evkNearball, evkAcceleration, evkDeceleration,
    evkShift, evkClockRunning, evkClockStopped, evkPause, evkYellowCard, evkRedCard, evkFoul,
    evkSubstitudeIn, evkSubstitudeOut, evkOffside
};
YUF_ENUM_RANGE(TyufEventKind, evkUnknown, evkOffside);
using TyufEventKindSet = EnumSet<TyufEventKind>;

enum TyufGameType : std::uint8_t { gameNone = 0, gameExercise, gameMatch, gameSession };
YUF_ENUM_RANGE(TyufGameType, gameNone, gameSession);

// Zero is ldsOK rather than a none value, so a zero-initialised status reads as ldsOK.
enum TyufDataStatus : std::uint8_t {
    ldsOK = 0, ldsNoReference, ldsNoTransponder, ldsReservedJEP, ldsNotEnoughStations,
    ldsAllZeroCoords, ldsVolatile, ldsInvalidated, ldsRemoved, ldsPaused, ldsBeforeBeginDts
};
YUF_ENUM_RANGE(TyufDataStatus, ldsOK, ldsBeforeBeginDts);

enum TyufTransponderToStringType : std::uint8_t {
    ttsDefault = 0, ttsName, ttsNameAndTransponderID, ttsNameAndShirtNumber, ttsTransponderID,
    ttsShirtNumber
};
YUF_ENUM_RANGE(TyufTransponderToStringType, ttsDefault, ttsShirtNumber);

// cDirectionToOrientationShort lists its texts in this order. lcdBottomRightToTopLeft is 4, which
// becomes index 4 - (-1) = 5 and the text FL; swapping two values here without their texts would
// compile and show the wrong direction.
enum TyufLineCrossingDirection : std::int8_t {
    lcdNone = -1, lcdPositiveX = 0, lcdNegativeX, lcdPositiveY, lcdNegativeY,
    lcdBottomRightToTopLeft, lcdBottomLeftToTopRight, lcdTopLeftToBottomRight,
    lcdTopRightToBottomLeft
};
YUF_ENUM_RANGE(TyufLineCrossingDirection, lcdNone, lcdTopRightToBottomLeft);

enum TyufLineDirection : std::uint8_t { ldVertical = 0, ldHorizontal, ldDiagonalLBRT, ldDiagonalLTRB };
YUF_ENUM_RANGE(TyufLineDirection, ldVertical, ldDiagonalLTRB);

// Values rise in declaration order, with the send steps at 1 to 8 and startRunning at 9, so < and
// > compare by that order.
enum TyufStartupSequence : std::uint8_t {
    startNone = 0, startSendControlPCIP, startSendUPDReceiverIP, startSendConnect,
    startSendParameterIni, startSendTransponderIni, startSendSystemINI, startSendInitialize,
    startSendStart, startRunning, startStopping, startDisconnected, startFinished
};
YUF_ENUM_RANGE(TyufStartupSequence, startNone, startFinished);

// cMeasurementSystemType lists its texts in this order, so mstW_LAN = 1 takes index 2. A new value
// needs a text there as well; leaving it out still compiles.
enum TyufMeasurementSystemType : std::int8_t {
    mstNone = -1, mstPremium = 0, mstW_LAN, mstZXY, mstSTSP, mstASI
};
YUF_ENUM_RANGE(TyufMeasurementSystemType, mstNone, mstASI);

enum TyufPlayDirection : std::uint8_t { pldNone = 0, pldLeftToRight, pldRightToLeft };
YUF_ENUM_RANGE(TyufPlayDirection, pldNone, pldRightToLeft);

enum TyufTrackingMode : std::uint8_t { trkNone = 0, trkJoystick, trkTransponder, trkPosition, trkAuto };
YUF_ENUM_RANGE(TyufTrackingMode, trkNone, trkAuto);

// Stored in one byte, so gpetAny travels as 255.
enum TyufGamePartEventType : std::int8_t {
    gpetAny = -1, gpetMarker = 0, gpetExerciseBegin, gpetExerciseEnd
};
YUF_ENUM_RANGE(TyufGamePartEventType, gpetAny, gpetExerciseEnd);

// There is no none value: a zero byte reads as amt2G.
enum TyufAccelmeterType : std::uint8_t { amt2G = 0, amt8G };
YUF_ENUM_RANGE(TyufAccelmeterType, amt2G, amt8G);

// mucoNone takes 0, so an EnumTable for this type has four entries, the first for mucoNone.
enum TyufSensorType : std::uint8_t { mucoNone = 0, mucoAccelerator, mocuGyrometer, mocuMagnetometer };
YUF_ENUM_RANGE(TyufSensorType, mucoNone, mocuMagnetometer);

// ---- event types -------------------------------------------------------------------------------

// Hands one log line to the owner of a component.
using TyufLogMessageEvent = std::function<void(const QString& line)>;
// Asks whether a window may close.
using TyufOnCheckClose = std::function<bool()>;

// ---- display texts -----------------------------------------------------------------------------

// Names under which the operator chooses a pitch's measurement system.
extern const EnumTable<TyufMeasurementSystemType, std::string_view> cMeasurementSystemType;
// Short orientation of a crossing direction: right, left, forward, backward and combinations.
extern const EnumTable<TyufLineCrossingDirection, std::string_view> cDirectionToOrientationShort;

} // namespace yuf
