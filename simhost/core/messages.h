// The host's message catalog and its formatter with typed inserts.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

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
  // False with the first line that is none of these; the other lines are loaded.
  bool Load(std::string_view catalogText, MessagesError* error = nullptr);
  std::optional<std::string_view> Text(int32_t set, int32_t id) const;
  std::optional<std::string_view> StatusText(uint32_t status) const;
  void Set(int32_t set, int32_t id, std::string text) { Own().texts[{set, id}] = std::move(text); }
  void Remove(int32_t set, int32_t id) { Own().texts.erase({set, id}); }
  void Set(zolzu2::msg::MessageId id, std::string text) { Set(id.set, id.number, std::move(text)); }
  void SetStatusText(uint32_t status, std::string text) { Own().statusTexts[status] = std::move(text); }

 private:
  struct Tables {
    std::map<std::pair<int32_t, int32_t>, std::string> texts;
    std::map<uint32_t, std::string> statusTexts;
  };
  // Copies share one catalog until one of them changes it: every session of a process
  // starts from the same loaded catalog.
  Tables& Own() {
    if (!tables_ || tables_.use_count() > 1) tables_ = std::make_shared<Tables>(tables_ ? *tables_ : Tables{});
    return *tables_;
  }
  std::shared_ptr<Tables> tables_;
};

}  // namespace sim
