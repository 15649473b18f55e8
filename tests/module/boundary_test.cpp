/*
 * Checks what the module and the host must agree on in binary form: entry points, record layouts,
 * the routine vector, and the library file as built. The fixture holds back the module's
 * initialisation, so a test that needs the module registered calls the descriptor's init itself.
 * The library tests work from the file on disk instead: they read its ELF sections and follow
 * symbols and relocations without running anything in it. The last test holds the README's list of
 * unbuilt routines against the routine table.
 */
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "module/routine_vector.h"
#include "tests/support/host_test.h"
#include "tools/zolhost/call_table.h"

namespace {

using zoltest::HostTest;

class BoundaryTest : public HostTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp runs, so that init is still uncalled when a test starts; one test
    // injects a failure ahead of its first init.
    initialise_ = false;
    HostTest::SetUp();
  }
  const ModuleDescriptor* Descriptor() const {
    // descriptorList is an untyped pointer to an array of descriptor pointers; this reads the
    // first of them.
    return *static_cast<const ModuleDescriptor* const*>(image_->descriptorList);
  }
};

TEST_F(BoundaryTest, McnMainKeepsTheLatestContextAndAnswersTheSameBlock) {
  // The first mcn_main call hands over a zeroed context with its own address as the token, the
  // second the real pair. If the module held on to the first pair, init would not register the
  // real token and the checks at the end would fail.
  HostContext other{};
  auto* otherHandle = reinterpret_cast<HostModuleToken*>(&other);
  const ImageInformationBlock* first = mcn_main(&other, otherHandle);
  const ImageInformationBlock* second = mcn_main(host().Context(), host().HostModuleHandle());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, image_);
  ASSERT_EQ(Descriptor()->init(), 0);
  EXPECT_EQ(host().RegisteredHandle(ModuleNumber), host().HostModuleHandle());
  EXPECT_EQ(host().RegisteredVector(ModuleNumber), &zolzu2::g_routineVector);
}

// The host reads the descriptor by offset: each fixed word, from the bytes where the host
// looks for it.
TEST_F(BoundaryTest, DescriptorWordsSitAtTheirOffsets) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(Descriptor());
  // v starts at zero and the bytes fill it from the low end on this little-endian platform, so a
  // two-byte read needs no masking: FF FF at offset 2 gives 0xFFFF.
  auto word = [&](size_t offset, size_t size) {
    uint32_t v = 0;
    std::memcpy(&v, bytes + offset, size);
    return v;
  };
  const struct {
    size_t offset, size;
    uint32_t value;
  } words[] = {{0, 2, 0}, {2, 2, 0xFFFF}, {4, 4, 0x400}, {8, 4, 0x400}, {20, 4, 0}, {32, 4, 4}, {36, 4, 9683}, {44, 4, 15}};
  for (const auto& w : words) EXPECT_EQ(word(w.offset, w.size), w.value) << "offset " << w.offset;
}

TEST_F(BoundaryTest, InitPassesTheHostStatusBackAndTermDeregisters) {
  // The first registration fails with a status chosen to be recognisable: init must return it
  // unaltered and leave no vector registered. The injection covers that one call, so the next init
  // succeeds.
  host().FailService<sim::svc::HostRegisterModule>(1, 0x12345678);
  EXPECT_EQ(Descriptor()->init(), 0x12345678);
  EXPECT_EQ(host().RegisteredVector(ModuleNumber), nullptr);

  ASSERT_EQ(Descriptor()->init(), 0);
  const HostModuleSlot& slot = host().Context()->modules[ModuleSlotIndex(ModuleNumber)];
  // The host's slot points at the module's own entries, not at a copy of them.
  EXPECT_EQ(slot.routines, zolzu2::g_routineVector.entries);
  EXPECT_EQ(zoltest::CallRoutine<routine::ModuleTerm>(), 0);
  EXPECT_EQ(host().RegisteredVector(ModuleNumber), nullptr);
  EXPECT_TRUE(host().TranscriptHas("module", "deregistered 0x201de"));
  // A second termination gets the host's answer, unchanged.
  EXPECT_EQ(zolzu2::ModuleTerm(), StatusFailed);
}

TEST_F(BoundaryTest, VersionRecordIsExactly208BytesOfPointersToStaticTexts) {
  // The record goes in the middle of 272 bytes, with 32 guard bytes of 0xEE on each side: 0 to 31
  // before it and 240 to 271 after it. A write outside the 208 bytes changes a guard.
  unsigned char buffer[208 + 64];
  std::memset(buffer, 0xEE, sizeof buffer);
  ASSERT_EQ(tkvercn1(buffer + 32), 0);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte before the record at " << i;
  for (int i = 32 + 208; i < static_cast<int>(sizeof buffer); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
  // Comparing raw bytes compares the pointers themselves, so the record must refer to the same
  // texts as the image, not to equal ones elsewhere.
  EXPECT_EQ(std::memcmp(buffer + 32, &image_->version, 208), 0);

  VersionRecord v;
  std::memcpy(&v, buffer + 32, sizeof v);
  EXPECT_EQ(std::strlen(v.release), 18u);
  EXPECT_EQ(std::strlen(v.buildBase), 5u);
  EXPECT_EQ(std::strlen(v.shortTag), 6u);
  EXPECT_EQ(std::strlen(v.component), 3u);
  EXPECT_EQ(std::strlen(v.longTag), 19u);
  EXPECT_STREQ(v.versionWord, "version");
  EXPECT_STREQ(v.separator, "::");
  EXPECT_EQ(std::strlen(v.hotfix), 65u);
  // rfind from position 0 is a prefix test. The prefix takes 26 of the 65 characters.
  EXPECT_EQ(std::string(v.hotfix).rfind("ZOL_VERSION_HOTFIX_NUMBER=", 0), 0u);
  EXPECT_EQ(std::strlen(v.description), 65u);
  EXPECT_EQ(std::strlen(v.platform), 5u);
  EXPECT_STREQ(v.buildTimeText, "Mon Dec 14 12:00:00 UTC 2026");
  EXPECT_STREQ(v.empty16, "");
  EXPECT_EQ(v.zero28, 0u);
  for (uint64_t w : v.zero136) EXPECT_EQ(w, 0u);
  // A fixed text of the project, never the build machine's path.
  EXPECT_STREQ(v.buildPath, "zolzu2/module");
}

TEST_F(BoundaryTest, ImageLeadsToTheDescriptorAndTheVector) {
  // The tag has 22 characters and two zero bytes; memcmp over 24 checks the padding too, which a
  // string comparison would not.
  EXPECT_EQ(std::memcmp(image_->tag, "ZOL_Image_Information=\0\0", 24), 0);
  EXPECT_EQ(image_->marker, 0xB0BDEBEDu);
  EXPECT_EQ(image_->eight, 8u);
  EXPECT_EQ(image_->descriptorList, static_cast<const void*>(&image_->descriptors));
  // The null second entry ends the list after one descriptor.
  EXPECT_EQ(image_->descriptors[1], nullptr);
  EXPECT_EQ(std::strlen(image_->buildDate), 11u);
  EXPECT_STREQ(image_->level, "001");

  const ModuleDescriptor* d = Descriptor();
  // The name is padded with blanks to eight bytes, so it is compared by length and not as a
  // terminated string.
  EXPECT_EQ(std::memcmp(d->name, "zolzu2  ", 8), 0);
  EXPECT_EQ(d->allOnes, 0xFFFF);
  EXPECT_EQ(d->word4, 0x400u);
  EXPECT_EQ(d->word36, 9683u);
  EXPECT_EQ(d->word44, 15u);
  ASSERT_EQ(d->init(), 0);

  const RoutineVector& v = zolzu2::g_routineVector;
  for (uint64_t w : v.hostWords) EXPECT_EQ(w, 0u);
  // Entry 100 is the one gap in the vector. Unbuilt routines still need a non-null entry, because
  // the host can call them and must get an answer.
  for (int i = 0; i < RoutineCount; ++i) {
    if (i == 100)
      EXPECT_EQ(v.entries[i], nullptr);
    else
      EXPECT_NE(v.entries[i], nullptr) << "routine " << i;
  }
}

TEST_F(BoundaryTest, UnbuiltRoutinesAnswerNotSupported) {
  ASSERT_EQ(Descriptor()->init(), 0);
  // Called with their own parameter lists, all zero; a handle answers null.
  const uint64_t zeros[calls::kMaxParams + 1] = {};
  for (const calls::Routine& r : calls::kRoutines) {
    if (!r.placeholder) continue;
    const int64_t answer = r.invoke(zolzu2::g_routineVector.entries[r.number], zeros);
    const std::string_view result = r.result;
    // The answer is narrowed to 32 bits before it is compared as a status. A routine with another
    // result type is still called, but its answer is not checked.
    if (result == "Status" || result == "int32_t") {
      EXPECT_EQ(static_cast<Status>(answer), StatusNotSupported) << r.name;
    } else if (result == "CallbackHandle") {
      EXPECT_EQ(answer, 0) << r.name;
    }
  }
}

// The built library's bytes and its section headers.
struct ModuleImage {
  std::vector<char> bytes;
  std::vector<Elf64_Shdr> sections;

  // A file that cannot be opened leaves bytes empty, so it fails the size check and gives false,
  // as a file without the ELF magic does. Name and Named depend on what this fills in, so it has
  // to succeed first.
  bool Read() {
    std::ifstream in(ZOL_MODULE_PATH, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Elf64_Ehdr eh;
    if (bytes.size() < sizeof eh) return false;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return false;
    sections.resize(eh.e_shnum);
    std::memcpy(sections.data(), bytes.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
    shstrtab = eh.e_shstrndx;
    return true;
  }
  template <class T>
  T At(uint64_t offset) const {
    // Copied out rather than cast in place, so the offset need not be aligned for T.
    T t;
    std::memcpy(&t, bytes.data() + offset, sizeof t);
    return t;
  }
  std::string Name(const Elf64_Shdr& s) const { return bytes.data() + sections[shstrtab].sh_offset + s.sh_name; }
  // The pointer leads into sections and holds only while that vector is unchanged; null means no
  // section has the name.
  const Elf64_Shdr* Named(std::string_view name) const {
    for (const Elf64_Shdr& s : sections)
      if (Name(s) == name) return &s;
    return nullptr;
  }
  size_t shstrtab = 0;
};

// Loading the library runs none of the module's code: every global of the module is
// constant-initialised, so the image's initialiser list holds no initialiser of one of
// the module's sources (the C++ runtime's own may be there).
TEST(ModuleLibrary, LoadingRunsNoInitialiserOfTheModule) {
  ModuleImage image;
  ASSERT_TRUE(image.Read()) << ZOL_MODULE_PATH;
  const Elf64_Shdr* init = image.Named(".init_array");
  ASSERT_NE(init, nullptr);
  // Each slot's function: its value in the file, or the relocation that fills it in.
  std::map<uint64_t, uint64_t> relocated;
  for (const Elf64_Shdr& s : image.sections) {
    if (s.sh_type != SHT_RELA) continue;
    for (uint64_t off = 0; off + sizeof(Elf64_Rela) <= s.sh_size; off += sizeof(Elf64_Rela)) {
      const auto r = image.At<Elf64_Rela>(s.sh_offset + off);
      // A relative relocation stores load base plus addend at r_offset, so the addend is the
      // function's address as the symbol table gives it.
      if (ELF64_R_TYPE(r.r_info) == R_X86_64_RELATIVE) relocated[r.r_offset] = static_cast<uint64_t>(r.r_addend);
    }
  }
  std::map<uint64_t, std::string> functions;
  const Elf64_Shdr* symtab = image.Named(".symtab");
  ASSERT_NE(symtab, nullptr) << "the library keeps no symbol table to name its initialisers by";
  // A symbol table's sh_link is the index of the section that holds its names.
  const Elf64_Shdr& names = image.sections[symtab->sh_link];
  for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= symtab->sh_size; off += sizeof(Elf64_Sym)) {
    const auto sym = image.At<Elf64_Sym>(symtab->sh_offset + off);
    if (ELF64_ST_TYPE(sym.st_info) == STT_FUNC && sym.st_value != 0)
      functions[sym.st_value] = image.bytes.data() + names.sh_offset + sym.st_name;
  }
  std::set<std::string> sources;
  std::ifstream list(ZOL_MODULE_SOURCES);
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) sources.insert(std::filesystem::path(line).filename().string());
  // With an empty list no initialiser could match, and the test would pass without checking
  // anything.
  ASSERT_FALSE(sources.empty());
  const std::string perSource = "_GLOBAL__sub_I_";
  std::vector<std::string> ownInitialisers;
  for (uint64_t slot = 0; slot + 8 <= init->sh_size; slot += 8) {
    uint64_t target = image.At<uint64_t>(init->sh_offset + slot);
    // Relocations go by address, so the key is built on sh_addr where the read above uses
    // sh_offset: the second slot is looked up at sh_addr + 8.
    if (target == 0 && relocated.count(init->sh_addr + slot)) target = relocated[init->sh_addr + slot];
    ASSERT_TRUE(functions.count(target)) << "an initialiser at " << target << " that no symbol names";
    const std::string& name = functions[target];
    // Both parts must match: _GLOBAL__sub_I_a.cpp counts when the source list has a file a.cpp, in
    // whatever directory.
    if (name.rfind(perSource, 0) == 0 && sources.count(name.substr(perSource.size()))) ownInitialisers.push_back(name);
  }
  EXPECT_EQ(ownInitialisers, std::vector<std::string>{});
}

// The dynamic symbol table of the built library defines exactly the two exports.
TEST(ModuleLibrary, ExportsExactlyTwoSymbols) {
  ModuleImage module;
  ASSERT_TRUE(module.Read()) << ZOL_MODULE_PATH;
  const std::vector<char>& image = module.bytes;
  const std::vector<Elf64_Shdr>& sections = module.sections;
  std::set<std::string> defined;
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strings = sections[s.sh_link];
    for (size_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, image.data() + s.sh_offset + off, sizeof sym);
      // Undefined symbols are the library's imports, and local ones are not visible to others;
      // what remains are its exports, weak ones included.
      if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL) continue;
      defined.insert(image.data() + strings.sh_offset + sym.st_name);
    }
  }
  // Comparing whole sets makes a missing export fail as well as an extra one.
  EXPECT_EQ(defined, (std::set<std::string>{"mcn_main", "tkvercn1"}));
}

}  // namespace

namespace {

// The README names every routine that is not built yet, and no other.
TEST(ModuleReadme, ListsExactlyTheUnbuiltRoutines) {
  std::ifstream in(ZOL_README_PATH);
  ASSERT_TRUE(in);
  std::string line;
  bool inList = false;
  std::set<std::string> listed;
  // The markers count only as whole lines. Between them, the text from after the dash up to the
  // colon is kept: "- 12 `Name`: reason" gives "12 `Name`".
  while (std::getline(in, line)) {
    if (line == "<!-- placeholders -->") inList = true;
    else if (line == "<!-- /placeholders -->") inList = false;
    else if (inList && line.rfind("- ", 0) == 0) listed.insert(line.substr(2, line.find(':') - 2));
  }
  std::set<std::string> unbuilt;
  // Builds each entry in the README's form, number and then name in backquotes, so the two sets
  // compare as plain text.
  for (const routine::Entry& e : routine::kAll)
    if (e.placeholder) unbuilt.insert(std::to_string(e.number) + " `" + e.name + "`");
  EXPECT_EQ(listed, unbuilt) << "run tools/readme_placeholders.py";
}

}  // namespace
