// The pattern engine on ordinary text: every match of 29 search patterns counted, against
// RE2 and PCRE2 with its JIT, in rows whose engines take turns (bench/zrx_rounds.h):
//  - 22 everyday patterns (dates, addresses, short word lists, literals, literal
//    prefixes, whole words) over a 10 MB generated log;
//  - 7 that take many states: a user's word list of 200 words over the log and of 1,000
//    words over 4 MB of words, two in five of them the list's (either case and exact); a
//    gap of up to 30 bytes between two words over the log; "(a|b)* a" and 10 more a or b
//    over 8 MB of random a's and b's; string literals over 8 MB of generated source
//    code, dense in some stretches and sparse in others.
//
// "Every match" is each engine's global search: the leftmost match, then the leftmost
// from its end on (one further after an empty match), the matches never overlapping.
// ZRX's matches are leftmost-longest and RE2's and PCRE2's leftmost-first; the patterns
// are written so that the two rules pick the same matches (no alternative a prefix of
// a later one, greedy repetitions that nothing after them could give back to), and before
// timing every engine's count and spans are compared: a disagreement is reported and
// makes the program fail.  ZRX compiles with "o"; RE2 reads the text as Latin-1, since
// ZRX and PCRE2 (without UTF) read bytes.  PCRE2 backtracks: where it gives up (its stack
// or step limit), it has no time.
//
// Goals: the sum of ZRX's medians at most RE2's (the sum's ratio, round by round, at
// most 1) and no pattern above 2x RE2.
//
// Then the handles themselves, against as many RE2 objects: 10,000 of them, the 22
// everyday patterns in turn and then all 29, each compiled and matched on a line of the
// log, with the time to compile them and the memory they hold; and one handle of each
// pattern that takes many states, with the memory it holds after its every match.  The
// memory is the C library's count of bytes in use (the simulated host's pools take their
// blocks from it).
#include <re2/re2.h>

#include <malloc.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/zrx_rounds.h"

namespace {

using namespace zolbench;

constexpr int kRounds = 11;
constexpr size_t kTextBytes = 10 << 20;

// The words of the log's messages: an everyday vocabulary with the words the patterns look
// for ("error", "session") and ones that hold them ("errors", "terror", "sessions").
const char* const kWords[] = {
    "the", "a", "of", "to", "in", "for", "on", "with", "from", "after", "before", "while", "when", "request",
    "response", "server", "client", "timeout", "retry", "cache", "entry", "entries", "queue", "worker", "thread",
    "pool", "connection", "socket", "handshake", "certificate", "expired", "renewed", "started", "stopped",
    "failed", "succeeded", "error", "errors", "terror", "Error", "ERROR", "warning", "session", "sessions",
    "token", "refresh", "login", "logout", "user", "users", "account", "balance", "invoice", "order", "orders",
    "payment", "shipment", "delivery", "address", "database", "table", "index", "query", "rows", "commit",
    "rollback", "transaction", "lock", "deadlock", "snapshot", "backup", "restore", "disk", "memory", "usage",
    "limit", "quota", "exceeded", "allowed", "denied", "permission", "file", "files", "directory", "path",
    "config", "loaded", "reloaded", "parsed", "invalid", "value", "field", "missing", "unexpected", "token",
    "near", "line", "column", "scheduled", "job", "jobs", "batch", "report", "reports", "daily", "weekly",
    "metrics", "latency", "throughput", "peak", "average", "node", "cluster", "leader", "follower", "election",
    "heartbeat", "missed", "replica", "sync", "lag", "upstream", "downstream", "proxy", "gateway", "route",
    "handler", "endpoint", "status", "health", "check", "passed", "degraded", "recovered", "alert", "sent",
    "received", "message", "messages", "topic", "partition", "offset", "consumer", "producer", "GET", "POST",
    "budget", "forecast", "region", "zone", "north", "south", "east", "west", "Monday", "Friday", "version",
    "upgrade", "downgrade", "plugin", "module", "loaded", "unloaded", "feature", "flag", "enabled", "disabled"};

// Fifty of them, none the start of another, for the alternation.
const char* const kFiftyWords[] = {
    "timeout", "retry", "cache", "queue", "worker", "thread", "pool", "socket", "handshake", "certificate",
    "expired", "renewed", "invoice", "payment", "shipment", "delivery", "database", "query", "commit",
    "rollback", "deadlock", "snapshot", "backup", "restore", "quota", "exceeded", "denied", "permission",
    "directory", "parsed", "invalid", "missing", "unexpected", "scheduled", "batch", "daily", "weekly",
    "metrics", "latency", "throughput", "cluster", "leader", "follower", "election", "heartbeat", "replica",
    "upstream", "downstream", "gateway", "endpoint"};

// A log of lines such as
//   2024-03-15 12:34:56.789 INFO  [worker-12] GET /api/v1/items/12345 status=200 time=12ms user=alice ...
// with addresses, paths, quoted texts, hexadecimal ids and free text.
const std::string& LogText() {
  static const std::string text = [] {
    std::mt19937 rng(80);
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    auto number = [&](size_t below) { return std::to_string(pick(below)); };
    auto two = [&](size_t below) {
      std::string s = number(below);
      return s.size() < 2 ? "0" + s : s;
    };
    static const char* const kLevels[] = {"INFO ", "INFO ", "INFO ", "INFO ", "INFO ", "INFO ", "DEBUG",
                                          "DEBUG", "WARN ", "ERROR"};
    static const char* const kComponents[] = {"http", "db.pool", "scheduler", "auth", "mailer", "cache"};
    static const char* const kNames[] = {"alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi"};
    static const char* const kHosts[] = {"example.com", "example.org", "mail.example.net", "cdn.example.org"};
    auto words = [&](size_t n) {
      std::string s;
      for (; n > 0; --n) s += std::string(" ") + kWords[pick(std::size(kWords))];
      return s;
    };
    auto ip = [&] { return number(256) + "." + number(256) + "." + number(256) + "." + number(256); };
    std::string out;
    out.reserve(kTextBytes + 512);
    while (out.size() < kTextBytes) {
      std::string line = "2024-" + two(13) + "-" + two(29) + " " + two(24) + ":" + two(60) + ":" + two(60) + "." +
                         std::to_string(100 + pick(900)) + " " + kLevels[pick(std::size(kLevels))] + " [" +
                         kComponents[pick(std::size(kComponents))];
      if (pick(2)) line += "-" + number(32);
      line += "]";
      const char* user = kNames[pick(std::size(kNames))];
      switch (pick(10)) {
        case 0:
        case 1:
          line += std::string(" GET /api/v1/items/") + number(100000) + " status=" + (pick(8) ? "200" : "404") +
                  " bytes=" + number(20000) + " time=" + number(400) + "ms user=" + user + " ip=" + ip();
          break;
        case 2:
          line += std::string(" POST /api/v2/orders user=") + user + " status=201 time=" + number(900) + "ms";
          break;
        case 3:
          line += " Connection from " + ip() + ":" + number(65536) + " closed after " + number(5000) + " ms;" +
                  words(pick(6));
          break;
        case 4:
          line += " failed to open file '/var/lib/app/data_" + number(100) + ".db': permission denied;" +
                  words(pick(5));
          break;
        case 5:
          line += std::string(" sending mail to ") + user + "." + kNames[pick(std::size(kNames))] + "@" +
                  kHosts[pick(std::size(kHosts))] + ": \"Weekly report " + number(53) + "\"";
          break;
        case 6:
          line += " retrying request id=0x" + [&] {
            static const char kHex[] = "0123456789abcdef";
            std::string s;
            for (size_t n = 4 + pick(8); n > 0; --n) s += kHex[pick(16)];
            return s;
          }() + " attempt " + number(5) + " of 5 after error" + words(pick(4));
          break;
        case 7:
          line += " cache hit ratio 0." + two(100) + " for key session:" + user + number(1000) + "; fetched https://" +
                  kHosts[pick(std::size(kHosts))] + "/assets/app" + number(10) + ".js in " + number(3) + "." +
                  two(100) + " s";
          break;
        default:
          line += words(4 + pick(12));
          break;
      }
      out += line + "\n";
    }
    return out;
  }();
  return text;
}

// Random a's and b's: "(a|b)* a" and ten more match nearly all of it, and the automaton
// tracks the last eleven bytes.
const std::string& AbText() {
  static const std::string text = [] {
    std::mt19937 rng(1708);
    std::string out(8 << 20, 'a');
    for (char& c : out) c = static_cast<char>('a' + rng() % 2);
    return out;
  }();
  return text;
}

// Generated source code: functions of statements, calls and comments, with string
// literals sparse in the code and dense in its tables of names and messages.
const std::string& SourceText() {
  static const std::string text = [] {
    std::mt19937 rng(8);
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    static const char* const kNames[] = {"count", "index", "buffer", "length", "result", "node", "entry", "value",
                                         "offset", "status", "handle", "parent", "child", "name", "size", "flags"};
    static const char* const kTypes[] = {"int", "size_t", "bool", "auto", "const char*", "double", "uint32_t"};
    auto name = [&] { return std::string(kNames[pick(std::size(kNames))]); };
    auto literal = [&] {
      std::string s = "\"";
      for (size_t n = 2 + pick(24); n > 0; --n) s += pick(6) == 0 ? ' ' : static_cast<char>('a' + pick(26));
      return s + "\"";
    };
    std::string out;
    out.reserve((8 << 20) + 4096);
    while (out.size() < (8 << 20)) {
      if (pick(8) == 0) {
        // A table: a literal or two on every line.
        out += "static const Entry k" + name() + "Table[] = {\n";
        for (size_t n = 10 + pick(60); n > 0; --n)
          out += "    {" + literal() + ", " + std::to_string(pick(1000)) + (pick(2) ? ", " + literal() : "") + "},\n";
        out += "};\n\n";
        continue;
      }
      out += std::string(kTypes[pick(std::size(kTypes))]) + " " + name() + "_" + name() + "(" + kTypes[pick(3)] + " " +
             name() + ") {\n";
      for (size_t n = 5 + pick(30); n > 0; --n) {
        switch (pick(12)) {
          case 0: out += "  // " + name() + " is the " + name() + " of the " + name() + " before it\n"; break;
          case 1: out += "  if (!" + name() + ") return Fail(" + literal() + ");\n"; break;
          case 2: out += "  for (int i = 0; i < " + name() + ".size(); ++i) " + name() + " += " + name() + "[i];\n"; break;
          default:
            out += "  " + name() + " = " + name() + "(" + name() + ", " + std::to_string(pick(100)) + ") + " + name() +
                   ";\n";
            break;
        }
      }
      out += "  return " + name() + ";\n}\n\n";
    }
    return out;
  }();
  return text;
}

const char* const kSyllables[] = {"ka", "ro", "mi", "ten", "sul", "var", "qu", "ex", "lo", "dra",
                                  "pen", "ti", "gor", "an", "vel", "us", "ni", "bre", "co", "fal"};

// A user's word list of n words, none the same as another in either case: the log's
// vocabulary, then made-up words of a few syllables.  Longest first, so that the first
// alternative that matches is the longest one.
std::vector<std::string> WordList(size_t n) {
  std::vector<std::string> words;
  auto known = [&words](const std::string& w) {
    for (const std::string& v : words)
      if (v.size() == w.size() && std::equal(v.begin(), v.end(), w.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          }))
        return true;
    return false;
  };
  for (const char* w : kWords)
    if (words.size() < n && !known(w)) words.push_back(w);
  std::mt19937 rng(static_cast<uint32_t>(n));
  while (words.size() < n) {
    std::string w;
    for (size_t k = 2 + rng() % 3; k > 0; --k) w += kSyllables[rng() % std::size(kSyllables)];
    if (!known(w)) words.push_back(w);
  }
  std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
    return a.size() > b.size();
  });
  return words;
}

// One pattern in each engine's language.
struct TextPattern {
  const char* label;
  std::string zrx;  // compiled with "o"
  std::string re2;  // PCRE2 reads the same text
  const std::string& (*text)() = LogText;
};

void Alternation(const char* zrxBefore, const char* re2Before, const char* const* words, size_t n, TextPattern* p) {
  p->zrx = zrxBefore;
  p->re2 = re2Before;
  for (size_t i = 0; i < n; ++i) {
    p->zrx += std::string(i ? " " : "") + words[i];
    p->re2 += std::string(i ? "|" : "") + words[i];
  }
}

std::string Repeated(const char* item, int n) {
  std::string s;
  for (; n > 0; --n) s += item;
  return s;
}

// 4 MB of words: two in five from the 1,000-word list, in lower case, capitalised or in
// capitals, the others made up of the same syllables, so that the list's words stand
// alone, inside longer words and in part.
const std::string& WordText() {
  static const std::string text = [] {
    const std::vector<std::string> list = WordList(1000);
    std::mt19937 rng(4);
    std::string out;
    out.reserve((4 << 20) + 64);
    while (out.size() < (4 << 20)) {
      std::string w;
      if (rng() % 5 < 2) {
        w = list[rng() % list.size()];
        if (rng() % 4 == 0) w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
        if (rng() % 8 == 0)
          for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      } else {
        for (size_t k = 1 + rng() % 4; k > 0; --k) w += kSyllables[rng() % std::size(kSyllables)];
      }
      out += w + (rng() % 10 == 0 ? ".\n" : rng() % 6 == 0 ? ", " : " ");
    }
    return out;
  }();
  return text;
}

// A word list in either case, or quoted for the exact case.
TextPattern WordListPattern(const char* label, size_t n, bool exact, const std::string& (*text)()) {
  TextPattern p{label, "|", exact ? "" : "(?i)", text};
  std::vector<std::string> words = WordList(n);
  for (size_t i = 0; i < words.size(); ++i) {
    p.zrx += (i ? " " : "") + (exact ? "'" + words[i] + "'" : words[i]);
    p.re2 += (i ? "|" : "") + words[i];
  }
  return p;
}

const std::vector<TextPattern>& Patterns() {
  static const std::vector<TextPattern> patterns = [] {
    static const char* const kLevelWords[] = {"INFO", "WARN", "ERROR", "DEBUG"};
    TextPattern levels{"level words, either case", "", ""}, fifty{"50-word alternation, either case", "", ""};
    Alternation("|", "(?i)", kLevelWords, std::size(kLevelWords), &levels);
    Alternation("|", "(?i)", kFiftyWords, std::size(kFiftyWords), &fifty);
    return std::vector<TextPattern>{
        {"date", "$d$d$d$d'-'$d$d'-'$d$d", "[0-9]{4}-[0-9]{2}-[0-9]{2}"},
        {"time", "$d$d':'$d$d':'$d$d'.'$d$d$d", "[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}"},
        {"IPv4 address", "$d+'.'$d+'.'$d+'.'$d+", "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"},
        {"e-mail address", "$'._0-9A-Za-z'+ '@' $c+ ('.' $c+)+", "[._0-9A-Za-z]+@\\w+(?:\\.\\w+)+"},
        {"URL", "'http' ['s'] '://' $'.0-9a-z-'+ ('/' $'._0-9a-z-'+)*", "https?://[.0-9a-z-]+(?:/[._0-9a-z-]+)*"},
        levels,
        fifty,
        {"common word, either case", "error", "(?i)error"},
        {"common word, exact case", "'error'", "error"},
        {"absent word, exact case", "'Zanzibar'", "Zanzibar"},
        {"absent word, either case", "quixotic", "(?i)quixotic"},
        {"long literal prefix", "'GET /api/v1/items/' $d+", "GET /api/v1/items/[0-9]+"},
        {"literal prefix, either case", "session':'$c+", "(?i:session):\\w+"},
        {"literal after a number", "$d+ 'ms'", "[0-9]+ms"},
        {"key=value", "'user=' $c+", "user=\\w+"},
        {"whole word, either case", "$p error $s", "(?i)\\berror\\b"},
        {"whole word, exact case", "$p 'GET' $s", "\\bGET\\b"},
        {"whole number", "$p $d+ $s", "\\b[0-9]+\\b"},
        {"number", "$d+", "[0-9]+"},
        {"quoted text", "$q", "(?:'[^']*')+|(?:\"[^\"]*\")+"},
        {"hexadecimal number", "'0x' $'0-9a-f'+", "0x[0-9a-f]+"},
        {"file path", "'/' $c+ ('/' $c+)+ '.' $a+", "/\\w+(?:/\\w+)+\\.[A-Za-z]+"},
        WordListPattern("200-word list, either case", 200, false, LogText),
        WordListPattern("200-word list, exact case", 200, true, LogText),
        WordListPattern("1,000-word list, either case", 1000, false, WordText),
        WordListPattern("1,000-word list, exact case", 1000, true, WordText),
        {"gap of up to 30 bytes", "'user'" + Repeated(" [?]", 30) + " 'status'", "user(?s:.){0,30}status"},
        {"(a|b)* a and 10 more a or b", "('a'|'b')* 'a'" + Repeated(" ('a'|'b')", 10), "(?:a|b)*a(?:a|b){10}", AbText},
        {"string literal in source code", "'\"' ^'\"\n'* '\"'", "\"[^\"\\n]*\"", SourceText},
    };
  }();
  return patterns;
}

// What a global search found: how many matches, and a checksum of their spans.
struct Found {
  int64_t count = 0;
  uint64_t spans = 0;
  void Add(size_t start, size_t end) {
    ++count;
    spans = (spans ^ (start * 0x9e3779b97f4a7c15ull + end)) * 0x100000001b3ull;
  }
  bool operator==(const Found&) const = default;
};

Found ZrxAll(const Zrx& zrx, const std::string& text) {
  Found found;
  const auto n = static_cast<int32_t>(text.size());
  for (int32_t start = 1; start <= n + 1 && zolzu2::zrxmatch(zrx.h, text.data(), n, start, -1) != 0;) {
    const int32_t* r = zolzu2::zrxregisters(zrx.h);
    found.Add(static_cast<size_t>(r[1] - 1), static_cast<size_t>(r[2] - 1));
    start = r[2] > r[1] ? r[2] : r[2] + 1;
  }
  return found;
}

Found Re2All(const RE2& re, const std::string& text) {
  Found found;
  re2::StringPiece m;
  for (size_t at = 0; at <= text.size() && re.Match(text, at, text.size(), RE2::UNANCHORED, &m, 1);) {
    size_t start = static_cast<size_t>(m.data() - text.data()), end = start + m.size();
    found.Add(start, end);
    at = end > start ? end : end + 1;
  }
  return found;
}

// What PCRE2 found; count -1 when it gave up.
Found PcreAll(const Pcre& pcre, const std::string& text) {
  Found found;
  for (size_t at = 0; at <= text.size();) {
    int result = pcre.Match(text, at);
    if (result < -1) return Found{-1, 0};
    if (result < 0) break;
    auto [start, end] = pcre.Span();
    found.Add(start, end);
    at = end > start ? end : end + 1;
  }
  return found;
}

RE2::Options Latin1() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  o.set_log_errors(false);
  return o;
}

// Compares the three engines' matches of every pattern and adds the rows; false when they
// disagree anywhere.
bool AddRows() {
  bool agree = true;
  std::printf("Matches of ZRX, RE2 and PCRE2-JIT: over a %.1f MB log, but where a text is named\n",
              static_cast<double>(LogText().size()) / (1 << 20));
  for (const TextPattern& p : Patterns()) {
    const std::string& text = p.text();
    auto zrx = std::make_shared<Zrx>(p.zrx.c_str(), "o");
    auto re2 = std::make_shared<RE2>(p.re2, Latin1());
    auto pcre = std::make_shared<Pcre>(p.re2, 0, true);
    if (!zrx->h || !re2->ok() || !pcre->ok()) {
      std::printf("%s: a pattern does not compile\n", p.label);
      agree = false;
      continue;
    }
    Found a = ZrxAll(*zrx, text), b = Re2All(*re2, text), c = PcreAll(*pcre, text);
    const bool pcreGaveUp = c.count < 0;
    bool same = a == b && (pcreGaveUp || a == c);
    std::printf("%-36s %8lld matches%s%s%s\n", p.label, static_cast<long long>(a.count),
                p.text == SourceText ? " in the source code" : p.text == AbText ? " in the a's and b's"
                                       : p.text == WordText ? " in the words" : "",
                pcreGaveUp ? " (PCRE2 gave up)" : "", same ? "" : "  DISAGREE: see the counts and spans below");
    if (!same)
      std::printf("  ZRX %lld, RE2 %lld, PCRE2 %lld; spans %s\n", static_cast<long long>(a.count),
                  static_cast<long long>(b.count), static_cast<long long>(c.count),
                  a.spans == b.spans ? "as RE2's" : "not as RE2's");
    agree = agree && same;
    AddRow(p.label, {{"zrx", [zrx, &text] { return benchmark::DoNotOptimize(ZrxAll(*zrx, text).count), true; }},
                     {"re2", [re2, &text] { return benchmark::DoNotOptimize(Re2All(*re2, text).count), true; }},
                     {"pcre2-jit", [pcre, &text] { return PcreAll(*pcre, text).count >= 0; }}});
  }
  std::printf("\n");
  return agree;
}

// Prints every row with its ratios and whether the goals held; false when one did not.
bool Report(double loadBefore) {
  std::printf("\nZRX's time / the other engine's, counting every match: median of %d alternated rounds\n"
              "(lowest-highest round); below 1 ZRX is faster\n", kRounds);
  std::printf("%-36s %-20s %-20s %s\n", "pattern", "vs RE2", "vs PCRE2-JIT", "ZRX ms");
  // Per round: every row's time summed, and the rows where PCRE2 did not give up.
  std::vector<double> zrxSum, re2Sum, zrxWithPcre, pcreSum;
  double worst = 0;
  const char* worstLabel = "";
  int rows = 0;
  for (const TextPattern& p : Patterns()) {
    const Row* r = FindRow(p.label);
    if (!r) continue;
    ++rows;
    Spread vsRe2 = Ratio(*r, 1);
    std::printf("%-36s %-20s %-20s %.1f\n", p.label, Cell(vsRe2).c_str(), Cell(Ratio(*r, 2), "gave up").c_str(),
                Of(r->times[0]).median * 1e3);
    if (vsRe2.median > worst) worst = vsRe2.median, worstLabel = p.label;
    size_t n = r->times[0].size();
    zrxSum.resize(n), re2Sum.resize(n), zrxWithPcre.resize(n), pcreSum.resize(n);
    for (size_t i = 0; i < n; ++i) {
      zrxSum[i] += r->times[0][i], re2Sum[i] += r->times[1][i];
      if (r->times[2][i] > 0) zrxWithPcre[i] += r->times[0][i], pcreSum[i] += r->times[2][i];
    }
  }
  if (zrxSum.empty()) return false;
  std::vector<double> a, b;
  for (size_t i = 0; i < zrxSum.size(); ++i) a.push_back(zrxSum[i] / re2Sum[i]), b.push_back(zrxWithPcre[i] / pcreSum[i]);
  Spread sum = Of(a);
  std::printf("%-36s %-20s %-20s %.1f\n", ("all " + std::to_string(rows) + " summed").c_str(), Cell(sum).c_str(),
              Cell(Of(b)).c_str(), Of(zrxSum).median * 1e3);
  std::printf("  sums of the medians: ZRX %.1f ms, RE2 %.1f ms; where PCRE2-JIT did not give up, ZRX %.1f ms, "
              "PCRE2-JIT %.1f ms\n", Of(zrxSum).median * 1e3, Of(re2Sum).median * 1e3, Of(zrxWithPcre).median * 1e3,
              Of(pcreSum).median * 1e3);
  bool held = sum.valid && sum.median <= 1.0 && worst <= 2.0;
  std::printf("  goals: the sum at most RE2's (%s); none above 2x RE2 (worst %.2f, %s: %s)\n",
              sum.valid && sum.median <= 1.0 ? "held" : "MISSED", worst, worstLabel, worst <= 2.0 ? "held" : "MISSED");
  std::printf("  load average: %.1f before the rounds, %.1f after\n", loadBefore, LoadAverage());
  return held;
}

// Bytes the C library's allocator has handed out and not had back.
int64_t BytesInUse() { return static_cast<int64_t>(mallinfo2().uordblks); }

// 10,000 handles of a mix of patterns in turn, each compiled and matched once on a line of
// the log, against as many RE2 objects: CPU time to compile them (median of three turns),
// and the memory they hold after their match.
void Handles(const char* title, size_t patternCount) {
  constexpr int kHandles = 10000;
  constexpr int kTurns = 3;
  const std::vector<TextPattern>& patterns = Patterns();
  const std::string& log = LogText();
  const std::string line = log.substr(0, log.find('\n'));
  std::vector<double> zrxTimes, re2Times;
  int64_t zrxBytes = 0, re2Bytes = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    {
      const int64_t before = BytesInUse();
      MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
      std::vector<zolzu2::ZrxPattern*> handles(kHandles);
      const double t0 = CpuNow();
      for (int i = 0; i < kHandles; ++i)
        zolzu2::zrxcomp(patterns[i % patternCount].zrx.c_str(), nullptr, "o", pool, &handles[i]);
      zrxTimes.push_back(CpuNow() - t0);
      for (zolzu2::ZrxPattern* h : handles) zolzu2::zrxmatch(h, line.data(), static_cast<int32_t>(line.size()), 1, -1);
      zrxBytes = BytesInUse() - before;
      HostPoolDestroy(pool);
    }
    {
      const int64_t before = BytesInUse();
      std::vector<std::unique_ptr<RE2>> objects(kHandles);
      const double t0 = CpuNow();
      for (int i = 0; i < kHandles; ++i) objects[i] = std::make_unique<RE2>(patterns[i % patternCount].re2, Latin1());
      re2Times.push_back(CpuNow() - t0);
      for (const auto& re : objects) benchmark::DoNotOptimize(RE2::PartialMatch(line, *re));
      re2Bytes = BytesInUse() - before;
    }
  }
  const double zrxTime = Of(zrxTimes).median, re2Time = Of(re2Times).median;
  std::printf("%-44s %9.0f ms %9.0f ms %6.2fx %9.1f MB %9.1f MB\n", title, zrxTime * 1e3, re2Time * 1e3,
              zrxTime / re2Time, static_cast<double>(zrxBytes) / (1 << 20), static_cast<double>(re2Bytes) / (1 << 20));
}

// Compile time and memory of 10,000 handles, then of one handle of each pattern that takes
// many states after its every match over its text.
void ReportHandles() {
  std::printf("\n%-44s %12s %12s %7s %12s %12s\n", "10,000 handles, matched once on a line of the log",
              "ZRX compile", "RE2 compile", "ratio", "ZRX memory", "RE2 memory");
  Handles("  the 22 everyday patterns in turn", 22);
  Handles("  all 29 patterns in turn", Patterns().size());
  std::printf("\n%-44s %12s %12s\n", "one handle after every match over its text", "ZRX memory", "RE2 memory");
  for (const TextPattern& p : Patterns()) {
    if (p.zrx.size() < 100 && p.text == LogText) continue;
    int64_t zrxOne = 0, re2One = 0;
    {
      const int64_t before = BytesInUse();
      Zrx zrx(p.zrx.c_str(), "o");
      ZrxAll(zrx, p.text());
      zrxOne = BytesInUse() - before;
    }
    {
      const int64_t before = BytesInUse();
      RE2 re(p.re2, Latin1());
      Re2All(re, p.text());
      re2One = BytesInUse() - before;
    }
    std::printf("  %-42s %9.0f KB %9.0f KB\n", p.label, static_cast<double>(zrxOne) / 1024,
                static_cast<double>(re2One) / 1024);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bool agree = AddRows();
  double load = LoadAverage();
  RunRows(kRounds);
  Report(load);
  ReportHandles();
  benchmark::Shutdown();
  return agree ? 0 : 1;
}
