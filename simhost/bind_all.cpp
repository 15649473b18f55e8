// Binds the services of every host area to a new simulated host.
#include "simhost/core/sim.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/registry/registry.h"
#include "simhost/session/session_area.h"
#include "simhost/text/text_area.h"
#include "simhost/zrx/zrx_area.h"

namespace sim {

void BindWindowServices(Sim& sim);
void BindControlServices(Sim& sim);
void BindCommandServices(Sim& sim);
void BindExplorerServices(Sim& sim);

void BindAllAreas(Sim& sim) {
  BindTextServices(sim);
  BindRegistryServices(sim);
  BindWindowServices(sim);
  BindControlServices(sim);
  BindCommandServices(sim);
  BindSessionServices(sim);
  BindLibraryServices(sim);
  BindZrxServices(sim);
  BindFileServices(sim);
  BindExplorerServices(sim);
}

}  // namespace sim
