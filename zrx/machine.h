// The matcher's program: the machine's states in topological order, their work areas,
// and the yes-or-no automaton built from them for exact matches.
#pragma once
#include <algorithm>
#include <array>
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

// One lazily made automaton of the search (zrx/search.cpp): its states are lists of the
// machine's consuming states, in groups.
struct ZrxLazy {
  int32_t capacity;         // states the cache holds
  int32_t count;
  int32_t tableSize;        // power of two
  int32_t contentCapacity;  // elements of the states' lists
  int32_t fill;
  int32_t start;            // the start state; -1 until made
  int32_t resets;           // times the cache was emptied
  int64_t progress;         // bytes read since it was last emptied
  bool reverse;
  // capacity rows of (1 << shift): the address of the next state's row, tagged with the
  // low bit when that state accepts or is dead; the tag alone until made.
  uintptr_t* next;
  int32_t* contentStart;    // capacity: where a state's list begins in contents
  int32_t* contentLength;
  uint8_t* flags;           // capacity
  int32_t* contents;
  int32_t* table;           // open addressing over the lists, -1 empty
};

// The automata that find a match's end and then its start, for searches whose machine
// needs nothing but the states it is in.
struct ZrxSearch {
  int32_t classes;
  int32_t shift;            // rows are 1 << shift entries apart
  uint8_t classOf[256];
  uint8_t representative[256];
  ZrxLazy forward;
  ZrxLazy reverse;          // unused when the match is anchored at the range's start
  // Work areas for making a state.
  uint64_t* seen;           // the machine's states, as bits
  int32_t* stack;
  int32_t* out;             // the list being made: states and separators
  int32_t* predStart;       // count + 1: where each state's predecessors begin in preds
  int32_t* preds;           // every state whose exit leads to the state
  int32_t* completers;      // the states whose exit completes the match
  int32_t completerCount;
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
  ZrxDfa* dfa;        // null unless the match is exact and needs no more than the states
  ZrxSearch* search;  // null unless the match is not exact and needs no more than the states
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

inline bool HasBit(const uint64_t* bits, int32_t t) { return (bits[t >> 6] >> (t & 63)) & 1; }
inline void PutBit(uint64_t* bits, int32_t t) { bits[t >> 6] |= uint64_t{1} << (t & 63); }

// The states an automaton's cache holds: a few per consuming state of the machine, within
// a bound on the cache's bytes.
inline constexpr int32_t kMinCacheStates = 16;
constexpr int64_t CacheStates(int64_t bytesPerState, int32_t consuming) {
  constexpr int64_t kCacheBytes = 256 << 10, kMaxStates = 1024, kStatesPerConsuming = 4;
  return std::min({kMaxStates, kCacheBytes / bytesPerState,
                   std::max<int64_t>(kMinCacheStates, consuming * kStatesPerConsuming)});
}

using ByteSet = std::array<uint8_t, 32>;
int32_t Members(const ByteSet& set);
// Whether the machine's answer depends on nothing but the states it is in: no position
// test, no mark, and no counter that could end an attempt or rank one.
bool SetsDecide(const ZrxPattern* h, const ZrxMachine& m);
// The bytes consuming state t takes; letters come from a table of either-case sets.
ByteSet AcceptSet(const ZrxPattern* h, const ZrxMachine& m, int32_t t, const ByteSet* letters);
// Fills each consuming state's bytes into accept (indexed by state) and splits the bytes
// into classes that every consuming state treats alike; answers the number of classes.
int32_t ByteClasses(const ZrxPattern* h, const ZrxMachine& m, ByteSet* accept, uint8_t (&classOf)[256],
                    int32_t* consuming, std::pmr::memory_resource* scratch);

// Builds the automaton when a handle qualifies: 0 built or not needed, -1 no memory.
int32_t BuildDfa(ZrxPattern* h);
// The same for the search's automata.
int32_t BuildSearch(ZrxPattern* h);
// Finds the match the machine would report between the 0-based positions first and last
// (mirrored backwards): 1 found, with the positions of its start and after its end; 0
// none; -1 the automata gave up and the machine must decide.
int32_t Search(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last, int32_t* start,
               int32_t* end);
// Answers whether the text between the 0-based positions first and last (mirrored when
// matching backwards) matches as a whole.
bool RunDfa(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last);
// The same for a machine with a glob, over the size bytes at text (forwards only).
bool MatchesGlob(const ZrxGlob& g, const uint8_t* text, int64_t size);

}  // namespace zrx
}  // namespace zolzu2
