// Prints the metabolic power that the energy figure counts per step for a grid of speeds and
// accelerations, for the independent check in engine_energy_check.py. The transponder is the data
// core's (its energy model, the field's power factor); the dataset's largest power is the second
// argument. Arguments: flat energy cost (J/kg/m, the athlete's), power factor, largest power.
// Output lines: "speed acceleration power" with 17 significant digits, power = energy / time.

#include "analysis/engine/Calculation.h"
#include "analysis/power/EnergyConsumption.h"
#include "model/field/Field.h"
#include "model/transponder/TransponderData.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"
#include "model/support/FakeDataset.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s COST POWERFACTOR MAXPOWER\n", argv[0]);
        return 2;
    }
    yuf::TyufField field;
    field.SetPowerFactor(std::atof(argv[2]));
    yuf::test::FakeDataset ds;
    ds.field = &field;
    yuf::TyufTransponderData tp(&ds, false);
    tp.SetAthleteRecon(std::atof(argv[1]));
    auto source = std::make_shared<yuf::test::FakeSource>();
    source->maxPower = std::atof(argv[3]);
    yuf::test::TestAnalyzeDef def;
    yuf::TyufCalculation calc(&tp, source, &def, nullptr, true);
    const double speeds[] = {0, 0.5, 2, 3, 4, 5, 7.5, 9};
    const double accels[] = {-10, -4.8, -4, -2, -0.25, 0, 0.25, 1, 2, 4, 6.2, 8};
    for (double v : speeds)
        for (double a : accels) {
            yuf::TyufEnergyConsumption energy(&calc);
            energy.Init();
            yuf::TyufCalculationParam p = yuf::test::stepAt(0, v, 0, 0, 20);
            p.Acceleration = a;
            energy.ProcessTimeFrame(p);
            std::printf("%.17g %.17g %.17g\n", v, a, energy.EnergyInJ_kg() * 1000 / energy.TotalTimeInMS());
        }
    return 0;
}
