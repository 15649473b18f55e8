// zrxopt: shortens chains of empty jumps and finds the literal that every match must
// contain, for the matcher's fast path.
#include <cstring>

#include "module/host_calls.h"
#include "zrx/engine.h"

namespace zolzu2::zrx {

int32_t PastJumps(ZrxPattern* h, int32_t s) {
  const int32_t from = s;
  auto jump = [h](int32_t t) { return t > 0 && t < h->stateCount && IsJump(h->states[t]); };
  for (int32_t steps = 0; jump(s) && steps < h->stateCount; ++steps) s = h->states[s].out1;
  // Every jump on the way leads there at once: the chains that alternatives share (each
  // alternative's exit runs through the joins of the splits around it) are walked once.
  for (int32_t t = from, steps = 0; t != s && jump(t) && steps < h->stateCount; ++steps) {
    const int32_t next = h->states[t].out1;
    h->states[t].out1 = s;
    t = next;
  }
  return s;
}

void zrxopt(ZrxPattern* h) {
  if (std::memcmp(h->tag, "ZRX ", 4) != 0) return;
  ZrxState* st = h->states;
  for (int32_t s = 1; s < h->stateCount - 1; ++s) {
    if (st[s].op == OpOperands) continue;
    st[s].out1 = PastJumps(h, st[s].out1);
    if (st[s].out2 >= 0) st[s].out2 = PastJumps(h, st[s].out2);
    if (st[s].out1 == st[s].out2) st[s].out2 = -1;
  }
  if (!h->optimiserLiteral) return;

  const uint16_t* classes = Context()->charClassTable;
  bool simple = !h->startMarkPresent && !h->endMarkPresent;
  bool exactLetters = false, eitherLetters = false, positioned = false;
  int64_t position = 0;
  int32_t length = 0;
  int32_t s = h->startBoundaryByDirection && h->startMarkState > 0 ? h->startMarkState : h->firstState;
  int32_t stop = h->endBoundaryByDirection && h->endMarkState > 0 ? h->endMarkState : h->afterPattern;
  for (int32_t steps = 0; s > 0 && s != stop && steps < h->stateCount; ++steps) {
    const ZrxState& state = st[s];
    if (state.out2 != -1) {
      simple = false;
      break;
    }
    if (IsCharCode(state.op)) {
      h->optimiserLiteral[length++] = static_cast<char>(state.op);
      uint8_t c = static_cast<uint8_t>(state.op);
      if ((classes[c] & CharClassAlnum) && !(c >= '0' && c <= '9')) exactLetters = true;
    } else if (IsLetterCode(state.op)) {
      h->optimiserLiteral[length++] = static_cast<char>(-state.op);
      eitherLetters = true;
    } else if (state.op == TokPosition) {
      if (positioned) {
        simple = false;
        break;
      }
      positioned = true;
      // Where the literal's first character stands: backwards the walk goes from the end.
      position = int64_t{st[s + 1].out1} + (h->backward ? length : -length);
    } else if (state.op != TokNoop) {
      simple = false;
      if (IsConsuming(state.op)) break;
    }
    s = state.out1;
  }
  if (eitherLetters && exactLetters) simple = false;
  h->literalLength = length;
  h->literalExactCase = !eitherLetters;
  h->simpleLiteral = simple && length > 0;
  h->literalPositioned = positioned;
  if (h->backward) {
    position -= length;
    zrxreverse(h->optimiserLiteral, length);
  }
  h->literalPosition = static_cast<int32_t>(position < INT32_MIN ? INT32_MIN : position > INT32_MAX ? INT32_MAX : position);
  h->literalStartBoundary = h->optionP && (simple || !h->backward);
  h->literalEndBoundary = h->optionS && (simple || h->backward);
}

}  // namespace zolzu2::zrx
