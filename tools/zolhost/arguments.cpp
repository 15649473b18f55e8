/*
 * Turns typed text into records and attributes laid out in raw memory, and turns such memory back
 * into text. SplitWords cuts a line into the words that ParseAttributes reads, while ParseRecord
 * runs a Reader over one Type{field=value ...} text. Reader, Printer and Parts all walk the field
 * table of a host::RecordLayout, where a field's kind decides how its bytes are written, shown or
 * visited. What parsing builds lives in storage from the caller's Keep, which has to hand it out
 * zeroed: fields left out, null pointers and the NUL after a text are not written here.
 */
#include "tools/zolhost/arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include "simhost/commands/tokenizer.h"
#include "simhost/core/sim.h"

namespace zolhost {

namespace {

// A newline is not a space here, so it counts as an ordinary character of a bare word.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Records nest this deep at most, in what is read and in what is printed: deeper than
// any record of the table needs, and shallow enough for the stack.
constexpr int kDeepest = 64;

// Views the bytes at an offset as T, with no check against the record's size: the offset has to
// come from the layout that the record was allocated by.
template <class T>
T* At(void* record, uint32_t offset) {
  return reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}
template <class T>
const T* At(const void* record, uint32_t offset) {
  return reinterpret_cast<const T*>(static_cast<const char*>(record) + offset);
}

// Pointers go through memcpy, so a field need not be aligned for a pointer and no object of
// pointer type has to exist at that place.
void* PointerAt(const void* record, uint32_t offset) {
  void* p = nullptr;
  std::memcpy(&p, At<char>(record, offset), sizeof p);
  return p;
}
void SetPointer(void* record, uint32_t offset, const void* p) { std::memcpy(At<char>(record, offset), &p, sizeof p); }

// An integer of `size` bytes, little-endian as the machine keeps it.
void WriteInteger(void* at, uint32_t size, uint64_t value) { std::memcpy(at, &value, size); }

std::string FieldNames(const host::RecordLayout& layout) {
  std::string names;
  for (const host::FieldLayout& f : layout.fields) names += (names.empty() ? "" : " ") + std::string(f.name);
  return names;
}

// A recursive descent over one text, with pos_ as the shared cursor. Each reading method moves
// pos_ past what it accepts; one that returns false through Fail has left the reason in why_, and
// its callers pass the false straight up.
class Reader {
 public:
  // Keeps a reference to the caller's Keep, which therefore has to outlive the reader.
  Reader(std::string_view text, const Keep& keep) : text_(text), keep_(keep) {}

  // Reads Type{field=value ...} at the cursor into new storage. With expected null any record of
  // the table will do, as at the top level; a nested field passes its target. The path names the
  // place in messages, so a fault in the second item of a chain c reads as "field c[2].x ...". On
  // failure out is untouched, and what keep gave so far stays with its owner.
  bool ReadRecord(const host::RecordLayout* expected, const std::string& path, int depth, Record* out) {
    if (depth > kDeepest) return Fail(path, "records nest deeper than " + std::to_string(kDeepest));
    SkipSpace();
    const std::string_view name = Name();
    const host::RecordLayout* layout = host::FindRecordLayout(name);
    if (!layout) {
      std::string known;
      for (const host::RecordLayout* r : host::kRecordLayouts) known += " " + std::string(r->name);
      return Fail(path, (name.empty() ? "needs a record, as Type{field=value ...}"
                                      : "no record is named " + std::string(name)) + "; the records are" + known);
    }
    // Layouts are compared by address, so expected has to point at the very object that
    // FindRecordLayout returns, not at an equal copy.
    if (expected && layout != expected)
      return Fail(path, "needs " + std::string(expected->name) + ", not " + std::string(layout->name));
    if (!Take('{')) return Fail(path, "needs { after " + std::string(name));
    // The storage is taken before any field is read, since each value is written straight into
    // place. A field that is not named keeps the zero bytes it starts with.
    void* at = keep_(layout->size);
    std::set<std::string_view> given;
    for (;;) {
      SkipSpace();
      if (Take('}')) break;
      const std::string_view fieldName = Name();
      if (fieldName.empty()) return Fail(path, "needs a field name or } in " + std::string(layout->name));
      const host::FieldLayout* field = nullptr;
      for (const host::FieldLayout& f : layout->fields)
        if (f.name == fieldName) field = &f;
      const std::string where = path + (path.empty() ? "" : ".") + std::string(fieldName);
      if (!field)
        return Fail(path, std::string(layout->name) + " has no field " + std::string(fieldName) + "; its fields are " +
                              FieldNames(*layout));
      // The views in given point into text_, which outlives the set. A repeat is refused because a
      // second value would silently replace the first.
      if (!given.insert(fieldName).second) return Fail(where, "is given twice");
      SkipSpace();
      if (!Take('=')) return Fail(where, "needs = and a value");
      SkipSpace();
      if (!ReadValue(*field, at, where, depth)) return false;
    }
    // Checked after the closing brace, because a length and the text it measures may be given in
    // either order.
    if (!LengthsFit(*layout, at, path)) return false;
    *out = Record{layout, at};
    return true;
  }

  // Skips trailing space first, so blanks after the closing brace do not count as more text.
  bool AtEnd() {
    SkipSpace();
    return pos_ == text_.size();
  }
  const std::string& why() const { return why_; }

 private:
  // Reads one value as the field's kind asks and writes it at the field's offset, along with any
  // count, length or last pointer that belongs to it. The cursor stands on the first character of
  // the value.
  bool ReadValue(const host::FieldLayout& f, void* record, const std::string& where, int depth) {
    using K = host::FieldKind;
    switch (f.kind) {
      case K::Blank:
      case K::Padded:
      case K::Terminated:
      case K::Counted: {
        std::string text;
        if (!Quoted(where, &text)) return false;
        // A terminated field gives up one byte to its NUL: with a size of 8 it takes 7 characters,
        // where the other kinds take 8.
        const size_t room = f.kind == K::Terminated ? f.size - 1 : f.size;
        if (text.size() > room)
          return Fail(where, "\"" + text + "\" is longer than the " + std::to_string(room) + " characters it holds");
        char* field = At<char>(record, f.offset);
        // Blanks have to go in before the text is copied over them. The other kinds need no fill,
        // as the zeroed bytes after the text already serve as padding or terminator.
        if (f.kind == K::Blank) std::memset(field, ' ', f.size);
        std::memcpy(field, text.data(), text.size());
        // The length is stored apart from the characters, as two bytes at lengthOffset.
        if (f.kind == K::Counted) {
          const auto length = static_cast<int16_t>(text.size());
          std::memcpy(At<char>(record, f.lengthOffset), &length, sizeof length);
        }
        return true;
      }
      case K::Integer: {
        const std::string_view token = Token();
        uint64_t word = 0;
        // FitInteger has already checked the range, so writing just the low f.size bytes of word
        // loses nothing that the field could hold.
        if (!FitInteger(token, static_cast<int>(f.size), f.isSigned, word))
          return Fail(where, "needs " + std::string(f.isSigned ? "an" : "a non-negative") + " integer of " +
                                 std::to_string(f.size * 8) + " bits, not " + Shown(token));
        WriteInteger(At<char>(record, f.offset), f.size, word);
        return true;
      }
      case K::Number: {
        const std::string_view token = Token();
        double value = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        // The whole token has to be used up, so 1.5x is refused. from_chars also accepts inf and
        // nan, which is why the value is tested for being finite.
        if (token.empty() || ec != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
          return Fail(where, "needs a number, not " + Shown(token));
        std::memcpy(At<char>(record, f.offset), &value, sizeof value);
        return true;
      }
      case K::Text: {
        // Nothing is written for null, since the zeroed field already reads as a null pointer.
        if (TakeWord("null")) return true;
        std::string text;
        if (!Quoted(where, &text, true)) return false;
        // One byte more than the text is kept and left as it came, zero, which ends the text for
        // strlen in LengthsFit and for Printer.
        void* kept = keep_(text.size() + 1);
        std::memcpy(kept, text.data(), text.size());
        SetPointer(record, f.offset, kept);
        return true;
      }
      case K::Record: {
        if (TakeWord("null")) return true;
        Record nested;
        // The nested record is complete, its own lengths checked, before the outer one points at
        // it.
        if (!ReadRecord(f.target, where, depth + 1, &nested)) return false;
        SetPointer(record, f.offset, nested.at);
        return true;
      }
      // Reads the items in order and links each to the one before, then stores the first, the last
      // and the count in the owning record. For [A{} B{}], A's next is B, B's prev is A, and the
      // count is 2. An empty [] stores two null pointers and 0.
      case K::Chain: {
        if (!Take('[')) return Fail(where, "needs [ and its " + std::string(f.target->name) + " records ]");
        void* first = nullptr;
        void* last = nullptr;
        uint64_t count = 0;
        for (;;) {
          SkipSpace();
          if (Take(']')) break;
          Record item;
          // Items are numbered from 1 in messages, the same way Printer numbers them.
          if (!ReadRecord(f.target, where + "[" + std::to_string(count + 1) + "]", depth + 1, &item)) return false;
          SetPointer(item.at, f.prevOffset, last);
          if (last) SetPointer(last, f.nextOffset, item.at);
          else first = item.at;
          last = item.at;
          ++count;
        }
        SetPointer(record, f.offset, first);
        SetPointer(record, f.lastOffset, last);
        WriteInteger(At<char>(record, f.countOffset), f.countSize, count);
        return true;
      }
      case K::Names: {
        // One "text", or ["text" ..] where the field counts them.
        std::vector<std::string> texts;
        // The bracket is looked at just for a field that has a count. Without one, a [ falls
        // through to Quoted and is refused there.
        const bool list = f.countSize != 0 && Take('[');
        for (;;) {
          SkipSpace();
          if (list && Take(']')) break;
          std::string text;
          if (!Quoted(where, &text)) return false;
          if (text.size() > f.size)
            return Fail(where, "\"" + text + "\" is longer than the " + std::to_string(f.size) + " characters it holds");
          texts.push_back(std::move(text));
          if (!list) break;
        }
        // The texts lie end to end in one block, each f.size bytes wide and blank padded, with no
        // NUL between them: with a size of 4, "AB" "C" becomes AB, two blanks, C, three blanks. An
        // empty list still gets one blank entry, so the pointer is not null though the count is 0.
        auto* block = static_cast<char*>(keep_(std::max<size_t>(texts.size(), 1) * f.size));
        std::memset(block, ' ', std::max<size_t>(texts.size(), 1) * f.size);
        for (size_t i = 0; i < texts.size(); ++i) std::memcpy(block + i * f.size, texts[i].data(), texts[i].size());
        SetPointer(record, f.offset, block);
        if (f.countSize != 0) WriteInteger(At<char>(record, f.countOffset), f.countSize, texts.size());
        return true;
      }
      case K::Results: {
        if (!TakeWord("out")) return Fail(where, "needs out (what the routine hands back is printed)");
        // The field gets a cell that can hold one pointer, for the routine to put the address of
        // its texts in. Printer and Parts both read through this cell.
        SetPointer(record, f.offset, keep_(sizeof(char*)));
        // Results of one request share their count.
        if (!PointerAt(record, f.countOffset)) SetPointer(record, f.countOffset, keep_(sizeof(int32_t)));
        return true;
      }
    }
    // Reached when f.kind matches no case above, as every case returns by itself.
    return Fail(where, "has a kind the runner does not know");
  }

  // The routine reads a text as far as its length field says: a length past the text's
  // end is refused (a null text is the routine's to answer).
  bool LengthsFit(const host::RecordLayout& layout, const void* at, const std::string& path) {
    for (const host::FieldLayout& f : layout.fields) {
      // Fields that measure no other field are passed over.
      if (f.lengthOf.empty()) continue;
      const int64_t length = ReadInteger(At<char>(at, f.offset), f.size, f.isSigned);
      const char* text = nullptr;
      for (const host::FieldLayout& t : layout.fields)
        if (t.name == f.lengthOf) text = static_cast<const char*>(PointerAt(at, t.offset));
      if (text && length > static_cast<int64_t>(std::strlen(text)))
        return Fail(path + (path.empty() ? "" : ".") + std::string(f.name),
                    "is " + std::to_string(length) + ", past the end of " + std::string(f.lengthOf) +
                        ", which holds " + std::to_string(std::strlen(text)) + " characters");
    }
    return true;
  }

  // A quoted text; a NUL in it is refused where it would end the text early.
  bool Quoted(const std::string& where, std::string* text, bool orNull = false) {
    if (pos_ >= text_.size() || !IsQuote(text_[pos_]))
      return Fail(where, std::string("needs a quoted text") + (orNull ? " or null" : "") + ", not " + Shown(Token()));
    if (!sim::ReadQuoted(text_, pos_, *text)) return Fail(where, "has a quote that is not closed");
    if (text->find('\0') != std::string::npos) return Fail(where, "holds a NUL");
    return true;
  }

  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }
  // Consumes the character just when it matches, so a caller can try one mark and then another
  // from the same place.
  bool Take(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // Returns an empty view and leaves the cursor alone when no name starts here; the callers turn
  // that into their own message.
  std::string_view Name() {
    const size_t start = pos_;
    if (pos_ < text_.size() && IsNameStart(text_[pos_]))
      while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Takes whole words: null followed by a space or } matches, while nullable does not, and then
  // the cursor stays where it was.
  bool TakeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    const size_t after = pos_ + word.size();
    if (after < text_.size() && IsNameChar(text_[after])) return false;
    pos_ = after;
    return true;
  }
  // A bare value: up to a space, a quote or a mark of the record form.
  std::string_view Token() {
    // An empty token is possible, for instance right before a }, and the number parsers refuse it.
    // A NUL ends the token too, because strchr also finds the end of its own list.
    const size_t start = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_]) && !IsQuote(text_[pos_]) &&
           std::strchr("{}[]=", text_[pos_]) == nullptr)
      ++pos_;
    return text_.substr(start, pos_ - start);
  }
  static std::string Shown(std::string_view token) {
    return token.empty() ? "nothing" : "\"" + std::string(token) + "\"";
  }
  // Returns false in every case, so that a caller can record the reason and give up in one
  // statement. The top record has an empty path, and its message then carries no field name.
  bool Fail(const std::string& where, const std::string& why) {
    why_ = where.empty() ? why : "field " + where + " " + why;
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  const Keep& keep_;
  std::string why_;
};

// A text as the record form writes it: in double quotes, a quote doubled; a control byte
// shows as \xNN.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') {
      out += "\"\"";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      out += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Writes a record as indented lines, one "name: value" for each field shown, with nested records
// two columns further in. One Printer serves one record, since shown_ remembers what has already
// been printed.
class Printer {
 public:
  // A field that is zero, null or an empty text is left out, as a record given by field
  // leaves it out.
  void Fields(const host::RecordLayout& layout, const void* at, int indent, int depth) {
    for (const host::FieldLayout& f : layout.fields) {
      const size_t start = out_.size();
      out_.append(static_cast<size_t>(indent), ' ');
      out_ += std::string(f.name) + ": ";
      const size_t value = out_.size();
      Value(f, at, indent, depth);
      const std::string_view printed = std::string_view(out_).substr(value);
      // The line is written first and cut back to its start if the value came out empty. This also
      // drops an empty chain, which prints as 0, while a nested record stays even when all its
      // fields are empty, because its type name is printed.
      if (printed == "0\n" || printed == "null\n" || printed == "\"\"\n") out_.resize(start);
    }
  }
  std::string& out() { return out_; }

 private:
  void Value(const host::FieldLayout& f, const void* record, int indent, int depth) {
    using K = host::FieldKind;
    const char* field = At<char>(record, f.offset);
    switch (f.kind) {
      case K::Blank: {
        size_t n = f.size;
        while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;  // zeroed reads as empty too
        out_ += Quote({field, n}) + "\n";
        return;
      }
      case K::Padded:
        out_ += Quote({field, strnlen(field, f.size)}) + "\n";
        return;
      case K::Terminated: {
        // strnlen stops at the field's size, so a field that the routine filled to the last byte
        // is shown with a note instead of being read past its end.
        const size_t n = strnlen(field, f.size);
        out_ += Quote({field, n}) + (n == f.size ? " (not terminated)\n" : "\n");
        return;
      }
      case K::Counted: {
        int16_t length = 0;
        std::memcpy(&length, At<char>(record, f.lengthOffset), sizeof length);
        // A length outside 0 to f.size would make Quote read beyond the field, so the number
        // itself is printed in place of the text.
        if (length < 0 || length > static_cast<int32_t>(f.size))
          out_ += "length " + std::to_string(length) + " (it holds " + std::to_string(f.size) + ")\n";
        else
          out_ += Quote({field, static_cast<size_t>(length)}) + "\n";
        return;
      }
      case K::Integer:
        // ReadInteger returns a signed word even for unsigned fields; the cast back makes eight
        // bytes of 0xff print as 18446744073709551615 and not as -1.
        out_ += f.isSigned ? std::to_string(ReadInteger(field, f.size, true))
                           : std::to_string(static_cast<uint64_t>(ReadInteger(field, f.size, false)));
        out_ += "\n";
        return;
      case K::Number: {
        double value = 0;
        std::memcpy(&value, field, sizeof value);
        char text[64];
        const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
        // to_chars writes the shortest digits that read back as the same double, and it adds no
        // NUL, hence the length taken from end.
        out_.append(text, ec == std::errc() ? static_cast<size_t>(end - text) : 0);
        out_ += "\n";
        return;
      }
      case K::Text: {
        const auto* text = static_cast<const char*>(PointerAt(record, f.offset));
        out_ += (text ? Quote(text) : "null") + "\n";
        return;
      }
      case K::Record:
        Nested(*f.target, PointerAt(record, f.offset), indent, depth);
        return;
      case K::Names: {
        const auto* texts = static_cast<const char*>(PointerAt(record, f.offset));
        const int64_t count = f.countSize != 0 ? ReadInteger(At<char>(record, f.countOffset), f.countSize, true) : 1;
        // A negative count means as many texts as its absolute value: -3 prints three.
        Texts(texts, count < 0 ? -count : count, f.size);
        return;
      }
      case K::Results: {
        const auto* cell = static_cast<const char* const*>(PointerAt(record, f.offset));
        const auto* count = static_cast<const int32_t*>(PointerAt(record, f.countOffset));
        // Until the routine fills the cell, its pointer is null and the field prints as null,
        // which leaves its line out.
        Texts(cell ? *cell : nullptr, count ? *count : 0, f.size);
        return;
      }
      case K::Chain: {
        uint64_t count = 0;
        // Copies the low bytes of a zeroed 64-bit word, so the count is taken as unsigned whatever
        // its width.
        std::memcpy(&count, At<char>(record, f.countOffset), f.countSize);
        out_ += std::to_string(count) + "\n";
        const void* item = PointerAt(record, f.offset);
        uint64_t n = 0;
        // Both the count and a null next end the walk. Items beyond the count are not shown, and a
        // chain that stops early is reported: with a count of 3 and two items linked, the last
        // line says that it ends after 2.
        for (; item && n < count; item = PointerAt(item, f.nextOffset)) {
          out_.append(static_cast<size_t>(indent + 2), ' ');
          out_ += std::to_string(++n) + ": ";
          Nested(*f.target, item, indent + 2, depth);
        }
        if (n < count) {
          out_.append(static_cast<size_t>(indent + 2), ' ');
          out_ += "(the chain ends after " + std::to_string(n) + ")\n";
        }
        return;
      }
    }
  }

  // Fixed-width texts, each without its trailing blanks: "a" alone, or ["a" "b" ..].
  void Texts(const char* texts, int64_t count, uint32_t width) {
    // A null pointer or no texts gives null, the form that Fields leaves out.
    if (!texts || count <= 0) {
      out_ += "null\n";
      return;
    }
    std::string shown;
    for (int64_t i = 0; i < count; ++i) {
      const char* t = texts + i * width;
      size_t n = width;
      while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\0')) --n;
      shown += (i ? " " : "") + Quote({t, n});
    }
    out_ += (count == 1 ? shown : "[" + shown + "]") + "\n";
  }

  void Nested(const host::RecordLayout& layout, const void* at, int indent, int depth) {
    // The depth is tested before the address goes into shown_, so a record cut off for its depth
    // is not later called "shown above". Recording the address before descending is what stops a
    // ring of nested records from printing without end.
    if (!at) {
      out_ += "null\n";
    } else if (depth >= kDeepest) {
      out_ += std::string(layout.name) + " (nested too deep to print)\n";
    } else if (!shown_.insert(at).second) {
      out_ += std::string(layout.name) + " (shown above)\n";
    } else {
      out_ += std::string(layout.name) + "\n";
      Fields(layout, at, indent + 2, depth + 1);
    }
  }

  std::string out_;
  std::set<const void*> shown_;
};

// Visits the storage that a record points to, a record's own parts before the record itself, so
// that visit may release what it is given. The set seen holds each address already handled: a part
// reached by two ways is visited once, and a ring ends.
void Parts(const host::RecordLayout& layout, const void* at, std::set<const void*>& seen,
           const std::function<void(void*)>& visit) {
  for (const host::FieldLayout& f : layout.fields) {
    using K = host::FieldKind;
    if (f.kind == K::Text || f.kind == K::Names) {
      if (void* text = PointerAt(at, f.offset); text && seen.insert(text).second) visit(text);
    } else if (f.kind == K::Results) {
      // The cell the runner gave and the texts the routine handed back through it.
      if (auto* cell = static_cast<void**>(PointerAt(at, f.offset)); cell && seen.insert(cell).second) {
        // The texts are reached through the cell, so they are visited before the cell is.
        if (*cell && seen.insert(*cell).second) visit(*cell);
        visit(cell);
      }
    } else if (f.kind == K::Record) {
      if (void* nested = PointerAt(at, f.offset); nested && seen.insert(nested).second) {
        Parts(*f.target, nested, seen, visit);
        visit(nested);
      }
    } else if (f.kind == K::Chain) {
      uint64_t count = 0;
      std::memcpy(&count, At<char>(at, f.countOffset), f.countSize);
      void* item = PointerAt(at, f.offset);
      // The walk ends at the count, at a null next, or at an item already seen, which covers a
      // chain that runs back into itself.
      for (uint64_t n = 0; item && n < count && seen.insert(item).second; ++n) {
        // The next pointer is read before visit, after which the item may no longer be readable.
        void* next = PointerAt(item, f.nextOffset);
        Parts(*f.target, item, seen, visit);
        visit(item);
        item = next;
      }
    }
  }
}

}  // namespace

// Splits at spaces, with quotes and braces holding text together. 5={"a" "b"} stays one bare word,
// its inner quotes kept for a later reader, but 5="a b" gives two words, 5= and the quoted text a
// b. Returns false on an unclosed quote or brace; words found before that are already in out.
bool SplitWords(std::string_view line, std::vector<Word>& out) {
  for (size_t pos = 0; pos < line.size();) {
    if (IsSpace(line[pos])) {
      ++pos;
    } else if (IsQuote(line[pos])) {
      Word w{{}, true};
      if (!sim::ReadQuoted(line, pos, w.text)) return false;
      out.push_back(std::move(w));
    } else {
      const size_t start = pos;
      int depth = 0;
      std::string skipped;
      while (pos < line.size()) {
        const char c = line[pos];
        // Outside braces a quote ends the bare word and starts a word of its own.
        if (depth == 0 && (IsSpace(c) || IsQuote(c))) break;
        if (IsQuote(c)) {
          // Quoted text inside braces is stepped over as a whole, so a brace in it does not change
          // the depth. The unquoted result is not used, as the word is cut from the line itself.
          if (!sim::ReadQuoted(line, pos, skipped)) return false;
          continue;
        }
        ++pos;
        if (c == '{') ++depth;
        // The } that closes the outermost brace ends the word, so whatever follows it directly
        // starts another. A } met at depth 0 is an ordinary character.
        if (c == '}' && depth > 0 && --depth == 0) break;
      }
      if (depth > 0) return false;
      out.push_back(Word{std::string(line.substr(start, pos - start)), false});
    }
  }
  return true;
}

namespace {

// A list value {"a" "b"}: its texts, each in kept storage.
bool ReadTextList(std::string_view value, const Keep& keep, std::vector<TextItem>& items) {
  // Starts past the {, which the caller has already checked.
  size_t pos = 1;
  for (;;) {
    while (pos < value.size() && IsSpace(value[pos])) ++pos;
    // The closing brace has to be the last character of the value.
    if (pos + 1 == value.size() && value[pos] == '}') return true;
    std::string text;
    if (pos >= value.size() || !IsQuote(value[pos]) || !sim::ReadQuoted(value, pos, text)) return false;
    // No NUL is added; the text's length travels in its TextItem.
    auto* kept = static_cast<char*>(keep(text.size()));
    std::memcpy(kept, text.data(), text.size());
    items.push_back(TextItem{static_cast<uint32_t>(text.size()), 0, kept});
  }
}

}  // namespace

// Reads the words from index from on, as bare codes or as CODE=VALUE, and appends one attribute
// for each. Returns an empty string on success, else the message; attributes read before a bad
// word remain in out.
std::string ParseAttributes(const std::vector<Word>& words, size_t from, bool codesOnly, const Keep& keep,
                            std::vector<ControlAttribute>& out) {
  for (size_t i = from; i < words.size(); ++i) {
    const Word& w = words[i];
    const size_t eq = w.quoted ? std::string::npos : w.text.find('=');
    const std::string_view codeText = std::string_view(w.text).substr(0, eq);
    int64_t code = 0;
    // The presence of = has to agree with codesOnly, and the code has to fit the 16 bits it is
    // stored in, since the cast below would otherwise change it.
    if (w.quoted || (eq == std::string::npos) != codesOnly || !ParseInteger(codeText, code) || code < INT16_MIN ||
        code > INT16_MAX)
      return "\"" + w.text + "\" is no " + (codesOnly ? "attribute code" : "CODE=VALUE attribute");
    const auto c = static_cast<int16_t>(code);
    if (codesOnly) {
      out.push_back(ControlAttribute{c, 0, AttrInteger, 0, 0, 0, nullptr});
      continue;
    }
    const std::string_view value = std::string_view(w.text).substr(eq + 1);
    const std::string name(codeText);
    int64_t number = 0;
    if (value.empty()) {
      // Nothing after = means that SplitWords cut the word at a quote, so the text is the next
      // word. Taking it here moves i on, which keeps the loop from reading it as an attribute.
      if (i + 1 >= words.size() || !words[i + 1].quoted) return name + "= needs a number, \"text\" or {\"list\"}";
      const std::string& text = words[++i].text;
      auto* kept = static_cast<char*>(keep(text.size()));
      std::memcpy(kept, text.data(), text.size());
      out.push_back(ControlAttribute{c, 0, AttrTextAlt, 0, 0, static_cast<int64_t>(text.size()), kept});
    } else if (value[0] == '{' || value.substr(0, 2) == "-{") {
      const bool negative = value[0] == '-';
      std::vector<TextItem> items;
      if (!ReadTextList(value.substr(negative ? 1 : 0), keep, items))
        return name + "= takes a list as {\"a\" \"b\"}, not " + std::string(value);
      TextItem* kept = nullptr;
      // An empty list keeps no storage and is stored as a null pointer with a count of 0.
      if (!items.empty()) {
        kept = static_cast<TextItem*>(keep(items.size() * sizeof(TextItem)));
        std::memcpy(static_cast<void*>(kept), items.data(), items.size() * sizeof(TextItem));
      }
      const auto count = static_cast<int64_t>(items.size());
      out.push_back(ControlAttribute{c, 0, AttrTextList, 0, 0, negative ? -count : count, kept});
    } else if (ParseInteger(value, number)) {
      out.push_back(ControlAttribute{c, 0, AttrInteger, 0, 0, number, nullptr});
    } else {
      return name + "= needs a number, \"text\" or {\"list\"}, not " + std::string(value);
    }
  }
  return {};
}

// Reads 1 to 8 bytes and widens them to 64 bits. Two bytes holding 0xfffe, read as signed, have
// bit 15 set, so all bits from 16 up are set and the result is -2; read as unsigned they give
// 65534.
int64_t ReadInteger(const void* at, uint32_t size, bool isSigned) {
  uint64_t u = 0;
  std::memcpy(&u, at, size);
  // Eight bytes need no widening, and shifting a 64-bit word by 64 would be undefined.
  if (size < 8 && isSigned && (u >> (size * 8 - 1)) & 1) u |= ~uint64_t{0} << (size * 8);
  return static_cast<int64_t>(u);
}

// Accepts decimal or 0x digits with an optional minus before them, so -0x10 is -16. A plus sign, a
// second sign, or anything after the digits is refused, and out is then left unchanged.
bool ParseInteger(std::string_view s, int64_t& out) {
  const bool negative = !s.empty() && s[0] == '-';
  std::string_view digits = s.substr(negative ? 1 : 0);
  const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  if (hex) digits.remove_prefix(2);
  if (digits.empty() || digits[0] == '-' || digits[0] == '+') return false;
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, hex ? 16 : 10);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  // The negative side reaches one further: 9223372036854775808 is refused, but with a minus it is
  // the lowest int64_t. Negating the unsigned magnitude wraps to the right bits without signed
  // overflow.
  if (magnitude > (negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1)) return false;
  out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// Parses a number and checks that it fits size bytes, giving its bits in word. For a negative
// value the bits above the field are set too, so a writer has to copy just the low size bytes.
bool FitInteger(std::string_view text, int size, bool isSigned, uint64_t& word) {
  int64_t v = 0;
  if (!ParseInteger(text, v)) {
    // Above the signed range: only an unsigned 64-bit parameter takes it.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    uint64_t u = 0;
    const auto [end, ec] = std::from_chars(text.data() + (hex ? 2 : 0), text.data() + text.size(), u, hex ? 16 : 10);
    if (ec != std::errc() || end != text.data() + text.size() || size != 8 || isSigned) return false;
    word = u;
    return true;
  }
  if (size < 8) {
    const int bits = size * 8;
    const int64_t low = isSigned ? -(int64_t{1} << (bits - 1)) : 0;
    // The upper limit is the unsigned one even for signed fields, so that a bit pattern can be
    // given: 0xffff fits a signed field of two bytes and reads back as -1. The lower limit there
    // is -32768.
    const int64_t high = (int64_t{1} << bits) - 1;
    if (v < low || v > high) return false;
  } else if (!isSigned && v < 0) {
    return false;
  }
  word = static_cast<uint64_t>(v);
  return true;
}

// Tells a user what a field takes; its wording has to follow what Reader::ReadValue accepts for
// each kind.
std::string DescribeField(const host::FieldLayout& f) {
  using K = host::FieldKind;
  const std::string most = std::to_string(f.kind == K::Terminated ? f.size - 1 : f.size);
  switch (f.kind) {
    case K::Blank: return "\"text\" of at most " + most + " characters, blank padded";
    case K::Padded: return "\"text\" of at most " + most + " characters, NUL padded";
    case K::Terminated: return "\"text\" of at most " + most + " characters, NUL terminated";
    case K::Counted: return "\"text\" of at most " + most + " characters, counted";
    case K::Integer:
      return std::string(f.isSigned ? "integer" : "non-negative integer") + " of " + std::to_string(f.size * 8) +
             " bits" + (f.lengthOf.empty() ? "" : ", the length of " + std::string(f.lengthOf));
    case K::Number: return "number";
    case K::Text: return "\"text\" | null";
    case K::Record: return std::string(f.target->name) + "{..} | null";
    case K::Chain: return "[" + std::string(f.target->name) + "{..} ..], linked in order";
    case K::Names:
      return (f.countSize != 0 ? "[\"text\" ..] or \"text\"" : std::string("\"text\"")) + ", each of at most " +
             std::to_string(f.size) + " characters, blank padded";
    case K::Results: return "out: the routine's texts of " + std::to_string(f.size) + " characters, printed";
  }
  return {};
}

// Returns an empty Record and sets why when the text is refused; on success why is not touched.
// Storage already obtained from keep is not given back on failure.
Record ParseRecord(std::string_view text, const host::RecordLayout* expected, const Keep& keep, std::string* why) {
  Reader reader(text, keep);
  Record record;
  if (!reader.ReadRecord(expected, "", 0, &record)) {
    *why = reader.why();
    return {};
  }
  if (!reader.AtEnd()) {
    *why = "has more after the record's closing }";
    return {};
  }
  return record;
}

// Starts with the fields, so the name of the top record is the caller's to print.
std::string PrintRecord(const host::RecordLayout& layout, const void* at, int indent) {
  Printer p;
  p.Fields(layout, at, indent, 0);
  return std::move(p.out());
}

void ForEachPart(const host::RecordLayout& layout, const void* at, const std::function<void(void*)>& visit) {
  // The record itself is put into the set first, so it is not visited, even if one of its parts
  // points back to it.
  std::set<const void*> seen{at};
  Parts(layout, at, seen, visit);
}

std::string FixedField(std::string_view text, int width, std::string* why) {
  if (text.size() > static_cast<size_t>(width)) {
    *why = "is a field of " + std::to_string(width) + " characters, and " + sim::Quoted(std::string(text)) +
           " does not fit";
    return {};
  }
  // Cleared on success because an empty result is ambiguous: with a width of 0 it is a valid
  // field, so a caller has to look at why.
  why->clear();
  // Fills with blanks, then lays the text over the start: AB in a width of 4 becomes AB and two
  // blanks.
  std::string field(static_cast<size_t>(width), ' ');
  field.replace(0, text.size(), text);
  return field;
}

}  // namespace zolhost
