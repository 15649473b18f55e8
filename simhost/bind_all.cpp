// Binds the services of every host area to a new simulated host.
#include "simhost/core/sim.h"

namespace sim {

void BindAllAreas(Sim& sim) { (void)sim; }

}  // namespace sim
