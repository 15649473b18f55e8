// Binds the services of every host area to a new simulated host.
#include "simhost/bus/bus.h"
#include "simhost/clipboard/clipboard.h"
#include "simhost/core/sim.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/library/mddb.h"
#include "simhost/nodes/conditions.h"
#include "simhost/regedit/regedit_window.h"
#include "simhost/registry/registry.h"
#include "simhost/registry/registry_file.h"
#include "simhost/script/script.h"
#include "simhost/session/session_area.h"
#include "simhost/siblings/siblings.h"
#include "simhost/submit/submit.h"
#include "simhost/text/text_area.h"
#include "simhost/options/option_store.h"
#include "simhost/option_window/options_window.h"
#include "simhost/zrx/zrx_area.h"

namespace sim {

void BindWindowServices(Sim& sim);
void BindControlServices(Sim& sim);
void BindObjectServices(Sim& sim);
void BindCommandServices(Sim& sim);
void BindNodeServices(Sim& sim);
void BindExplorerServices(Sim& sim);
void BindFavoriteServices(Sim& sim);
void BindToolkitServices(Sim& sim);
void BindLibraryAccessServices(Sim& sim);
void BindLibraryAssignDialog(Sim& sim);
void AssignKeptLibraries(Sim& sim);
void BindPropertySheetCommand(Sim& sim);
void BindOpenCommands(Sim& sim);

void BindAllAreas(Sim& sim) {
  BindOptionServices(sim);
  BindTextServices(sim);
  BindRegistryServices(sim);
  BindWindowServices(sim);
  BindControlServices(sim);
  BindObjectServices(sim);
  BindCommandServices(sim);
  BindSessionServices(sim);
  BindLibraryServices(sim);
  BindLibraryLevelServices(sim);
  BindMddbServices(sim);
  BindZrxServices(sim);
  BindFileServices(sim);
  BindBusServices(sim);
  BindNodeServices(sim);
  BindConditionServices(sim);
  BindExplorerServices(sim);
  BindFavoriteServices(sim);
  BindToolkitServices(sim);
  BindSubmitServices(sim);
  BindLibraryAccessServices(sim);
  BindClipboardServices(sim);
  BindRegeditWindow(sim);
  BindOptionsWindow(sim);
  BindLibraryAssignDialog(sim);
  BindPropertySheetCommand(sim);
  BindOpenCommands(sim);
  InstallLentHostModules(sim);
  // The script is the user who answers the windows, from the start.
  sim.area<Script>();
  // The registry's store is opened as the host starts, so that a bad registry file is
  // known before the first step; last, so that it is made only in a data folder whose
  // other files the host has found it can run on.
  OpenRegistryStore(sim, sim.area<Registry>());
  sim.DataChecked();
  // The session starts with the libraries whose definitions were kept for it.
  AssignKeptLibraries(sim);
}

}  // namespace sim
