#pragma once
// Kinds of groups and of their visualisations, captions, and the small position-array helpers
// that the group figures, pass options and lap races use: exchange sorts on X, Y, the SpikeLow
// mark and time arrays, the angle quicksort and the in-place convex hull.

#include "model/seams/GroupServices.h"
#include "shared/types/EnumSupport.h"
#include "shared/types/Records.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace yuf {

// Newest session version byte; groups are written in its layout.
inline constexpr std::int32_t cGroupStreamVersion = 170;
// Versions that changed the group record's layout (and its members', visualisations' and stored
// calculation's), named after what they added (With); they share the session file's numbering.
// A group record; before, groups are empty placeholders.
inline constexpr std::int32_t cGroupVersionWithRecord = 5;
inline constexpr std::int32_t cGroupVersionWithID = 20;
// The number of laps and the members to finish.
inline constexpr std::int32_t cGroupVersionWithLapSettings = 31;
// Of an old team record.
inline constexpr std::int32_t cGroupVersionWithTeamScore = 36;
// Of an old team record (after an unused word).
inline constexpr std::int32_t cGroupVersionWithTeamVisibility = 40;
inline constexpr std::int32_t cGroupVersionWithGroupType = 42;
// Visualisation records; before, one type byte and a member set.
inline constexpr std::int32_t cGroupVersionWithVisualisations = 42;
// Member records with a word for the role; before, old team records and a member set.
inline constexpr std::int32_t cGroupVersionWithMemberRecords = 42;
inline constexpr std::int32_t cGroupVersionWithVisualisationVisibility = 43;
inline constexpr std::int32_t cGroupVersionWithPlayDirection = 46;
inline constexpr std::int32_t cGroupVersionWithGroupLaps = 60;
inline constexpr std::int32_t cGroupVersionWithMemberSetupPosition = 62;
inline constexpr std::int32_t cGroupVersionWithMemberBadData = 93;
inline constexpr std::int32_t cGroupVersionWithVisualisationID = 94;
inline constexpr std::int32_t cGroupVersionWithMemberBadHB = 97;
inline constexpr std::int32_t cGroupVersionWithMemberAntenna = 108;
inline constexpr std::int32_t cGroupVersionWithExternalID = 138;
inline constexpr std::int32_t cGroupVersionWithSystemID = 148;
// The stored group calculation: in this version always present, later behind a flag.
inline constexpr std::int32_t cGroupVersionWithCalculation = 150;
inline constexpr std::int32_t cGroupVersionWithCompactness = 150;
inline constexpr std::int32_t cGroupVersionWithMemberGameTeam = 150;
// A member's own calculation behind a flag, up to cGroupVersionWithMemberGameSpeed.
inline constexpr std::int32_t cGroupVersionWithMemberCalculation = 150;
inline constexpr std::int32_t cGroupVersionWithGUID = 151;
// A member's peak output and stamina in place of its own calculation.
inline constexpr std::int32_t cGroupVersionWithMemberGameSpeed = 153;

// Kind of group (stored as int32 in the group record).
enum TyufGroupType : std::uint8_t {
    gtNone = 0,     // a team being read from a complete-team game record
    gtGroup = 1,    // free group of the dataset
    gtExercise = 2, // team of an exercise
    gtGame = 3,     // team of a match
    gtPart = 4,     // players of one game part (ids from 1000)
    gtSession = 5   // team of a session game
};
YUF_ENUM_RANGE(TyufGroupType, gtNone, gtSession);

// A team of a game (exercise, match or session).
inline bool IsGameTeamType(TyufGroupType t) { return t == gtExercise || t == gtGame || t == gtSession; }

enum TyufVisualisationType : std::uint8_t {
    grpTeam = 0, grpLine, grpHorAvgLine, grpVerAvgLine, grpLeftLine, grpRightLine, grpBox, grpAvgCircle,
    grpArea, grpSoccerLines, grpAngleToGoal, grpTrajectory, grpOffSideLine, grpUncoveredArea,
    grpDefenseCounter, grpSlagPotCarrier
};
YUF_ENUM_RANGE(TyufVisualisationType, grpTeam, grpSlagPotCarrier);
using TyufVisualisationSet = EnumSet<TyufVisualisationType>;

enum TyufGroupToStringType : std::uint8_t { gtsName = 0, gtsGameAndName };

enum TyufSortOrder : std::uint8_t { soAsc = 0, soDesc };

// Raised by VisualisationToString for a value outside the 16 types.
class EGroupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Caption of a visualisation type (translated); "Not defined GroupType: %d" raised otherwise.
QString VisualisationToString(int aVisualisationType);

// Exchange sorts in place: out-of-order neighbours are swapped, equal keys never.
void sortPositionArrayOnX(TyufCalculatedPositionArray& anArray, TyufSortOrder aSortOrder);
void sortPositionArrayOnY(TyufCalculatedPositionArray& anArray, TyufSortOrder aSortOrder);
void sortPositionArrayOnSpikeLow(TyufCalculatedPositionArray& anArray, TyufSortOrder aSortOrder);
void sortTimeArray(std::vector<std::int32_t>& anArray);
// Quicksort ascending on Angle over aLo..aHi (both included).
void QuickSortAngle(TyufCalculatedPositionArray& anArray, std::int32_t aLo, std::int32_t aHi);

// In-place Graham scan. Exactly three points: true, unchanged; fewer: false, unchanged. Otherwise
// the hull counter-clockwise from the first point after the pivot (lowest Y, then largest X),
// ending with the pivot; points on an edge are removed; Angle holds the sort key.
bool FindConvexHull(TyufCalculatedPositionArray& aPointArray);

} // namespace yuf
