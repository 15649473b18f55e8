/*
 * Readies a session for file work: the Files area is fetched first, the filerefs of a configured
 * data directory are put in its table, and then each group of file services binds its handlers to
 * the session.
 */
#include "simhost/files/files.h"

namespace sim {

void BindFilerefServices(Sim& sim);
void BindPathServices(Sim& sim);
void BindListingServices(Sim& sim);
void BindFileOperationServices(Sim& sim);
void BindFileTypeServices(Sim& sim);
void BindFormatServices(Sim& sim);
void BindFolderFactServices(Sim& sim);

void BindFileServices(Sim& sim) {
  Files& files = sim.area<Files>();  // hangs the directory object on the session
  if (!sim.Options().dataDir.empty()) files.AssignDataFilerefs(sim.Options().dataDir);
  BindFilerefServices(sim);
  BindPathServices(sim);
  BindListingServices(sim);
  BindFileOperationServices(sim);
  BindFileTypeServices(sim);
  BindFormatServices(sim);
  BindFolderFactServices(sim);
}

}  // namespace sim
