// The matcher's program: the machine's states in topological order, their work areas,
// and the lazy automaton made from them (zrx/automaton.cpp), with what every match must
// have, found before any text is read (zrx/prefilter.cpp).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "zrx/engine.h"

namespace zolzu2 {

namespace zrx {
inline constexpr int32_t kEdgeSets = 8;  // positions checked at each end of a match
inline constexpr int32_t kGlobSets = 32;
inline constexpr int32_t kGlobParts = 8;
}  // namespace zrx

// Where a run of byte sets may stand in a text: the sets, and one or two of them, the
// rarest in ordinary text, looked for 16 places at a time (or with the C library's memchr).
struct ZrxFinder {
  // A position's test: its byte b passes when (b | fold[i]) == value[i] for some i.
  struct Probe {
    int32_t offset;
    uint8_t fold[3];
    uint8_t value[3];
    bool single;  // one byte, none folded: memchr can look for it
    bool wide;    // more than one pair
  };
  int32_t probes;    // 0: no test is rare enough to be worth looking for
  Probe probe[2];
  int32_t length;    // sets checked where the probes pass
  int32_t minLength; // bytes the run needs from where it stands
  const uint8_t (*sets)[32];  // the run's, kept by whoever made the finder
};

// A machine that reads one byte set after another, with runs of anything between some of
// them (":tmp:", "rep?rt:"): the first part must start the text, the last end it, and each
// one between is taken where it first fits, which is where any match could take it.
struct ZrxGlob {
  int32_t parts;                          // 1 when there is no run of anything
  int32_t start[zrx::kGlobParts + 1];     // part i's sets: sets[start[i]] to before start[i + 1]
  // The first and the last part, when each byte is one byte, a letter in either case or
  // any byte and they are at most 8: the 8 bytes at the start (at the end) of a text
  // of 8 or more fit when ((word | fold) & keep) == value, in memory order.
  struct Word {
    uint64_t fold, keep, value;
    bool usable;
  };
  Word headWord, tailWord;
  ZrxFinder finders[zrx::kGlobParts];     // the parts between the first and the last
  uint8_t sets[zrx::kGlobSets][32];  // last: a glob is allocated with room for the sets it has
};

// What every match has, found from the machine's paths: checked before the automaton runs
// on a whole range, and looked for where a search may skip ahead.
struct ZrxChecks {
  int32_t minLength;
  int32_t maxLength;  // -1: no bound
  int32_t prefixCount;
  int32_t suffixCount;
  int32_t requiredCount;
  uint8_t prefix[zrx::kEdgeSets][32];    // bytes allowed at the first positions
  uint8_t suffix[zrx::kEdgeSets][32];    // and at the last, the last first
  uint8_t required[zrx::kEdgeSets][32];  // a run that every match holds somewhere
  ZrxFinder requiredFinder;
};

// The cache of one direction's automaton states, made the first time a text leads to them.
// Its block comes from the handle's pool when a text first needs it, and is replaced by
// one twice its size whenever it fills, up to `bound` bytes; full at its bound, it is
// emptied.
struct ZrxLazy {
  int32_t capacity;         // states the block holds
  int32_t count;
  int32_t tableSize;        // power of two
  int32_t contentCapacity;  // elements of the states' lists
  int32_t fill;
  int32_t start[2];         // the start state by whether an attempt may begin there; -1 until made
  int32_t resets;           // times the cache was emptied
  int64_t bytes;            // of the block; 0 until a text needs one
  int64_t bound;            // the most bytes a block may take
  bool limited;             // a test holds it to its capacity
  bool reverse;
  uint8_t look;             // flags that make the scan look at a state it enters
  // capacity rows of `stride` entries: per byte class, the address of the next state's
  // row, tagged in its low bits when a match ends in that state or the scan must look at
  // it (until made, the look's tag alone); then the state's own number.
  uintptr_t* next;          // the block begins here
  int32_t* contentStart;    // capacity: where a state's list begins in contents
  int32_t* contentLength;
  uint8_t* flags;           // capacity
  int32_t* contents;
  int32_t* table;           // open addressing over the lists, -1 empty
};

// The automaton of a machine that needs nothing but the states it is in, with the tests of
// a word start before every match and a word end after it, which look at the bytes beside
// a position.  One core serves every mode: a whole range, a match from the range's start,
// and a search, which finds a match's end forwards and then its start in reverse.
struct ZrxAutomaton {
  enum Mode : uint8_t { kWhole, kAnchored, kSearch };
  Mode mode;
  bool backward;
  bool beginsTested;  // every match begins at a word start
  bool endsTested;    // every match ends at a word end
  bool seesBefore;    // the word start may look at the byte before the range (option p)
  bool seesAfter;     // the word end at the byte after it (option s)
  int32_t classes;
  int32_t stride;     // rows are this many entries apart: one per class, and the state's number
  int32_t count;      // the machine's states
  int32_t words;      // 64-bit words of a set of them
  int32_t seed;
  uint8_t classOf[256];
  uint8_t representative[256];
  uint8_t wordClass[256];  // per class: its bytes are word characters
  // The machine's exits as the automaton reads them: a word start or word end is a
  // passing state, its test made where an attempt begins or completes.
  int32_t* next1;
  int32_t* next2;
  int32_t* predStart;       // count + 1: where each state's predecessors begin in preds
  int32_t* preds;           // every state whose exit leads to the state
  int32_t* completers;      // the states whose exit completes the match
  int32_t completerCount;
  uint64_t* useful;         // states from which a match can still complete
  uint64_t* loopers;        // states after which anything completes the match
  uint64_t* startLoopers;   // states before which any text can begin it (reverse)
  // Work areas for making a state.
  uint64_t* seen;
  int32_t* stack;
  int32_t* out;             // the list being made: states, separators and tests
  // A search's states leave out the group of the attempts that begin at their position
  // (seedUnlisted): per byte class k, the first states that take it are
  // seedStates[seedStart[k]] to before seedStates[seedStart[k + 1]].
  bool seedUnlisted;
  int32_t* seedStart;
  int32_t* seedStates;
  uint64_t* held;           // work area: the states an older group holds
  ZrxLazy forward;
  ZrxLazy reverse;          // searches only
  ZrxChecks checks;
  ZrxFinder finder;         // where a search's match may begin; finder.probes 0: none
  bool finderOn;            // it is used (it is left for a pause when it skips too little)
  int32_t finderCalls;      // since its use was last weighed
  int64_t finderSkipped;    // bytes it let the search skip meanwhile
  int64_t finderRest;       // while it is left: bytes to read before it is taken up again
  int64_t finderPause;      // the next pause's bytes
  const ZrxGlob* glob;      // a whole range: null unless the machine has that shape; then it decides alone
  bool givesUp;             // false: a cache that fills again too soon is emptied all the same (tests)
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
  ZrxAutomaton* automaton;  // null when the machine needs more than the states it is in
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

using ByteSet = std::array<uint8_t, 32>;
int32_t Members(const ByteSet& set);
// The bytes consuming state t takes; letters come from a table of either-case sets.
ByteSet AcceptSet(const ZrxPattern* h, const ZrxMachine& m, int32_t t, const ByteSet* letters);
// Fills each consuming state's bytes into accept (indexed by state) and splits the bytes
// into classes that every consuming state, and `extra` when given, treat alike; answers
// the number of classes.
int32_t ByteClasses(const ZrxPattern* h, const ZrxMachine& m, const ByteSet* extra, ByteSet* accept,
                    uint8_t (&classOf)[256], int32_t* consuming, std::pmr::memory_resource* scratch);

// What every match of the automaton's machine has: fills a.checks, a.useful, a.loopers and
// a.startLoopers, and answers the sequence of byte sets and runs of anything the machine
// reads, when it has that shape (each state, and whether it is a run); empty otherwise.
ScratchVector<std::pair<int32_t, bool>> Analyse(const ZrxMachine& m, ZrxAutomaton& a,
                                                 const ScratchVector<ByteSet>& accept,
                                                 std::pmr::memory_resource* scratch);
// The glob of such a sequence, from the handle's pool; null when there is no memory.
ZrxGlob* MakeGlob(ZrxPattern* h, const ScratchVector<std::pair<int32_t, bool>>& items,
                  const ScratchVector<ByteSet>& accept);
bool MatchesGlob(const ZrxGlob& g, const uint8_t* text, int64_t size);
// Whether the bytes from `from` to before `to` hold the run every match holds.
bool HoldsRun(const ZrxChecks& c, const uint8_t* from, const uint8_t* to);
bool HoldsRunBackward(const ZrxChecks& c, const uint8_t* bytes, int32_t length, int32_t first, int32_t last);

// Makes a finder for `count` sets (at most kEdgeSets checked, and kept where they are) of
// a run at least minLength long; with `always`, one whose sets are all common still gets
// a probe.
void MakeFinder(const uint8_t (*sets)[32], int32_t count, int32_t minLength, bool always, ZrxFinder* f);
// The first place from `from` at which the finder's run may stand wholly before `end`
// (its sets hold there), or -1.
int64_t FindNext(const ZrxFinder& f, const uint8_t* text, int64_t from, int64_t end);

// Builds the automaton when a handle's machine qualifies: 0 built or not needed, -1 no memory.
int32_t BuildAutomaton(ZrxPattern* h);
// Finds the match the machine would report between the 0-based positions first and last
// (mirrored backwards): 1 found, with the positions of its start and after its end; 0
// none; -1 the automaton gave up and the machine must decide.
int32_t Search(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last, int32_t* start,
               int32_t* end);
// Whether the text between the 0-based positions first and last (mirrored when matching
// backwards) matches as a whole; -1 the automaton gave up.
int32_t MatchesWhole(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last);
// For tests: holds the automaton's caches to `states` states (at least 2: the dead state
// and one more) and lets them give up or not.
void LimitCache(ZrxPattern* h, int32_t states, bool givesUp);

}  // namespace zrx
}  // namespace zolzu2
