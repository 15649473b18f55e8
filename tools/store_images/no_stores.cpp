// The program that makes the embedded stores runs without them: its host fills a store
// from its seed as a host did before the build made them.
#include "simhost/core/data.h"

namespace sim {
const EmbeddedStore* EmbeddedStoreOf(std::string_view) { return nullptr; }
}  // namespace sim
