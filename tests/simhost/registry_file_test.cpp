// Registry files: export, the text form, import and the seed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

#include "simhost/core/data.h"
#include "tests/simhost/registry_support.h"

namespace {

using namespace zoltest;
using sim::RegistryKeyPath;
using sim::RegistryView;

// The input lists its keys out of order and never names K\A by itself; the export sorts the keys
// and gives the implied parent a header of its own. Values stay as loaded: "z", the default value,
// then "a". The request says "k", but the header shows the stored spelling K.
TEST_F(RegistryTest, ExportWritesSortedKeysAndValuesInTheirOrder) {
  Load(R"(ZOLXREG 1
[HKEY_USER_ROOT\K\b]
[HKEY_USER_ROOT\K\A\Deep]
[HKEY_USER_ROOT\K]
"z"=signed:-1
@=string:"default"
"a"=unsigned:4294967295
[HKEY_USER_ROOT\K\c]
"x"=binary:00,ff
)");
  sim::RegistryFile file;
  ASSERT_EQ(sim::ExportRegistryFile(registry(), RegistryKeyPath{RegistryView::User, {"k"}}, false, &file), 0);
  EXPECT_EQ(sim::WriteRegistryFile(file), R"(ZOLXREG 1

[HKEY_USER_ROOT\K]
"z"=signed:-1
@=string:"default"
"a"=unsigned:0xffffffff

[HKEY_USER_ROOT\K\A]

[HKEY_USER_ROOT\K\A\Deep]

[HKEY_USER_ROOT\K\b]

[HKEY_USER_ROOT\K\c]
"x"=binary:00,ff
)");
  // Through the merged view the header carries no root name. Asking for C finds c, and the text
  // shows c.
  ASSERT_EQ(sim::ExportRegistryFile(registry(), RegistryKeyPath{RegistryView::Merged, {"K", "C"}}, true, &file), 0);
  EXPECT_EQ(sim::WriteRegistryFile(file), "ZOLXREG 1\n\n[K\\c]\n\"x\"=binary:00,ff\n");
  EXPECT_EQ(sim::ExportRegistryFile(registry(), RegistryKeyPath{RegistryView::User, {"none"}}, false, &file),
            StatusKeyNotFound);
}

// Builds the file structure by hand instead of loading it, so the writer is checked apart from the
// parser and the registry.
TEST_F(RegistryTest, TheTextEscapesEachAwkwardByteAndWritesEachTypeExactly) {
  struct Case {
    std::string name;
    int32_t type;
    std::string data;
    bool remove;
    std::string line;
  };
  // Control bytes, quotes and backslashes are escaped in names and data alike, while 0x80 is
  // written raw. Where data holds a zero byte its length is passed along, or the string would end
  // there. A type the format has no word for, here 99, is written as binary.
  const Case cases[] = {
      {"@", RegistryString, "", false, "@=string:\"\""},
      {"q\"b\\s", RegistryLink, std::string("a\0\x1f\x7f\"\\\x80z", 8), false,
       R"("q\"b\\s"=link:"a\x00\x1f\x7f\"\\)" "\x80" R"(z")"},
      {"tab\tnl\n", RegistryString, "plain text", false, R"("tab\x09nl\x0a"=string:"plain text")"},
      {"bin", RegistryBinary, std::string("\x00\xff\x10", 3), false, "\"bin\"=binary:00,ff,10"},
      {"none", RegistryBinary, "", false, "\"none\"=binary:"},
      {"u", RegistryUnsigned, Unsigned(0xdeadbeefu), false, "\"u\"=unsigned:0xdeadbeef"},
      {"s", RegistrySigned, Signed(-2147483647 - 1), false, "\"s\"=signed:-2147483648"},
      {"d", RegistryDouble, Double(-1.5e-300), false, "\"d\"=double:-1.5e-300"},
      {"odd type", 99, "\x01", false, "\"odd type\"=binary:01"},
      {"gone", RegistryString, "", true, "\"gone\"=-"},
      // Every byte that is escaped, at once, as long as a name may be.
      {std::string(RegistryNameMax, '"'), RegistryString, std::string(300, '\x01'), false,
       [] {
         // Each quote of the name becomes two characters and each 0x01 byte four, so the data
         // alone takes 1,200 characters. A writer with a buffer sized for the unescaped text would
         // fail here.
         std::string line = "\"";
         for (int i = 0; i < RegistryNameMax; ++i) line += "\\\"";
         line += "\"=string:\"";
         for (int i = 0; i < 300; ++i) line += "\\x01";
         return line + "\"";
       }()},
  };
  sim::RegistryFile file;
  sim::RegistryFileSection& section = file.sections.emplace_back();
  // In a header the percent sign, the closing bracket and control bytes become % and two
  // hexadecimal digits: "a%b]c" turns into a%25b%5Dc.
  section.key = RegistryKeyPath{RegistryView::User, {"-lead-", "a%b]c", std::string("\x01\x7f-", 3)}};
  // A '-' is escaped only where it would begin the header.
  std::string expected = "ZOLXREG 1\n\n[HKEY_USER_ROOT\\-lead-\\a%25b%5Dc\\%01%7F-]\n";
  for (const Case& c : cases) {
    section.values.push_back({sim::RegistryValueData{c.name, c.type, c.data}, c.remove, 0});
    expected += c.line + "\n";
  }
  // A deleted key that is itself called "-". The first dash of [-%2D] is the delete mark and the
  // name follows escaped, so the two can't be confused.
  file.sections.push_back({RegistryKeyPath{RegistryView::Merged, {"-"}}, true, 0, {}});
  expected += "\n[-%2D]\n";
  EXPECT_EQ(sim::WriteRegistryFile(file), expected);
}

// Checks two round trips: text to file structure and back to text, then text into a registry and
// back to text. The comparison is on whole dumps, so a lost, renamed or reordered entry shows up.
TEST_F(RegistryTest, FilesRoundTripEveryNameAndValue) {
  Load("ZOLXREG 1\n");
  // The system layer refuses writes unless it is made writable. It is locked again once the values
  // are set, before the dumps are taken.
  registry().SetWritable(RegistryView::System, true);
  const std::string awkwardKeys[] = {
      "100%", "a]b", "tab\there", std::string("\x01\x7f", 2), "-lead", "trail  ", " lead", "[x]", "#no comment",
      "quote\"d", "caf\xc3\xa9", std::string(RegistryNameMax - 30, 'L'),
  };
  // These are the values that printing easily loses: the sign of zero, a subnormal, the largest
  // finite number, both infinities and NaN. NaN isn't equal to itself, so it can be checked only
  // through its text or bytes.
  const double doubles[] = {3.141592653589793, -0.0, 1e-310, std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  std::string everyByte;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);

  for (RegistryView layer : {RegistryView::System, RegistryView::User}) {
    for (const std::string& name : awkwardKeys) {
      RegistryKeyPath key{layer, {"Root", name}};
      ASSERT_EQ(registry().CreatePath(key, nullptr), 0) << name;
      // The awkward text serves as key name, value name and data at once, so one entry tries the
      // header escapes and the quoted ones.
      ASSERT_EQ(registry().SetValueAt(key, name, RegistryString, name), 0) << name;
    }
    RegistryKeyPath values{layer, {"Values"}};
    ASSERT_EQ(registry().CreatePath(values, nullptr), 0);
    // ASSERT_EQ inside a lambda leaves only the lambda: a refused value is reported, and the
    // values after it are still set.
    auto set = [&](std::string_view name, int32_t type, std::string_view data) {
      ASSERT_EQ(registry().SetValueAt(values, name, type, data), 0) << name;
    };
    set("@", RegistryString, "");
    set("\"quoted\" \\ name", RegistryLink, "CORE\\OTHER");
    set("every byte", RegistryBinary, everyByte);
    set("empty binary", RegistryBinary, "");
    set("text", RegistryString, std::string("nul\0line\nend\"\\", 14));
    set("unsigned", RegistryUnsigned, Unsigned(0xffffffffu));
    set("signed", RegistrySigned, Signed(std::numeric_limits<int32_t>::min()));
    for (size_t i = 0; i < std::size(doubles); ++i) set("double " + std::to_string(i), RegistryDouble, Double(doubles[i]));
  }
  registry().SetWritable(RegistryView::System, false);

  // Both dumps are copies taken before the registry is replaced below; they are what the imported
  // layers are compared with.
  std::string system = Dump(RegistryView::System), user = Dump(RegistryView::User);
  // Reading what was written gives the same text back...
  for (const std::string* text : {&system, &user}) {
    sim::RegistryFile file;
    sim::RegistryFileError error;
    ASSERT_TRUE(sim::ParseRegistryFile(*text, &file, &error)) << error.line << ": " << error.message;
    EXPECT_EQ(sim::WriteRegistryFile(file), *text);
  }
  // ...and importing it into an empty registry gives the same registry.
  Load(system);
  sim::RegistryFileError error;
  // The user text is imported on top of the system text just loaded, not in its place, so both
  // layers can be compared afterwards.
  ASSERT_EQ(sim::LoadRegistryText(registry(), user, {}, &error), 0) << error.line << ": " << error.message;
  EXPECT_EQ(Dump(RegistryView::System), system);
  EXPECT_EQ(Dump(RegistryView::User), user);

  OpenedKey v(RegistryRootSystem, "Values");
  EXPECT_EQ(ReadValue(*v, "every byte").data, everyByte);
  // Compared as bytes, because -0.0 == 0.0 holds for doubles and would hide a lost sign.
  EXPECT_EQ(ReadValue(*v, "double 1").data, Double(-0.0));
  EXPECT_EQ(ReadValue(*v, "double 2").data, Double(1e-310));
}

TEST_F(RegistryTest, SyntaxErrorsNameTheirLine) {
  struct Case {
    std::string text;
    int line;
    const char* problem;
  };
  const std::string head = "ZOLXREG 1\n[K]\n";
  const Case cases[] = {
      {"", 1, "must begin with ZOLXREG 1"},
      {"# comment\n\n[K]\n", 3, "must begin with ZOLXREG 1"},
      {"ZOLXREG 2\n", 1, "unsupported registry file version"},
      {"ZOLXREG 1\n\"v\"=signed:1\n", 2, "before the first [key] header"},
      {"ZOLXREG 1\r\n[K\r\n", 2, "must end with ]"},
      {"ZOLXREG 1\n[K\\\\L]\n", 2, "not a key name"},
      {"ZOLXREG 1\n[HKEY_USER_ROOT\\HKEY_SYSTEM_ROOT]\n", 2, "not a key name"},
      {"ZOLXREG 1\n[K%4]\n", 2, "two hexadecimal digits"},
      {"ZOLXREG 1\n[" + std::string(255, 'k') + "]\n", 2, "longer than 254"},
      {"ZOLXREG 1\n[-HKEY_USER_ROOT]\n", 2, "cannot be deleted"},
      {"ZOLXREG 1\n[-K]\n\"v\"=-\n", 3, "under a deleted key"},
      {head + "v=signed:1\n", 3, "expected a [key] header or a value line"},
      {head + "\"v\" signed:1\n", 3, "expected = after"},
      {head + "\"v\"=word:1\n", 3, "expected type:data"},
      {head + "\"v\"=string:\"open\n", 3, "no closing quote"},
      {head + "\"v\"=string:\"a\\qb\"\n", 3, "unknown escape \\q"},
      {head + "\"v\"=string:\"a\" tail\n", 3, "text after the closing quote"},
      {head + "\"v\"=binary:01,2\n", 3, "pairs of hexadecimal digits"},
      {head + "\"v\"=binary:01,,02\n", 3, "pairs of hexadecimal digits"},
      {head + "\"v\"=unsigned:4294967296\n", 3, "not an unsigned 32-bit number"},
      {head + "\"v\"=unsigned:0x1FFFFFFFF\n", 3, "not an unsigned 32-bit number"},
      {head + "\"v\"=signed:-2147483649\n", 3, "not a signed 32-bit number"},
      {head + "\"v\"=signed:+1\n", 3, "not a signed 32-bit number"},
      {head + "\"v\"=double:1,5\n", 3, "not a number"},
      {head + "\"\"=string:\"\"\n", 3, "not a value name"},
      {head + "\"a\\x00b\"=string:\"\"\n", 3, "not a value name"},
  };
  // Only a fragment of the message is compared, so its wording may grow around the fragment; the
  // line number must match exactly.
  for (const Case& c : cases) {
    sim::RegistryFile file;
    sim::RegistryFileError error;
    EXPECT_FALSE(sim::ParseRegistryFile(c.text, &file, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.problem), std::string::npos) << c.text << " -> " << error.message;
  }
}

// A warning needs a first name that begins with HKEY_, in either case, and is no known root. The
// same spelling below a known root or another key is an ordinary name, and so is HKEY without the
// underscore.
TEST_F(RegistryTest, AHeaderSpelledAsAnUnknownRootIsReadAsAKeyAndWarned) {
  struct Case {
    const char* header;
    bool warned;
  } cases[] = {
      {"[HKEY_NOWHERE\\PROBE]", true},   {"[-hkey_nowhere]", true},         {"[HKEY_USER_ROOT\\HKEY_X]", false},
      {"[HKEY_SYSTEM_ROOT\\K]", false}, {"[CORE\\HKEY_NOWHERE]", false}, {"[HKEY]", false},
  };
  for (const Case& c : cases) {
    sim::RegistryFile file;
    sim::RegistryFileError error;
    ASSERT_TRUE(sim::ParseRegistryFile(std::string("ZOLXREG 1\n# probe\n") + c.header + "\n", &file, &error))
        << c.header << ": " << error.message;
    // An ASSERT, since the line below reads warnings[0], which must exist.
    ASSERT_EQ(file.warnings.size(), c.warned ? 1u : 0u) << c.header;
    if (c.warned) {
      EXPECT_EQ(file.warnings[0].line, 3) << c.header;
    }
  }
}

// Each refused text deletes Keep before it reaches its problem. An unchanged dump therefore shows
// that nothing was applied, not merely that the offending section was skipped.
TEST_F(RegistryTest, ImportChecksTheWholeFileBeforeWriting) {
  Load("ZOLXREG 1\n[HKEY_USER_ROOT\\Keep]\n\"v\"=signed:1\n");
  const std::string before = Dump(RegistryView::User);
  sim::RegistryFileError error;
  // A syntax error at the end: nothing of the lines before it is applied.
  EXPECT_EQ(sim::LoadRegistryText(registry(), "ZOLXREG 1\n[-Keep]\n[New]\n\"v\"=signed:x\n", {}, &error),
            StatusRegistryInvalid);
  EXPECT_EQ(error.line, 4);
  EXPECT_EQ(Dump(RegistryView::User), before);
  // A system section is refused unless the caller allows it, and the system is writable.
  const char withSystem[] = "ZOLXREG 1\n[-Keep]\n[HKEY_SYSTEM_ROOT\\S]\n";
  // With default options a system section is refused, and the error names the line of its header,
  // not the start of the file.
  EXPECT_EQ(sim::LoadRegistryText(registry(), withSystem, {}, &error), StatusRegistryReadOnly);
  EXPECT_EQ(error.line, 3);
  // The caller now allows system sections, but the layer itself is still locked. Both conditions
  // must hold, and either one alone gives the same status.
  EXPECT_EQ(sim::LoadRegistryText(registry(), withSystem, {RegistryView::Merged, true}, &error),
            StatusRegistryReadOnly);
  EXPECT_EQ(Dump(RegistryView::User), before);
  registry().SetWritable(RegistryView::System, true);
  EXPECT_EQ(sim::LoadRegistryText(registry(), withSystem, {RegistryView::Merged, true}, &error), 0);
  registry().SetWritable(RegistryView::System, false);
  // Once both conditions hold the same text goes through, and its first section removes Keep,
  // which leaves the user layer empty.
  EXPECT_EQ(Dump(RegistryView::User), "ZOLXREG 1\n");
}

TEST_F(RegistryTest, ImportDeletesAndWritesMergedSectionsToTheUser) {
  Load(R"(ZOLXREG 1
[HKEY_SYSTEM_ROOT\K]
"sys"=signed:1
[HKEY_USER_ROOT\K\Sub\Deeper]
[HKEY_USER_ROOT\K]
"old"=signed:2
"stay"=signed:3
)");
  sim::RegistryFileError error;
  // Deleting what isn't there is no error: K\Never\Was and "absent" are passed over. Deleting
  // K\Sub takes Deeper along with it.
  ASSERT_EQ(sim::LoadRegistryText(registry(), R"(ZOLXREG 1
[-K\Sub]
[-K\Never\Was]
[K]
"old"=-
"absent"=-
"sys"=-
"new"=string:"n"
)",
                                  {}, &error),
            0)
      << error.message;
  // "stay" keeps its place, and the new value is added after it.
  EXPECT_EQ(Dump(RegistryView::User), "ZOLXREG 1\n\n[HKEY_USER_ROOT\\K]\n\"stay\"=signed:3\n\"new\"=string:\"n\"\n");
  OpenedKey k(RegistryRootMerged, "K");
  EXPECT_EQ(ReadValue(*k, "sys").data, Signed(1));  // deletes through the merged view leave the system's
}

// Random key trees with every value type: export, read and import give the same text
// and the same registry.
TEST_F(RegistryTest, RandomTreesRoundTrip) {
  // Holds the characters that mean something in headers, quoted text and comments, along with
  // blanks and bytes outside ASCII.
  const std::string alphabet = std::string("aZ09 \"%]\\-@#[") + "\x7f\x80\xc3\xa9\xff\t";
  // Fixed seeds make each run build the same trees, and the failure messages carry the seed so
  // that one tree can be repeated.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Load("ZOLXREG 1\n");
    registry().SetWritable(RegistryView::System, true);
    std::mt19937 random(seed);
    // Gives 0 to n - 1; n must not be zero.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    auto name = [&] {
      std::string n;
      for (size_t i = 0, length = 1 + pick(8); i < length; ++i) {
        const char c = alphabet[pick(alphabet.size())];
        // The backslash separates key names in a path, so it is drawn but left out. A name can
        // thus come out shorter than drawn, or empty, and then "k" stands in.
        if (c != '\\') n += c;
      }
      return n.empty() ? std::string("k") : n;
    };
    auto bytes = [&](size_t length) {
      std::string b;
      for (size_t i = 0; i < length; ++i) b += static_cast<char>(pick(256));
      return b;
    };
    const double doubles[] = {-0.0, 5e-324, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1.0 / 3, -1e300};
    std::vector<RegistryKeyPath> keys;
    // Starts with the root of each layer, so there is a parent to pick from the beginning. Keys
    // made later join the list and can become parents themselves, which gives trees of varying
    // depth.
    for (RegistryView layer : {RegistryView::System, RegistryView::User}) keys.push_back({layer, {}});
    for (int k = 0; k < 40; ++k) {
      // A copy, because a name is added to it and because growing the list would leave a reference
      // dangling.
      RegistryKeyPath key = keys[pick(keys.size())];
      key.names.push_back(name());
      if (registry().CreatePath(key, nullptr) != 0) continue;  // a name the registry refuses
      keys.push_back(key);
      for (size_t v = 0, count = pick(5); v < count; ++v) {
        const int32_t types[] = {RegistryString, RegistryLink, RegistryBinary, RegistryUnsigned, RegistrySigned,
                                 RegistryDouble};
        const int32_t type = types[pick(std::size(types))];
        std::string data;
        switch (type) {
          case RegistryString:
          case RegistryLink: data = bytes(pick(6)); break;
          // About half of the binary values are empty; the others have up to 299 bytes.
          case RegistryBinary: data = bytes(pick(2) ? pick(300) : 0); break;
          case RegistryDouble: data = Double(pick(2) ? doubles[pick(std::size(doubles))] : random() / 7.0); break;
          // Signed and unsigned numbers are stored as four bytes, so any four bytes make a valid
          // one.
          default: data = bytes(4);
        }
        // The status is ignored on purpose: a refused value is simply absent from both sides of
        // the comparison. About one in four is the default value, and a name drawn twice
        // overwrites the earlier value.
        registry().SetValueAt(key, pick(4) ? name() : std::string("@"), type, data);
      }
    }
    registry().SetWritable(RegistryView::System, false);
    const std::string system = Dump(RegistryView::System), user = Dump(RegistryView::User);
    for (const std::string* text : {&system, &user}) {
      sim::RegistryFile file;
      sim::RegistryFileError error;
      ASSERT_TRUE(sim::ParseRegistryFile(*text, &file, &error)) << seed << " " << error.line << ": " << error.message;
      EXPECT_EQ(sim::WriteRegistryFile(file), *text) << seed;
    }
    Load(system);
    sim::RegistryFileError error;
    ASSERT_EQ(sim::LoadRegistryText(registry(), user, {}, &error), 0) << seed << " " << error.message;
    EXPECT_EQ(Dump(RegistryView::System), system) << seed;
    EXPECT_EQ(Dump(RegistryView::User), user) << seed;
  }
}

// The failure comes at the last of 900 keys, after 899 keys and their values have been accepted,
// so leaving the registry unchanged means taking back a large amount of work.
TEST_F(RegistryTest, ARefusalLateInALargeImportLeavesTheRegistryAsItWas) {
  Load("ZOLXREG 1\n[HKEY_USER_ROOT\\Keep]\n\"v\"=signed:1\n");
  std::string text = "ZOLXREG 1\n";
  for (int k = 0; k < 900; ++k) {
    text += "[HKEY_USER_ROOT\\Big\\K" + std::to_string(k) + "]\n";
    for (int v = 0; v < 99; ++v) text += "\"v" + std::to_string(v) + "\"=signed:" + std::to_string(v) + "\n";
  }
  sim::RegistryFile file;
  sim::RegistryFileError error;
  ASSERT_TRUE(sim::ParseRegistryFile(text, &file, &error));
  const std::string before = Dump(RegistryView::User);
  // Key 900 is the file's 90,000th item (a key and 99 values each).
  registry().FailKeyPath("Big\\K899");
  EXPECT_EQ(sim::ImportRegistryFile(registry(), file, {}, &error), StatusFailed);
  EXPECT_EQ(error.line, 899 * 100 + 2);
  EXPECT_EQ(Dump(RegistryView::User), before);
}

// The file differs from the registry in four ways: changed data, a missing value, a missing key,
// and a key it deletes that still exists.
TEST_F(RegistryTest, CompareTellsEachDifferenceAndUninstallRemovesWhatTheFileLists) {
  Load(R"(ZOLXREG 1
[HKEY_USER_ROOT\App]
"keep"=signed:1
"same"=signed:2
"changed"=string:"new"
[HKEY_USER_ROOT\App\Empty]
"gone"=signed:3
[HKEY_USER_ROOT\App\Full]
"own"=signed:4
"listed"=signed:5
)");
  const char listed[] = R"(ZOLXREG 1
[HKEY_USER_ROOT\App]
"same"=signed:2
"changed"=string:"old"
"missing"=signed:9
[HKEY_USER_ROOT\App\Empty]
"gone"=signed:3
[HKEY_USER_ROOT\App\Full]
"listed"=signed:5
[HKEY_USER_ROOT\Absent]
[-HKEY_USER_ROOT\App\Full]
)";
  sim::RegistryFile file;
  sim::RegistryFileError error;
  ASSERT_TRUE(sim::ParseRegistryFile(listed, &file, &error));
  std::vector<std::string> told;
  // The result is the number of differences, told in the order of the file. What the registry
  // holds beyond the file, such as "keep" and "own", is not a difference.
  EXPECT_EQ(sim::CompareRegistryFile(registry(), file, {}, [&](const std::string& d) { told.push_back(d); }), 4);
  EXPECT_EQ(told, (std::vector<std::string>{"[HKEY_USER_ROOT\\App] \"changed\" is different",
                                            "[HKEY_USER_ROOT\\App] \"missing\" is missing",
                                            "[HKEY_USER_ROOT\\Absent] is missing",
                                            "[HKEY_USER_ROOT\\App\\Full] is there"}));
  // Uninstall: the values go, then the keys left empty; App keeps "keep", Full its own.
  ASSERT_EQ(sim::UninstallRegistryFile(registry(), file, {}, &error), 0) << error.message;
  // "changed" is removed although its data is not what the file lists: the name decides. The
  // file's delete section removes nothing here, so Full stays for the sake of "own".
  EXPECT_EQ(Dump(RegistryView::User),
            "ZOLXREG 1\n\n[HKEY_USER_ROOT\\App]\n\"keep\"=signed:1\n\n[HKEY_USER_ROOT\\App\\Full]\n\"own\"=signed:4\n");
  // A refusal part way leaves everything as it was.
  Load(R"(ZOLXREG 1
[HKEY_USER_ROOT\App]
"same"=signed:2
[HKEY_USER_ROOT\App\Full]
"listed"=signed:5
)");
  const std::string before = Dump(RegistryView::User);
  // The refusal meets the second section, after "same" in App was due for removal, so the
  // unchanged dump shows that the first section was not left half done.
  registry().FailKeyPath("App\\Full");
  EXPECT_EQ(sim::UninstallRegistryFile(registry(), file, {}, &error), StatusFailed);
  EXPECT_EQ(Dump(RegistryView::User), before);
}

TEST(RegistrySeed, TheDataFolderSuppliesTheSeed) {
  namespace fs = std::filesystem;
  // The process number keeps test processes running at the same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("zol-registry-seed-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The stream is a temporary that closes at the end of its statement, so the whole seed is on
  // disk before the host starts and reads it.
  auto seedWith = [&](const std::string& text) {
    std::ofstream(dir / "registry.zolxreg", std::ios::binary) << text;
    return std::make_unique<sim::Sim>(sim::SimOptions{dir.string()});
  };
  {
    auto host = seedWith("ZOLXREG 1\n[ONLY\\THIS]\n\"v\"=signed:7\n");
    sim::Registry& registry = host->area<sim::Registry>();
    sim::RegistryTree tree;
    // A seed section without a root name lands in the system layer, unlike an ordinary import,
    // which writes it to the user's.
    ASSERT_EQ(registry.Snapshot(RegistryKeyPath{RegistryView::System, {"only", "this"}}, false, &tree), 0);
    EXPECT_EQ(tree.values.at(0).data, Signed(7));
    // The folder's seed replaces the built-in one instead of adding to it, so CORE is absent.
    EXPECT_EQ(registry.Snapshot(RegistryKeyPath{RegistryView::System, {"CORE"}}, false, &tree), StatusKeyNotFound);
    EXPECT_FALSE(registry.Writable(RegistryView::System));
    EXPECT_TRUE(host->Accounting().empty());
  }
  // A seed is read when the store is made from it: a folder without a store yet.
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    auto host = seedWith("ZOLXREG 1\n[K]\n\"v\"=signed:seven\n");
    // A seed that can't be parsed doesn't stop the host from being constructed. It is recorded as
    // a fatal problem with the file, the line and the parser's own message.
    ASSERT_EQ(host->DataProblems().size(), 1u);
    const sim::DataProblem& p = host->DataProblems()[0];
    EXPECT_EQ(p.file, (dir / "registry.zolxreg").string());
    EXPECT_EQ(p.line, 3);
    EXPECT_EQ(p.reason, "not a signed 32-bit number: seven");
    EXPECT_TRUE(p.fatal);
  }
  // A warning of the seed names its line and lets the host run.
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    auto host = seedWith("ZOLXREG 1\n[HKEY_NOWHERE\\PROBE]\n");
    ASSERT_EQ(host->DataProblems().size(), 1u);
    EXPECT_EQ(host->DataProblems()[0].line, 2);
    EXPECT_FALSE(host->DataProblems()[0].fatal);
    sim::RegistryTree tree;
    EXPECT_EQ(host->area<sim::Registry>().Snapshot(RegistryKeyPath{RegistryView::System, {"HKEY_NOWHERE", "PROBE"}},
                                                   false, &tree),
              0);
  }
  fs::remove_all(dir);
}

// Every key and value of a view, in the order its lists show them.
std::string Listed(sim::Registry& registry, RegistryView view) {
  // Read by snapshot and not by export, because an export sorts its keys and would hide a
  // difference in their order.
  sim::RegistryTree tree;
  EXPECT_EQ(registry.Snapshot(RegistryKeyPath{view, {}}, true, &tree), 0);
  std::string out;
  // A lambda can't name itself in its own initializer, so it receives itself as an argument. The
  // return type is written out because the recursive call needs it before it could be deduced.
  auto walk = [&out](auto& self, const sim::RegistryTree& key, const std::string& path) -> void {
    out += "[" + path + "]\n";
    for (const auto& v : key.values) out += v.name + "=" + std::to_string(v.type) + ":" + v.data + "\n";
    for (const auto& sub : key.subkeys) self(self, sub, path + "\\" + sub.name);
  };
  walk(walk, tree, "");
  return out;
}

// A new store filled from a seed holds what an import of the seed into an empty
// registry writes: spellings, overwritten values, and the order of every list.
TEST(RegistrySeed, ANewStoreHoldsWhatAnImportOfItsSeedWould) {
  namespace fs = std::filesystem;
  // The same keys appear in different cases, with and without a root name, and B comes before A.
  // "Name" is set three times under one key, the last time with another type, so spelling, final
  // value and position can each go wrong separately.
  const std::string seed = R"(ZOLXREG 1
[HKEY_SYSTEM_ROOT\B\Two]
"x"=signed:1
[A\One\Deep]
"Name"=string:"first"
"name"=string:"second"
@=string:"default"
[HKEY_SYSTEM_ROOT\b\ONE]
[HKEY_SYSTEM_ROOT\A\one]
"z"=binary:00,ff
"NAME"=signed:3
[HKEY_USER_ROOT\U\V]
"u"=unsigned:5
[HKEY_USER_ROOT\u]
"w"=string:"user"
)";
  fs::path dir = fs::temp_directory_path() / ("zol-registry-fill-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "registry.zolxreg", std::ios::binary) << seed;
  // The data folder's seed, and the host's own.
  for (const std::string& text : {seed, std::string(sim::EmbeddedDataFile("registry.zolxreg"))}) {
    const bool own = text != seed;
    // Indexed by the comparison with User: 0 is the system layer and 1 the user's.
    std::string filled[2], imported[2];
    {
      // Without a data folder the host fills its store from the embedded seed, which is the text
      // the second round compares with.
      sim::Sim host(own ? sim::SimOptions{} : sim::SimOptions{dir.string()});
      for (RegistryView view : {RegistryView::System, RegistryView::User})
        filled[view == RegistryView::User] = Listed(host.area<sim::Registry>(), view);
    }
    {
      sim::Sim host;
      sim::RegistryFileError error;
      // This host has already filled itself from the embedded seed; the reset replaces that
      // content with the text, so nothing of it mixes into the comparison.
      ASSERT_EQ(sim::ResetRegistry(host.area<sim::Registry>(), text, &error), 0) << error.message;
      for (RegistryView view : {RegistryView::System, RegistryView::User})
        imported[view == RegistryView::User] = Listed(host.area<sim::Registry>(), view);
    }
    EXPECT_EQ(filled[0], imported[0]);
    EXPECT_EQ(filled[1], imported[1]);
  }
  fs::remove_all(dir);
}

}  // namespace
