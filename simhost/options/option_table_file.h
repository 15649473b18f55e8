// The options table kept beside a large options.json, so that later sessions take it in
// whole instead of parsing the file again.  It names the file it was made from by size
// and a digest of every byte, and is used only while both still match: a file changed in
// any way is parsed anew.  It is a copy, never the source: one that is missing, cut short,
// of another layout, not consistent or not the very bytes written (it carries a digest of
// its own) is ignored and made again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "simhost/options/option_store.h"

namespace sim {

// Files smaller than this are parsed at once, faster than a table is checked.
constexpr size_t kOptionTableFrom = 64 * 1024;

// A digest of a byte stream, the same however the bytes are cut into pieces.
class OptionsDigest {
 public:
  void Update(std::string_view bytes);
  uint64_t Final() const;

 private:
  static constexpr size_t kBlock = 32;
  void Block(const unsigned char* bytes);
  uint64_t lanes_[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0x27d4eb2f165667c5ull};
  unsigned char tail_[kBlock] = {};
  size_t tailSize_ = 0;
  uint64_t total_ = 0;
};

// Reads the whole of `fd` from where it stands into the digest; 0 or the errno.
int DigestRest(int fd, OptionsDigest* digest, uint64_t* bytes);

// The table made from a file of `size` bytes, read into `parts`, when `same` finds the
// file's bytes to have the digest the table was made from; false, with `parts` to be
// discarded, when there is none that fits.
bool ReadOptionTable(const std::filesystem::path& table, uint64_t size, const std::function<bool(uint64_t)>& same,
                     OptionStore::Parts* parts);
// Puts the table in place whole; a folder that cannot take it is no fault.
void WriteOptionTable(const std::filesystem::path& table, uint64_t size, uint64_t digest,
                      const OptionStore::Parts& parts);

}  // namespace sim
