// Message catalog numbers (set, number) that the module, the simulated host and the tests name.
#pragma once
#include <cstdint>

namespace zolzu2::msg {

struct MessageId {
  int32_t set;
  int32_t number;
};

// The Explorer and the common dialogs.
inline constexpr int32_t ExplorerSet = 614;
inline constexpr MessageId NewCatalogTitle{ExplorerSet, 90};
inline constexpr MessageId NewCatalogPrompt{ExplorerSet, 91};  // %8b: the library
inline constexpr MessageId ExplorerTitle{ExplorerSet, 93};
inline constexpr MessageId NewCatalogName{ExplorerSet, 100};
inline constexpr MessageId CatalogExists{ExplorerSet, 107};
inline constexpr MessageId OkLabel{ExplorerSet, 680};
inline constexpr MessageId CancelLabel{ExplorerSet, 681};
inline constexpr MessageId BrowseLabel{ExplorerSet, 709};
// Registry key prefixes of stored library definitions: the usual one and the second.
inline constexpr MessageId LibraryDefinitionKey{634, 13};
inline constexpr MessageId LibraryDefinitionKeyAlt{634, 14};

}  // namespace zolzu2::msg
