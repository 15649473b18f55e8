// The icons registered for member, catalog-entry and host-file types: one key per type
// under CORE\EXPLORER\ICONS\<kind>, its value "Icon".  The system's registrations come
// with the seed; the user's hide them.  A registration removed is gone from what the
// session sees: where the system registers one, the user's key then holds "Icon" -1 (no
// icon) over it, and only deleting the user's key (the type editor's Reset) shows the
// system's again.  Every lookup reads the registry, so a change shows at once.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/status.h"

namespace sim {

class Registry;
class Sim;

enum class TypeIconKind { Members, Entries, Files };

// NoIcon when the type has none.
int32_t LookupTypeIcon(Registry& registry, TypeIconKind kind, std::string_view type8);
// The user's registration; NoIcon removes the type's icon (above), as one change.
Status SetUserTypeIcon(Registry& registry, TypeIconKind kind, std::string_view type8, int32_t icon);
// The system's registration (the host's own, as a test sets it); NoIcon removes the
// type's registrations from both layers.
Status SetSystemTypeIcon(Registry& registry, TypeIconKind kind, std::string_view type8, int32_t icon);

void BindTypeIconServices(Sim& sim);

}  // namespace sim
