// The lexer's working state, shared by the item readers and the template reader.
#pragma once
#include <cstdint>

#include "zrx/engine.h"

namespace zolzu2::zrx {

class Lexer {
 public:
  Lexer(ZrxPattern* h, const Name8* names);
  // 1 tokens made, 0 empty pattern, -1 pattern error, -2 no memory.
  int32_t Run(bool verbatim);

 private:
  struct Span {
    int32_t start;
    int32_t end;
    bool empty() const { return end == start; }
  };

  // Steps: each reads one item at the cursor and moves the cursor past it.
  bool Step();
  bool Word();
  bool NamedItem(Span name, int32_t afterEquals);
  bool Quoted();
  bool SetDefinition(int32_t quoteAt, bool negated);
  bool ClassTest(int32_t at, bool negated, int32_t error);
  bool Dollar();
  bool Counter();
  bool Blank();
  bool GeneratedCapture();

  // Name-list templates.
  bool IsListedName(Span word) const;
  bool Template(Span name);
  bool TemplateItem(int32_t& j, int32_t nesting);
  bool TemplateMark(int32_t& j);
  bool TemplateComma();
  bool AddTemplateItem(int32_t kind, int32_t at, int32_t length, int32_t value);

  void SetStepDepth() { stepDepth_ = depth_ + (h_->optionP || h_->optionS) + templateGroup_; }
  // Token output.
  bool Emit(int32_t token, int32_t at);
  bool Item(int32_t token, int32_t at) {
    lastItem_ = token;
    return Emit(token, at);
  }

  // Character classes of the host and the names of the pattern.
  bool IsLetter(uint8_t c) const;
  bool IsWordStart(uint8_t c) const { return IsLetter(c) || c == '_'; }
  bool IsWordChar(uint8_t c) const { return IsWordStart(c) || (c >= '0' && c <= '9'); }
  int32_t SkipBlanks(int32_t j) const;
  Span ReadName(int32_t j, bool special) const;
  // Enters (kind 1 or 2) or looks up (kind 0) a name; answers zrxsym's result.
  int32_t Symbol(Span name, int32_t kind, int32_t* reg);
  bool AnonymousCapture(int32_t* reg);
  bool ReadInteger(int32_t j, int32_t* value, int32_t* end) const;
  bool NoMemory() {
    memory_ = true;
    return false;
  }

  ZrxPattern* h_;
  const Name8* names_;
  const char* p_;
  int32_t n_;
  int32_t i_ = 0;
  int32_t depth_ = 0;
  // The groups the parser will be inside when it reaches the tokens of this step: the
  // lexer's own, and the group that options p and s or numbered templates put around the
  // pattern.  A step that starts this deep is refused here, as the parser would refuse it,
  // before the rest of the pattern is read.
  int32_t stepDepth_ = 0;
  bool list_ = false;
  bool memory_ = false;
  int64_t estimate_ = 0;
  int32_t firstItem_ = 0;  // token index after the start's no-ops
  int32_t lastItem_ = TokNoop;
  int32_t setsDefined_ = 0;
  int32_t templates_ = 0;        // templates read
  bool templateGroup_ = false;   // the templates are numbered alternatives
  const uint8_t* upcase_;
  const uint8_t* lowcase_;
  const uint16_t* classes_;
};

}  // namespace zolzu2::zrx
