// The library options control (class 8204): the form of one engine's options and the two
// texts of a library assignment built from what the user entered, the positional part
// and the keyword options.  A change of engine builds the form anew.
#include <cstring>
#include <string>
#include <string_view>

#include "module/command_text.h"
#include "module/dialog_builder.h"
#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "selectors/lib_option.h"

namespace zolzu2 {

namespace {

LibOptionRecord& Self(void* instance) { return *static_cast<LibOptionRecord*>(instance); }

Status NoMemory() {
  IssueMessage(LibraryTextSet, libopt::NoMemory);
  return StatusFailed;
}

// The engine of an attribute: at most 8 characters, upper-cased, blank padded.
int32_t EngineOf(const ControlAttribute& a, char* name8) {
  const auto* text = static_cast<const char*>(a.pointer);
  const int32_t length = text != nullptr && a.value > 0 ? static_cast<int32_t>(std::min<int64_t>(a.value, 8)) : 0;
  CopyBlankPadded(text, length, name8, 8);
  UpcaseInPlace(name8, 8);
  return length;
}

// Applies the list; answers whether it named an engine other than the one shown.
bool Apply(LibOptionRecord& r, ControlAttribute* list, int32_t count) {
  bool changed = false;
  WalkAttributes(list, count, [&r, &changed](const ControlAttribute& a) {
    switch (a.code) {
      case attr::Enabled: r.enabled = static_cast<int16_t>(a.value); return true;
      case attr::Shown: return true;
      case attr::Text:
        r.engineLength = EngineOf(a, r.engine);
        // An empty engine names none: the form stays as it is.  Names compare whole: over
        // the new name's length alone, BASE would pass for a BASEX shown.
        if (r.engineLength > 0 && CompareBlankPadded(r.engine, r.engineLength, r.previousEngine, 8) != 0) {
          std::memcpy(r.previousEngine, r.engine, 8);
          changed = true;
        }
        return true;
      default: return r.at.Set(a);
    }
  });
  return changed;
}

Status SetAttributesAndBuild(LibOptionRecord& r, ControlAttribute* list, int32_t count) {
  if (Apply(r, list, count)) {
    if (Status s = LibOptionBuildItems(r.parent, r, true); s != 0) return s;
  }
  return LibOptionBuildItems(nullptr, r, false);
}

Status LibOptionSetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  return SetAttributesAndBuild(Self(instance), list, list != nullptr ? count : 0);
}

// A value that, after a keyword, would end the option early or start another: it goes in
// quotes.
bool NeedsQuotes(std::string_view value) { return value.find_first_of(" \"';=()") != std::string_view::npos; }

void AppendQuoted(std::string& out, std::string_view value) {
  const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
  std::string quoted(value.size() * 2 + 2, '\0');
  const int32_t n = QuoteCommandText(value.data(), static_cast<int32_t>(value.size()), quote, quoted.data(),
                                     static_cast<int32_t>(quoted.size()));
  out.append(quoted.data(), static_cast<size_t>(n > 0 ? n : 0));
}

void AppendSeparated(std::string& out, std::string_view value) {
  if (!out.empty()) out += ' ';
  out += value;
}

// The multi-line field's non-empty lines.
template <class Each>
void EachLine(ControlHandle* control, Each&& each) {
  const ControlValue lines(control, attr::Lines, AttrTextList);
  for (int32_t i = 0; i < lines.count(); ++i) {
    const TextItem& line = lines.items()[i];
    if (line.length > 0 && line.text != nullptr) each(std::string_view(line.text, line.length));
  }
}

std::string PositionalText(const LibOptionRecord& r) {
  std::string out;
  for (const LibOptionItem* item = r.first; item != nullptr; item = item->next) {
    if (item->control == nullptr || item->positional == 0) continue;
    if (item->kind == OptionMultiLine) {
      // A list is one value: a blank before it as before any other, none inside its
      // parentheses, and nothing at all when it has no line.
      std::string list;
      EachLine(item->control, [&list](std::string_view line) { AppendSeparated(list, line); });
      if (!list.empty()) AppendSeparated(out, "(" + list + ")");
    } else if (item->kind == OptionText || item->kind == OptionChoice) {
      const ControlValue value(item->control, attr::Text);
      if (value.length() > 0) AppendSeparated(out, std::string_view(value.text(), value.length()));
    }
  }
  return out;
}

std::string KeywordText(const LibOptionRecord& r) {
  std::string out;
  for (const LibOptionItem* item = r.first; item != nullptr; item = item->next) {
    if (item->control == nullptr || item->keywordOption != 1) continue;
    if (item->kind == OptionMultiLine) {
      EachLine(item->control, [&out](std::string_view line) { AppendSeparated(out, line); });
      continue;
    }
    if (item->kind != OptionText && item->kind != OptionChoice) continue;
    const ControlValue value(item->control, attr::Text);
    if (value.length() == 0) continue;
    const std::string_view v(value.text(), value.length());
    if (item->keywordLength == 0) {
      AppendSeparated(out, v);
      continue;
    }
    AppendSeparated(out, std::string_view(item->keyword, item->keywordLength));
    out += '=';
    if (item->quote != 0 || NeedsQuotes(v))
      AppendQuoted(out, v);
    else
      out += v;
  }
  return out;
}

// Answers a built text as a copy in the item pool, kept until the next build.
Status Answer(LibOptionRecord& r, const std::string& text, char** kept, ControlAttribute& a) {
  a.valueType = AttrText;
  a.value = 0;
  a.pointer = nullptr;
  if (text.empty()) return 0;
  auto* copy = static_cast<char*>(AllocatorAlloc(r.itemPool, static_cast<int64_t>(text.size()), PoolFlagsRecord));
  if (copy == nullptr) return NoMemory();
  std::memcpy(copy, text.data(), text.size());
  *kept = copy;
  a.value = static_cast<int64_t>(text.size());
  a.pointer = copy;
  return 0;
}

Status LibOptionGetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  LibOptionRecord& r = Self(instance);
  Status status = 0;
  WalkAttributes(list, count, [&r, &status](ControlAttribute& a) {
    switch (a.code) {
      case attr::Enabled:
      case attr::Shown:
        a.valueType = AttrShort;
        a.value = r.enabled;
        return true;
      case attr::LibraryPositional:
        if (Status s = Answer(r, PositionalText(r), &r.positionalText, a); s != 0) status = s;
        return true;
      case attr::LibraryKeywords:
        if (Status s = Answer(r, KeywordText(r), &r.keywordText, a); s != 0) status = s;
        return true;
      case attr::FocusList:
        a.value = r.focusCount;
        a.pointer = r.focus;
        return true;
      default: return r.at.Get(a);
    }
  });
  return status;
}

Status LibOptionFlag(void*, int32_t) { return 0; }
Status LibOptionQuery(void*) { return 1; }

Status LibOptionDestroy(ControlHandle* control) {
  LibOptionRecord& r = *InstanceOf<LibOptionRecord>(control);
  TakeDownItems(r);
  if (r.itemPool != nullptr) HostPoolDestroy(std::exchange(r.itemPool, nullptr));
  ReleaseComposite(r.core);
  return 0;
}

constexpr char kLibOptionName[] = "LibOption";
using NotTaken = MethodsNotTaken<kLibOptionName>;

constexpr CompositeMethodSet kMethods = {
    .setAttributes = &LibOptionSetAttributes,
    .getAttributes = &LibOptionGetAttributes,
    .setState = &LibOptionFlag,
    .setGreyed = &LibOptionFlag,
    .getState = &LibOptionQuery,
    .destroy = &LibOptionDestroy,
    .methods = &NotTaken::Methods,
    .getSize = &NotTaken::GetSize,
    .setSize = &NotTaken::SetSize,
    .cleanupResources = &NotTaken::CleanupResources,
    .setFocus = &NotTaken::SetFocus,
};

// The engine line of the last engine the list names.
EngineLine EngineLineOf(ControlAttribute* list, int32_t count) {
  EngineLine line;
  for (int32_t i = 0; list != nullptr && i < count; ++i) {
    if (list[i].code != attr::Text) continue;
    char engine[8], resolved[8];
    const int32_t length = EngineOf(list[i], engine);
    int32_t resolvedLength = 0;
    ResolveEngine(engine, length, resolved, &resolvedLength);
    line = FindEngineLine(resolved, resolvedLength);
  }
  return line;
}

}  // namespace

Status LibOptionCreate(ControlHandle** out, HostWindow* parent, void* third, uint32_t word, ControlAttribute* list,
                       int32_t count, CallbackHandle callback) {
  if (out == nullptr) return StatusFailed;
  if (list == nullptr) count = 0;
  if (const EngineLine line = EngineLineOf(list, count); line.routine) {
    Status status = 0;
    if (HandOffToEngineRoutine(line, out, parent, third, word, list, count, callback, &status)) return status;
  }
  auto* r = NewComposite<LibOptionRecord>(parent, word, kMethods);
  if (r == nullptr) return NoMemory();
  r->parent = parent;
  const Status s = SetAttributesAndBuild(*r, list, count);
  *out = r->core.handle;
  return s;
}

}  // namespace zolzu2
