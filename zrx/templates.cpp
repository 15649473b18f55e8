// Name-list templates: a listed name starts a template that runs to the next "," or the
// end of the pattern.  Its items are kept in the handle for the caller; in the pattern a
// template matches the empty text, and several templates are numbered alternatives
// whose number the counter "_" receives.
#include <cstring>

#include "zrx/lexer.h"
#include "module/text.h"

namespace zolzu2::zrx {

// The list ends at an entry whose text is empty. Entries are 8 bytes wide, so a longer word can't
// be one of them and is refused before the comparison.
bool Lexer::IsListedName(Span word) const {
  int32_t length = word.end - word.start;
  if (length > 8) return false;
  for (const Name8* name = names_; name->text[0] != '\0'; ++name)
    if (CompareIgnoreCase(p_ + word.start, length, name->text, 8) == 0) return true;
  return false;
}

// Items hold offsets into the pattern, not copies of its text. What value means depends on the
// kind: a number as written, a register or the template's own number. The final 0 is the
// justification, which TemplateItem may fill in afterwards.
bool Lexer::AddTemplateItem(int32_t kind, int32_t at, int32_t length, int32_t value) {
  if (h_->templateItemCount == h_->templateCapacity &&
      !GrowTable(h_, &h_->templateItems, &h_->templateCapacity, 16))
    return NoMemory();
  h_->templateItems[h_->templateItemCount++] = ZrxTemplateItem{kind, at, length, value, 0};
  return true;
}

// Expects the listed name already read, and leaves i_ on the "," or at the end, so that
// TemplateComma can take the comma itself.
bool Lexer::Template(Span name) {
  // The mode is set only when the first template comes before any other token of the pattern.
  if (templates_ == 0 && h_->tokenCount == firstItem_) h_->templateMode = 1;
  ++templates_;
  h_->templateListOpen = 0;
  if (!AddTemplateItem('n', name.start, name.end - name.start, templates_)) return false;
  int32_t j = name.end;
  for (;;) {
    // Only a comma outside brackets ends the template: in "(a,b), c" the first one is consumed as
    // a separator inside TemplateItem, the second stops this loop.
    j = SkipBlanks(j);
    if (j >= n_ || p_[j] == ',') break;
    if (!TemplateItem(j, 0)) return false;
  }
  // The template itself matches the empty text.
  if (!Item(DefaultConstant - OpAdd, name.start) || !Emit(0, name.start)) return false;
  estimate_ += 2;
  i_ = j;
  return true;
}

bool Lexer::TemplateComma() {
  // A comma opens the list and the next template closes it, so two commas with no template between
  // them fail here.
  if (h_->templateListOpen) return Fail(h_, ErrTemplateListOpen, i_);
  if (!templateGroup_) {
    // The first "," makes the templates numbered alternatives: the group takes the place
    // of the two no-ops at the start.
    int32_t reg = 0;
    CopyPadOrTerminate("_", 1, h_->nameBuffer, 8);
    int32_t kind = zrxsym(h_, h_->nameBuffer, 8, ZrxCounter, &reg);
    // The lookup makes "_" a counter if the name is new; a negative kind other than -2 means the
    // pattern already uses "_" as another kind.
    if (kind == -2) return NoMemory();
    if (kind < 0) return Fail(h_, ErrKindConflict, i_);
    // Overwriting the two tokens in place keeps the positions of all later tokens unchanged.
    h_->tokens[firstItem_ - 2] = TokCounterAlternatives;
    h_->tokens[firstItem_ - 1] = reg;
    templateGroup_ = true;
  }
  h_->templateListOpen = 1;
  estimate_ += 4;
  return Item(TokComma, i_++);
}

// Reads a sign followed by a number or a name, moving j only on success. A name with no register
// yet is accepted and stored with -1, unlike the name after "=".
bool Lexer::TemplateMark(int32_t& j) {
  int32_t value = 0, end = 0;
  if (ReadInteger(j + 1, &value, &end)) {
    if (!AddTemplateItem(p_[j], j, end - j, value)) return false;
    j = end;
    return true;
  }
  Span name = ReadName(j + 1, false);
  if (name.empty()) return Fail(h_, ErrTemplateMark, name.start);
  int32_t reg = -1;
  if (Symbol(name, 0, &reg) == -2) return NoMemory();
  if (!AddTemplateItem(p_[j], j, name.end - j, reg)) return false;
  j = name.end;
  return true;
}

bool Lexer::TemplateItem(int32_t& j, int32_t nesting) {
  if (nesting > kMaxNesting) return Fail(h_, ErrTemplateNotClosed, j);
  int32_t at = j;
  char c = p_[j];
  uint8_t u = static_cast<uint8_t>(c);
  // A list of items up to the closing bracket, separated by blanks or commas.
  auto itemsUntilClose = [&](int32_t k) {
    for (;;) {
      k = SkipBlanks(k);
      if (k >= n_) return Fail(h_, ErrGroupNotClosed, n_);
      if (p_[k] == ')') break;
      if (p_[k] == ',') {
        ++k;
        continue;
      }
      // Moves k past the nested item; the caller's j moves only once the closing bracket is found.
      if (!TemplateItem(k, nesting + 1)) return false;
    }
    j = k + 1;
    return true;
  };
  if (c == '\'' || c == '"') {
    int32_t k = j + 1;
    for (;; ++k) {
      if (k >= n_) return Fail(h_, ErrNotClosed, n_);
      if (p_[k] != c) continue;
      // A doubled quote stands for a quote within the string. The item keeps the text as written:
      // 'it''s' gives length 7, with the outer quotes and both inner ones.
      if (!(k + 1 < n_ && p_[k + 1] == c)) break;
      ++k;
    }
    j = k + 1;
    if (!AddTemplateItem('\'', at, j - at, 0)) return false;
  } else if (IsWordStart(u)) {
    Span word = ReadName(j, false);
    j = word.end;
    if (!AddTemplateItem('w', at, j - at, 0)) return false;
  } else if (c >= '0' && c <= '9') {
    int32_t value = 0, end = 0;
    if (!ReadInteger(j, &value, &end)) return Fail(h_, ErrTemplateMark, j);
    j = end;
    if (!AddTemplateItem('9', at, j - at, value)) return false;
  } else if (c == '#') {
    Span name = ReadName(j + 1, false);
    int32_t reg = 0;
    if (!name.empty()) {
      int32_t kind = Symbol(name, ZrxCounter, &reg);
      if (kind == -2) return NoMemory();
      if (kind < 0) return Fail(h_, ErrTemplateCapture, name.start);
    }
    int32_t k = SkipBlanks(name.end);
    if (k >= n_ || p_[k] != '(') return Fail(h_, ErrTemplateCounter, k);
    // The item's text runs from "#" through the opening bracket, blanks included; without a name
    // its register is 0.
    if (!AddTemplateItem('#', at, k + 1 - at, reg) || !itemsUntilClose(k + 1)) return false;
  } else if (c == '(') {
    if (!AddTemplateItem('(', at, 1, 0) || !itemsUntilClose(j + 1)) return false;
  } else if (c == '=') {
    int32_t value = 0, end = 0;
    if (ReadInteger(j + 1, &value, &end)) {
      if (value == 0) return Fail(h_, ErrTemplateReferenceZero, SkipBlanks(j + 1));
      // With generatedNameCounter at 3, =1 to =3 pass and =4 fails here.
      if (value < 0 || value > h_->generatedNameCounter) return Fail(h_, ErrTemplateReference, SkipBlanks(j + 1));
      j = end;
      if (!AddTemplateItem('=', at, j - at, value)) return false;
    } else {
      Span name = ReadName(j + 1, false);
      int32_t reg = -1;
      // Kind 0 only looks the name up, so an unknown name is an error, as is a missing one.
      int32_t kind = name.empty() ? 0 : Symbol(name, 0, &reg);
      if (kind == -2) return NoMemory();
      if (kind == 0) return Fail(h_, ErrTemplateName, name.start);
      j = name.end;
      if (!AddTemplateItem('=', at, j - at, reg)) return false;
    }
  } else if (std::strchr("*+-<>@", c) && c != '\0') {
    if (!TemplateMark(j)) return false;
  } else {
    return Fail(h_, ErrTemplateNotClosed, j);
  }
  // An optional justification: "-" and one of l, r, c.
  if (j + 1 < n_ && p_[j] == '-' && std::strchr("lLrRcC", p_[j + 1]) && p_[j + 1] != '\0' &&
      !(j + 2 < n_ && IsWordChar(static_cast<uint8_t>(p_[j + 2])))) {
    // The "-" must touch the item and no word character may follow the letter: "x-r" justifies x,
    // while in "x -r" or "x-re" the "-" starts a mark item of its own.
    h_->templateItems[h_->templateItemCount - 1].justify = static_cast<char>(lowcase_[static_cast<uint8_t>(p_[j + 1])]);
    j += 2;
  }
  return true;
}

}  // namespace zolzu2::zrx
