// ZRX, the module's pattern engine: compile a pattern with option letters into a handle
// (zrxcomp), then match any number of texts against it (zrxmatch).  Every block of a
// handle comes from the caller's pool and goes when the pool is destroyed.
#pragma once
#include <cstdint>

#include "host/context.h"
#include "host/records.h"

namespace zolzu2 {

// One name of a pattern: a counter (one register) or a capture (start and end).
enum ZrxSymbolKind : uint8_t { ZrxCounter = 1, ZrxCapture = 2 };

struct ZrxSymbol {
  void* binding;  // export target: a HostVariable (mode 'h') or an export name (mode 'x'); null: none
  char* name;     // upper case, NUL-terminated; empty for the captures of counter operands
  int32_t nameLength;
  int32_t firstRegister;
  uint8_t kind;   // ZrxSymbolKind
};

// One state of the pattern's machine.  out1 0 completes the match; out2 -1 is no exit.
struct ZrxState {
  int32_t op;
  int32_t out1;
  int32_t out2;
};

// One item of a name-list template, kept as read.
struct ZrxTemplateItem {
  int32_t kind;      // the character that introduced it ('\'', 'w' word, '9' number, '#', '(', '=', a mark)
  int32_t position;  // 0-based pattern position
  int32_t length;    // pattern bytes it covers
  int32_t value;     // number, register or template number, as the kind says
  char justify;      // 'l', 'r', 'c' or 0
};

struct ZrxMachine;  // the matcher's program and work areas
struct ZrxFinder;   // where a run of bytes may stand in a text

// The compiled-pattern handle.
struct ZrxPattern {
  char tag[4];                        // "ZRX "
  HostContext* exportContext;         // whose symbol table takes mode 'x' exports; null: the module's
  const CountedName* namePrefixSource;  // prefix of generated capture names; null: "_"
  MemoryPool* allocator;
  const char* pattern;                // the caller's text, not copied
  int32_t patternLength;
  int32_t errorPosition;              // 1-based; 0 when compiled
  int32_t errorNumber;
  int32_t registerCount;
  int32_t stateCount;                 // the lexer's estimate, then the parser's count
  int32_t setCount;                   // pattern-defined sets + 1
  int32_t templateItemCount;
  int32_t literalLength;
  uint8_t literalPositioned;
  int32_t literalPosition;            // 1-based; negative counts from the end
  int32_t builtinClassCount;
  const uint8_t (*classTable)[32];
  int32_t setCapacity;
  uint8_t (*sets)[32];
  int32_t* tokens;
  int32_t* tokenPositions;            // 0-based pattern positions
  char* literalBuffer;                // texts of NAME='text'
  int32_t literalFill;
  ZrxSymbol* symbols;
  int32_t symbolCapacity;
  int32_t symbolCount;
  // The named symbols by a hash of their folded names: symbol index + 1, or 0 for a free
  // slot.  No slots: looked up one by one (a table that could not be made, or names the
  // host folds in double-byte mode).
  int32_t* symbolSlots;
  int32_t symbolSlotCount;            // a power of two, or 0
  uint8_t symbolsUnhashed;            // a name was entered that could not be hashed
  uint64_t symbolKey[2];              // the hash's key, the handle's own
  int32_t templateCapacity;
  ZrxTemplateItem* templateItems;
  int32_t expansionSize;
  int32_t* expansion;                 // balanced-bracket programs
  ZrxState* states;
  char* optimiserLiteral;
  int32_t* stateLists;
  int32_t* registerSets;              // the first register vector holds the last match's result
  uint8_t* stateFlags;
  int32_t exportMode;                 // 'h' or 'x'
  int32_t exportSwitch;               // nonzero: export after every match
  uint8_t exportAccumulate;
  int32_t* exportSnapshot;
  int32_t startMarkState;
  int32_t endMarkState;
  uint8_t literalStartBoundary;
  uint8_t literalEndBoundary;
  uint8_t templateMode;
  uint8_t simpleLiteral;
  uint8_t literalExactCase;
  uint8_t defaultCounterUsed;
  uint8_t startBeforeScore;
  uint8_t startMarkPresent;
  uint8_t endMarkPresent;
  uint8_t templateListOpen;
  uint8_t backward;
  uint8_t optionP;
  uint8_t optionS;
  uint8_t anchored;
  uint8_t exact;
  int32_t position;
  int32_t counter;
  int32_t mark;
  int32_t generatedNameCounter;
  const int32_t* currentProgram;
  const int32_t* programs[7];
  uint8_t startBoundaryByDirection;
  uint8_t endBoundaryByDirection;
  char nameBuffer[32];

  // The engine's own bookkeeping.
  int32_t tokenCount;
  int32_t tokenCapacity;
  int32_t stateCapacity;
  int32_t firstState;       // the pattern's first state
  int32_t afterPattern;     // the end save, or 0 when a mark ends the match
  int32_t subjectLength;    // length of the last text matched
  uint8_t compiled;         // nonzero only for a handle that may be matched
  ZrxMachine* machine;
  const ZrxFinder* literalFinder;  // with a literal: where it may stand
  // The rest of the pool block that the handle's smaller pieces are cut from.
  char* arenaNext;
  char* arenaEnd;
};

// Compiles a NUL-terminated pattern.  names: null, or 8-byte blank-padded names ended by
// one whose first byte is NUL (templates).  options: letters b p s a e v o, or null.
// Answers 0 compiled, 1 pattern error (number and position in the handle), -1 no handle
// or a host error pending.  The handle (or null) is stored in every case.
int32_t zrxcomp(const char* pattern, const Name8* names, const char* options, MemoryPool* allocator,
                ZrxPattern** handle);

// Matches text (length < 0: NUL-terminated) between the 1-based positions start and end
// (end < 0 counts from the end).  Nonzero on a match, 0 otherwise, negative only from a
// failing export.  A handle that did not compile, or is no handle, answers 0.
int32_t zrxmatch(ZrxPattern* handle, const char* text, int32_t length, int32_t start, int32_t end);

// The registers of the last match: the default counter, the match start and end
// (1-based; the end is the position after the last character), then each name's.
const int32_t* zrxregisters(const ZrxPattern* handle);
// The symbol of a name (case ignored), or null.
const ZrxSymbol* zrxsymbol(const ZrxPattern* handle, const char* name);

}  // namespace zolzu2
