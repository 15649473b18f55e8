// Favourite folders under test: a node-list control in a shown frame, the favourite keys
// of the registry cleared and set as each test needs, and a host-folder node class of the
// test's own in place of the one the vector does not hold yet.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "explorer_nodes/favorites.h"
#include "explorer_nodes/host_folders.h"
#include "tests/explorer/node_list_support.h"
#include "tests/support/override.h"
#include "tests/support/temp_folder.h"

namespace zoltest {

struct Favorite {
  std::string key;  // EXPLORER<n>
  std::string name;
  std::string path;
  int32_t deleted = 0;  // written when nonzero
};

// The names of the host-folder nodes the test's node class made, oldest first.
std::vector<std::string> MadeFolderNodes();
// How often one of those nodes was selected, that is listed its folder.
int& FolderNodeListings();

class FavoritesTest : public NodeListTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces every favourite key (both registries) with these.
  void SetFavorites(const std::vector<Favorite>& favorites);
  // The values of a favourite key; empty when it does not exist.
  std::map<std::string, std::string> Values(const std::string& key);
  bool KeyExists(const std::string& path);
  // The favourites node under the host's Explorer root (614/11, node message 0x2015), or
  // one at the top made by itself.
  NodeRecord* AddFavoritesNode(bool underRoot = true);
  // Posts a change event as another window would, and lets the control take it.
  void Post(uint32_t subkind, uint32_t flag, const std::string& data);
  // The names of the favourites node's children.
  std::vector<std::string> FavoriteNames();
  sim::SimControl* View();
  std::string Folder(const std::string& name);  // a folder made in the test's folder

  TempFolder dir_;
  NodeRecord* favorites_ = nullptr;
  Overrides overrides_;
};

}  // namespace zoltest
