#pragma once
// A path with sprints for the engine inside the data core: periods of 12 s along X, each 3 s at
// 1 m/s, 1 s speeding up to the period's top speed, 2.5 s at it, 1 s slowing down to 1 m/s and
// 4.5 s at 1 m/s; the top speeds run through 7.5, 8.5 and 9.5 m/s, and every period turns back
// (so the path stays on the pitch). Positions in mm, integrated millisecond by millisecond.

#include <cmath>
#include <cstdint>
#include <vector>

namespace yuf::test {

class SprintingPath {
public:
    static constexpr std::int32_t cPeriodMS = 12000;

    static double TopSpeed(std::int32_t period) { return 7.5 + period % 3; }
    // m/s at t (ms).
    static double Speed(std::int32_t t)
    {
        const double top = TopSpeed(t / cPeriodMS);
        const double s = (t % cPeriodMS) / 1000.0;
        if (s < 3)
            return 1;
        if (s < 4)
            return 1 + (top - 1) * (s - 3);
        if (s < 6.5)
            return top;
        if (s < 7.5)
            return top - (top - 1) * (s - 6.5);
        return 1;
    }

    explicit SprintingPath(std::int32_t aDurationMS, double aStartXinMM = -20000)
    {
        double x = aStartXinMM;
        FX.reserve(static_cast<std::size_t>(aDurationMS) + 1);
        for (std::int32_t t = 0; t <= aDurationMS; ++t) {
            FX.push_back(static_cast<std::int32_t>(std::lround(x)));
            x += ((t / cPeriodMS) % 2 == 0 ? 1 : -1) * Speed(t);
        }
    }
    std::int32_t XinMM(std::int32_t t) const { return FX.at(static_cast<std::size_t>(t)); }

private:
    std::vector<std::int32_t> FX;
};

} // namespace yuf::test
