// zrxexpo: copies the captures and counters of a match into the host's variables
// (mode 'h') or, by name, into the symbol table of the export context (mode 'x').
#include <array>
#include <cstring>

#include "host/variables.h"
#include "module/host_calls.h"
#include "zrx/engine.h"
#include "module/text.h"

namespace zolzu2::zrx {

namespace {

// Bounds the scan of a bound name in mode 'x': strnlen reads at most this many bytes, even where
// no terminator turns up.
constexpr int32_t kExportNameLimit = 4096;

// Reports a value that could not be stored; the export goes on with the next symbol.
int32_t Refused(msg::MessageId message, const char* name, int32_t length, Status status) {
  IssueMessage(message, ins::Text(name, length));
  HostReportReturnCode(0, status);
  return -4;
}

// The variable's type picks the conversion. A character variable takes a capture's text padded
// with blanks, or a counter written as digits; a numeric one takes a double, read from a capture's
// text or converted from the counter.
int32_t ToVariable(const ZrxSymbol& s, const int32_t* regs, CapturedText value) {
  auto* v = static_cast<HostVariable*>(s.binding);
  int32_t reg = regs[s.firstRegister];
  if (v->type == VariableCharacter) {
    auto* storage = static_cast<char*>(v->storage);
    if (s.kind == ZrxCapture) {
      CopyBlankPadded(value.text, value.length, storage, v->length);
      return 0;
    }
    Status status = IntToField(reg, storage, v->length);
    return status == 0 ? 0 : Refused(msg::CounterTooLarge, s.name, s.nameLength, status);
  }
  if (v->type == VariableNumeric) {
    // For a capture the register is a position, not a value, so the read below must replace it.
    // When the read fails, the return comes before the copy and the variable keeps its old
    // contents.
    double number = reg;
    if (s.kind == ZrxCapture) {
      Status status = v->informat ? InvokeCallback<HostInformat>(v->informat, value.text, value.length,
                                                                 v->width > 0 ? v->width : value.length,
                                                                 v->decimals > 0 ? v->decimals : 0, &number)
                                  : HostReadNumber(value.text, value.length, &number);
      if (status != 0) return Refused(msg::CaptureNotNumber, s.name, s.nameLength, status);
    }
    std::memcpy(v->storage, &number, sizeof number);
    return 0;
  }
  std::array<Insert, 1> type{ins::Int(v->type)};
  HostDiagnosticPrintf("zrxexpo: sym->type=%i", type.data(), 1);
  return 0;
}

}  // namespace

int32_t zrxexpo(ZrxPattern* h, const char* text, int32_t fromSnapshot) {
  const int32_t* regs = fromSnapshot ? h->exportSnapshot : h->registerSets;
  if (!regs) return 0;
  // Nothing reaches the host here. Nonzero registers overwrite the snapshot and zeros leave it
  // alone, so a counter saved as 5 stays 5 after a match that gives 0. A call with fromSnapshot
  // exports the collected values.
  if (!fromSnapshot && h->exportAccumulate) {
    if (!h->exportSnapshot) return 0;
    for (int32_t i = 0; i < h->symbolCount; ++i)
      for (int32_t k = 0; k < h->symbols[i].kind; ++k) {
        int32_t reg = h->symbols[i].firstRegister + k;
        if (regs[reg] != 0) h->exportSnapshot[reg] = regs[reg];
      }
    return 0;
  }
  auto valueOf = [&](const ZrxSymbol& s) {
    const int32_t* r = regs + s.firstRegister;
    return s.kind == ZrxCapture ? Captured(h, text, h->subjectLength, r[0], r[1]) : CapturedText{"", 0};
  };
  int32_t result = 0;
  if (h->exportMode == 'h') {
    for (int32_t i = 0; i < h->symbolCount; ++i) {
      const ZrxSymbol& s = h->symbols[i];
      if (!s.binding) continue;
      // One refused value doesn't stop the others; the last failure is what the caller gets.
      if (int32_t r = ToVariable(s, regs, valueOf(s)); r != 0) result = r;
    }
  } else if (h->exportMode == 'x') {
    void* table = HostStepSymbolTable(h->exportContext ? h->exportContext : Context());
    for (int32_t i = 0; i < h->symbolCount; ++i) {
      const ZrxSymbol& s = h->symbols[i];
      if (!s.binding) continue;
      // In this mode the binding is the name of a target symbol, where mode 'h' has a
      // HostVariable.
      const char* name = static_cast<const char*>(s.binding);
      int32_t nameLength = static_cast<int32_t>(strnlen(name, kExportNameLimit));
      CapturedText value = valueOf(s);
      char field[32];
      if (s.kind == ZrxCounter) {
        Status status = IntToField(regs[s.firstRegister], field, sizeof field);
        if (status != 0) {
          result = Refused(msg::CounterTooLarge, s.name, s.nameLength, status);
          continue;
        }
        int32_t blanks = 0;
        while (blanks < 31 && field[blanks] == ' ') ++blanks;
        // Leading blanks are cut: 42 right-aligned in 32 bytes has 30 of them, leaving a length of
        // 2. The text points into field, which must therefore live until HostSymbolSet has run.
        value = CapturedText{field + blanks, static_cast<int32_t>(sizeof field) - blanks};
      }
      // No table to step into is a table that is gone.
      int32_t answer = table ? HostSymbolSet(table, name, nameLength, value.text, value.length, 'S', 0) : -3;
      if (answer >= 0) continue;
      // By the table's answer, -1 to -5.
      static constexpr msg::MessageId kMessages[] = {msg::SymbolNameInvalid, msg::SymbolValueTooLong,
                                                     msg::SymbolTableGone, msg::SymbolTableFull, msg::SymbolReadOnly};
      IssueMessage(answer >= -5 ? kMessages[-answer - 1] : msg::SymbolNotSet, ins::Text(name, nameLength));
      // With the table gone every further symbol would fail too, so the loop ends here; other
      // refusals let it go on.
      if (answer == -3) return -1;
      result = -5;
    }
  }
  return result;
}

}  // namespace zolzu2::zrx
