// The matcher's program: the machine's states in topological order, their work areas,
// and the yes-or-no automaton built from them for exact matches.
#pragma once
#include <cstdint>

#include "zrx/engine.h"

namespace zolzu2 {

namespace zrx {
inline constexpr int32_t kEdgeSets = 8;  // positions checked at each end of a text
inline constexpr int32_t kGlobSets = 32;
inline constexpr int32_t kGlobParts = 8;
inline constexpr int32_t kGlobProbes = 4;
}  // namespace zrx

// A machine that reads one byte set after another, with runs of anything between some of
// them (":tmp:", "rep?rt:"): the first part must start the text, the last end it, and each
// one between is taken where it first fits, which is where any match could take it.
struct ZrxGlob {
  int32_t parts;                          // 1 when there is no run of anything
  int32_t start[zrx::kGlobParts + 1];     // part i's sets: sets[start[i]] to before start[i + 1]
  // Bytes of a part between the first and last that are looked for 16 places at a time:
  // at offset, (byte | fold) == value.
  struct Probe {
    int32_t offset;
    uint8_t value;
    uint8_t fold;
  };
  // The first and the last part, when each byte is one byte, a letter in either case or
  // any byte and they are at most 8: the 8 bytes at the start (at the end) of a text
  // of 8 or more fit when ((word | fold) & keep) == value, in memory order.
  struct Word {
    uint64_t fold, keep, value;
    bool usable;
  };
  Word headWord, tailWord;
  int32_t probeCount[zrx::kGlobParts];
  int32_t probeReach[zrx::kGlobParts];    // the last probe's offset
  Probe probes[zrx::kGlobParts][zrx::kGlobProbes];
  uint8_t sets[zrx::kGlobSets][32];  // last: a glob is allocated with room for the sets it has
};

// The yes-or-no automaton: a cache of its states, and what every match must have, checked
// before it runs.
struct ZrxDfa {
  int32_t capacity;   // automaton states the cache holds, the two fixed ones included
  int32_t count;
  int32_t classes;    // bytes that every consuming state treats alike form one class
  int32_t shift;      // rows of the next table are 1 << shift entries apart
  int32_t words;      // 64-bit words of a set of machine states
  int32_t start;      // the start state; -1 until made
  int32_t tableSize;  // power of two
  int32_t minLength;
  int32_t maxLength;  // -1: no bound
  int32_t prefixCount;
  int32_t suffixCount;
  int32_t requiredCount;
  uint8_t requiredFirst[2];  // the one or two bytes the run starts with
  uint8_t classOf[256];
  uint8_t representative[256];
  uint8_t prefix[zrx::kEdgeSets][32];  // bytes allowed at the first positions
  uint8_t suffix[zrx::kEdgeSets][32];  // and at the last, the last first
  uint8_t required[zrx::kEdgeSets][32];  // a run that every match holds somewhere
  uint64_t* sets;     // capacity × words
  uint64_t* scratch;  // words: the set being made
  uint64_t* seen;     // words
  uint64_t* loopers;  // words: states that take any byte, come back and complete the match
  uint64_t* useful;   // words: states from which the match can complete
  // capacity rows of classes: the address of the next state's row, 0 until made.  An address
  // rather than a number keeps an addition out of the scan's chain of loads.
  uintptr_t* next;
  int32_t* table;     // open addressing over sets, -1 empty
  int32_t* stack;     // machine states
  uint8_t* flags;     // capacity: kAccepting
};

struct ZrxMachine {
  int32_t count;      // states the matcher visits, numbered in topological order
  int32_t registers;
  int32_t words;      // 64-bit words of a state bit set
  int32_t seed;       // the pattern's start
  int32_t skip;       // the state that lets an attempt start one position later
  int32_t generation;
  int32_t* op;
  int32_t* arg1;
  int32_t* arg2;
  int32_t* next1;     // successors: a state, kNone or kComplete
  int32_t* next2;
  int32_t* predStart;
  int32_t* preds;     // the passing states that lead to each state, in order of preference
  uint8_t* counterRegister;
  uint64_t* bits[2];  // states to visit at this position and the next
  int32_t* carried[2];  // generation in which an attempt was carried into the state
  int32_t* produced;    // generation in which the state passed an attempt on
  int32_t* regs[2];
  int32_t* result;
  int32_t* initial;
  ZrxDfa* dfa;        // null unless the match is exact and needs no registers
  const ZrxGlob* glob;  // with the automaton: null unless the machine has that shape; then it decides alone
};

namespace zrx {

inline constexpr int32_t kNone = -1;
inline constexpr int32_t kComplete = -2;

// Whether consuming state t takes byte c.
inline bool Accepts(const ZrxPattern* h, const ZrxMachine& m, int32_t t, uint8_t c, const uint8_t* upcase) {
  int32_t op = m.op[t];
  if (op >= 0) return c == op;
  if (op >= -255) return c == -op || upcase[c] == -op;
  switch (op) {
    case TokAny: return true;
    case TokClass: return InSet(h->classTable[m.arg1[t]], c);
    case TokNotClass: return !InSet(h->classTable[m.arg1[t]], c);
    case TokSet: return InSet(h->sets[m.arg1[t]], c);
    case TokNotSet: return !InSet(h->sets[m.arg1[t]], c);
    default: return false;
  }
}

// Builds the automaton when a handle qualifies: 0 built or not needed, -1 no memory.
int32_t BuildDfa(ZrxPattern* h);
// Answers whether the text between the 0-based positions first and last (mirrored when
// matching backwards) matches as a whole.
bool RunDfa(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last);
// The same for a machine with a glob, over the size bytes at text (forwards only).
bool MatchesGlob(const ZrxGlob& g, const uint8_t* text, int64_t size);

}  // namespace zrx
}  // namespace zolzu2
