// Prints the metabolic power of a transponder for a grid of speeds and accelerations, for the
// independent check in metabolic_power_check.py. Arguments: flat energy cost (J/kg/m) and the
// field's power factor. Output lines: "speed acceleration power" with 17 significant digits.

#include "model/field/Field.h"
#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s COST POWERFACTOR\n", argv[0]);
        return 2;
    }
    const double cost = std::atof(argv[1]);
    yuf::TyufField field;
    field.SetPowerFactor(std::atof(argv[2]));
    yuf::test::FakeDataset ds;
    ds.field = &field;
    yuf::TyufTransponderData tp(&ds, false);
    const double speeds[] = {0, 0.5, 2, 3, 4, 5, 7.5};
    const double accels[] = {-10, -4.8, -4, -3, -2, -1, -0.25, 0, 0.25, 1, 2, 3, 4, 5, 6.2, 8, 10};
    for (double v : speeds)
        for (double a : accels)
            std::printf("%.17g %.17g %.17g\n", v, a, tp.calcEnergy(v, a, cost));
    return 0;
}
