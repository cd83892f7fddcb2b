#pragma once
// Which line-crossing directions suit a drawn line, as offered to the operator. Values are those
// of TyufLineCrossingDirection (-1 = "Select direction", 0..7 the directions).

#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

struct LineCrossingChoice {
    int value;           // -1 .. 7
    QString description; // untranslated text
};

// With `check` false every direction is offered; otherwise those that suit the line from
// (startX, startY) to (endX, endY) in mm.
std::vector<LineCrossingChoice> LineCrossingDirectionChoices(bool check, std::int32_t startX,
                                                             std::int32_t startY, std::int32_t endX,
                                                             std::int32_t endY);

} // namespace yuf
