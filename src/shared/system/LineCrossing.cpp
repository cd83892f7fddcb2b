/*
 * Builds the list of crossing directions by testing each value against the slope of the line,
 * comparing only the signs of the coordinate differences.
 */
#include "shared/system/LineCrossing.h"

namespace yuf {

std::vector<LineCrossingChoice> LineCrossingDirectionChoices(bool check, std::int32_t sx, std::int32_t sy,
                                                             std::int32_t ex, std::int32_t ey)
{
    static const char* const cTexts[] = {
        "Select direction",         "positive X-axis",          "negative X-axis",
        "positive Y-axis",          "negative Y-axis",          "Bottom Right to Top Left",
        "Bottom Left to Top Right", "Top Left to Bottom Right", "Top Right to Bottom Left",
    };
    // A line whose ends coincide counts as both vertical and horizontal, so it gets 0 to 3 and no
    // diagonal.
    const bool vertical = sx == ex;
    const bool horizontal = sy == ey;
    const bool bothGrowOrShrink = (ex > sx && ey > sy) || (ex < sx && ey < sy);
    const bool oneGrowsOneShrinks = (ex > sx && ey < sy) || (ex < sx && ey > sy);
    std::vector<LineCrossingChoice> result;
    // The value -1 falls to the default case and is offered for every line. Texts are indexed by d
    // + 1, so their order must follow the values. From (0, 0) to (5, 5) the result is -1, 4, 6.
    for (int d = -1; d <= 7; ++d) {
        bool offered = true;
        if (check) {
            switch (d) {
            case 0: case 1: offered = vertical; break;
            case 2: case 3: offered = horizontal; break;
            case 4: case 6: offered = bothGrowOrShrink; break;
            case 5: case 7: offered = oneGrowsOneShrinks; break;
            default: break;
            }
        }
        if (offered)
            result.push_back({d, QString::fromLatin1(cTexts[d + 1])});
    }
    return result;
}

} // namespace yuf
