// The host's message catalog and its formatter with typed inserts.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/messages.h"
#include "host/records.h"

namespace sim {

struct Formatted {
  bool ok = false;
  std::string text;
  int logClass = 0;      // from a leading %2z or %3z
  std::string problem;  // why the formatter refused
};

// Formats `format` with typed inserts.  Directives: %Nb (a blank-padded field of at
// least N bytes), %*s (counted text), %s (text), %d and %i (integer), %u (counted name),
// %f and %g (a real number as C writes it, six digits unless .N says otherwise), %r (the
// shortest text that reads back to the same real number, its exponent without '+'), %x
// and %X (an unsigned integer in hexadecimal; a leading 0 pads it with zeros to its
// width), %%, and a leading %Nz that selects the log class.  A width pads on the left.  A
// directive without an insert of its kind refuses the whole call.
Formatted FormatWithInserts(std::string_view format, std::span<const Insert> inserts);
// A caller's insert list; empty when there is none.
inline std::span<const Insert> InsertList(const Insert* inserts, int32_t count) {
  return inserts && count > 0 ? std::span<const Insert>(inserts, static_cast<size_t>(count)) : std::span<const Insert>();
}

struct MessagesError {
  int line = 0;
  std::string reason;
};

class Messages {
 public:
  // Lines "set id text"; '#' starts a comment.  Status texts: "status 0x8000480c text".
  // False with the first line that is none of these; the other lines are loaded.  A
  // catalog that lasts as long as the program (the embedded one) is kept where it is.
  bool Load(std::string_view catalogText, MessagesError* error = nullptr, bool lasting = false);
  std::optional<std::string_view> Text(int32_t set, int32_t id) const;
  std::optional<std::string_view> StatusText(uint32_t status) const;
  void Set(int32_t set, int32_t id, std::string text) { Put(Own().texts, Key(set, id), std::move(text)); }
  void Remove(int32_t set, int32_t id);
  void Set(zolzu2::msg::MessageId id, std::string text) { Set(id.set, id.number, std::move(text)); }
  void SetStatusText(uint32_t status, std::string text) { Put(Own().statusTexts, status, std::move(text)); }

 private:
  // Texts by key, sorted: a catalog is read with one allocation per table, not two per
  // line.  Each text is a view into the catalog it was read from, where that lasts, or
  // into `owned`.
  struct Keyed {
    uint64_t key;
    std::string_view text;
    bool operator<(uint64_t k) const { return key < k; }
  };
  using Table = std::vector<Keyed>;
  struct Tables {
    Table texts, statusTexts;
    // Shared with the copies made of these tables, whose views point into them too.
    std::vector<std::shared_ptr<const std::string>> owned;
    std::string_view Keep(std::string text) {
      return *owned.emplace_back(std::make_shared<const std::string>(std::move(text)));
    }
  };
  static uint64_t Key(int32_t set, int32_t id) {
    // Ordered as (set, id) pairs are.
    return (uint64_t{static_cast<uint32_t>(set) ^ 0x80000000u} << 32) | (static_cast<uint32_t>(id) ^ 0x80000000u);
  }
  static std::optional<std::string_view> Find(const Table& table, uint64_t key);
  void Put(Table& table, uint64_t key, std::string text);
  // Copies share one catalog until one of them changes it: every session of a process
  // starts from the same loaded catalog.
  Tables& Own();
  std::shared_ptr<Tables> tables_;
};

}  // namespace sim
