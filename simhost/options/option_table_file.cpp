#include "simhost/options/option_table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "simhost/core/large_pages.h"
#include "simhost/io/read_file.h"
#include "simhost/io/safe_writer.h"

namespace sim {

namespace {

static_assert(std::is_trivially_copyable_v<StoredOption> && std::is_trivially_copyable_v<OptionText>);

// The rows are kept as they lie in memory: a table is made and read on one machine.
// `digest` is the options file's, `own` the table's: of its header (with `own` zero) and
// every byte after it, so that a table edited by hand is not taken.
struct Header {
  char mark[8] = {'Z', 'O', 'L', 'O', 'P', 'T', 'S', '2'};
  uint32_t rowSize = sizeof(StoredOption), textSize = sizeof(OptionText);
  uint64_t fileSize = 0, digest = 0;
  uint64_t options = 0, texts = 0, allowed = 0, nodes = 0, nodeBytes = 0, indexBytes = 0;
  uint64_t own = 0;
};
static_assert(std::has_unique_object_representations_v<Header>);

std::string_view BytesOf(const Header& h) { return {reinterpret_cast<const char*>(&h), sizeof h}; }

constexpr uint64_t kMultiply = 0x9fb21c651e98df25ull;

// The groups, each as its parent, the sizes of its three texts and two lists, then those.
void PutNodes(const std::vector<OptionGroupNode>& nodes, std::string* out) {
  auto put = [&](auto value) { out->append(reinterpret_cast<const char*>(&value), sizeof value); };
  for (const OptionGroupNode& n : nodes) {
    put(n.parent);
    for (const std::string* t : {&n.name, &n.description, &n.label}) put(static_cast<uint32_t>(t->size()));
    put(static_cast<uint32_t>(n.children.size()));
    put(static_cast<uint32_t>(n.options.size()));
    for (const std::string* t : {&n.name, &n.description, &n.label}) out->append(*t);
    for (const auto* list : {&n.children, &n.options})
      out->append(reinterpret_cast<const char*>(list->data()), list->size() * sizeof(int32_t));
  }
}

class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : rest_(bytes) {}
  template <class T>
  bool Take(T* value) {
    if (rest_.size() < sizeof(T)) return false;
    std::memcpy(value, rest_.data(), sizeof(T));
    rest_.remove_prefix(sizeof(T));
    return true;
  }
  bool Take(size_t size, std::string* text) {
    if (rest_.size() < size) return false;
    text->assign(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return true;
  }
  bool Take(size_t count, std::vector<int32_t>* list) {
    if (rest_.size() / sizeof(int32_t) < count) return false;
    list->resize(count);
    if (count > 0) std::memcpy(list->data(), rest_.data(), count * sizeof(int32_t));
    rest_.remove_prefix(count * sizeof(int32_t));
    return true;
  }
  bool Done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Every number that indexes something lies within what it indexes, and each group comes
// after its parent, as the table's own making leaves them.
bool GetNodes(std::string_view bytes, uint64_t count, OptionStore::Parts* parts) {
  Cursor at(bytes);
  const auto options = static_cast<int64_t>(parts->options.size());
  parts->nodes.resize(count);
  for (uint64_t k = 0; k < count; ++k) {
    OptionGroupNode& n = parts->nodes[k];
    uint32_t sizes[5];
    if (!at.Take(&n.parent) || !at.Take(&sizes)) return false;
    if (k == 0 ? n.parent != -1 : n.parent < 0 || static_cast<uint64_t>(n.parent) >= k) return false;
    if (!at.Take(sizes[0], &n.name) || !at.Take(sizes[1], &n.description) || !at.Take(sizes[2], &n.label) ||
        !at.Take(sizes[3], &n.children) || !at.Take(sizes[4], &n.options))
      return false;
    for (int32_t i : n.options)
      if (i < 0 || i >= options) return false;
  }
  for (uint64_t k = 0; k < count; ++k)
    for (int32_t c : parts->nodes[k].children)
      if (c <= 0 || static_cast<uint64_t>(c) >= count || static_cast<uint64_t>(parts->nodes[c].parent) != k)
        return false;
  return at.Done();
}

bool Within(OptionText t, uint64_t texts) {
  return !(t.at & OptionText::kSetText) && uint64_t{t.at} + t.size <= texts;
}

// Reads `size` bytes into `into`, adding them to `digest` when there is one.
bool ReadExactly(int fd, void* into, size_t size, OptionsDigest* digest = nullptr) {
  auto* p = static_cast<char*>(into);
  for (size_t left = size; left > 0;) {
    const ssize_t n = ::read(fd, p + (size - left), left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    left -= static_cast<size_t>(n);
  }
  if (digest) digest->Update({p, size});
  return true;
}

}  // namespace

void OptionsDigest::Block(const unsigned char* bytes) {
  for (int i = 0; i < 4; ++i) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + 8 * i, sizeof word);
    lanes_[i] = std::rotl(lanes_[i] ^ (word * kMultiply), 29) * 0xbf58476d1ce4e5b9ull;
  }
}

void OptionsDigest::Update(std::string_view text) {
  // An empty section's bytes may be null, which memcpy may not be handed.
  if (text.empty()) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t size = text.size();
  total_ += size;
  if (tailSize_ > 0) {
    const size_t n = std::min(size, kBlock - tailSize_);
    std::memcpy(tail_ + tailSize_, bytes, n);
    tailSize_ += n;
    bytes += n;
    size -= n;
    if (tailSize_ < kBlock) return;
    Block(tail_);
    tailSize_ = 0;
  }
  for (; size >= kBlock; bytes += kBlock, size -= kBlock) Block(bytes);
  std::memcpy(tail_, bytes, size);
  tailSize_ = size;
}

uint64_t OptionsDigest::Final() const {
  uint64_t h = total_ * kMultiply;
  for (uint64_t lane : lanes_) h = std::rotl(h ^ lane, 23) * kMultiply;
  for (size_t i = 0; i < tailSize_; ++i) h = (h ^ tail_[i]) * 0x100000001b3ull;
  return h ^ (h >> 31);
}

int DigestRest(int fd, OptionsDigest* digest, uint64_t* bytes) {
  return ReadChunks(fd, [&](std::string_view block) {
    digest->Update(block);
    *bytes += block.size();
  });
}

bool ReadOptionTable(const std::filesystem::path& table, uint64_t size, const std::function<bool(uint64_t)>& same,
                     OptionStore::Parts* parts) {
  // The data folder's own file, by its path (the folder the user named, and the table's
  // name, not followed if a link): it only stands for options.json while its digest does.
  const int fd = ::open(table.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct CloseAtEnd {
    int fd;
    ~CloseAtEnd() { ::close(fd); }
  } closing{fd};
  struct stat st {};
  Header h;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ReadExactly(fd, &h, sizeof h)) return false;
  const Header expected;
  if (std::memcmp(h.mark, expected.mark, sizeof h.mark) != 0 || h.rowSize != expected.rowSize ||
      h.textSize != expected.textSize || h.fileSize != size || !same(h.digest))
    return false;
  // The header counts with its own digest zero.
  const uint64_t written = std::exchange(h.own, 0);
  OptionsDigest own;
  own.Update(BytesOf(h));
  // The sections' sizes add up to the file's: nothing is read past what is there.
  const uint64_t room = static_cast<uint64_t>(st.st_size) - sizeof h;
  if (static_cast<uint64_t>(st.st_size) < sizeof h || h.options > room / sizeof(StoredOption) ||
      h.allowed > room / sizeof(OptionText) || h.texts > room || h.nodeBytes > room || h.indexBytes > room ||
      h.nodes == 0 || h.nodes > room ||
      h.options * sizeof(StoredOption) + h.allowed * sizeof(OptionText) + h.texts + h.nodeBytes + h.indexBytes !=
          room ||
      h.options >= OptionText::kSetText || h.nodes >= INT32_MAX)
    return false;
  parts->options.resize(h.options);
  parts->texts.resize(h.texts);
  parts->allowed.resize(h.allowed);
  std::string nodes(h.nodeBytes, '\0');
  LargeText index(h.indexBytes, '\0');
  if (!ReadExactly(fd, parts->options.data(), h.options * sizeof(StoredOption), &own) ||
      !ReadExactly(fd, parts->texts.data(), h.texts, &own) ||
      !ReadExactly(fd, parts->allowed.data(), h.allowed * sizeof(OptionText), &own) ||
      !ReadExactly(fd, nodes.data(), nodes.size(), &own) || !ReadExactly(fd, index.data(), index.size(), &own) ||
      own.Final() != written || !GetNodes(nodes, h.nodes, parts) ||
      !parts->byName.FromBytes(index, static_cast<uint32_t>(h.options)))
    return false;
  for (const OptionText& t : parts->allowed)
    if (!Within(t, h.texts)) return false;
  for (const StoredOption& o : parts->options)
    if (!Within(o.name, h.texts) || !Within(o.defaultText, h.texts) || !Within(o.value, h.texts) ||
        uint64_t{o.allowed} + o.allowedCount > h.allowed || o.group < -1 ||
        static_cast<uint64_t>(int64_t{o.group} + 1) > h.nodes)
      return false;
  return true;
}

void WriteOptionTable(const std::filesystem::path& table, uint64_t size, uint64_t digest,
                      const OptionStore::Parts& parts) {
  std::string nodes;
  PutNodes(parts.nodes, &nodes);
  Header h;
  h.fileSize = size;
  h.digest = digest;
  h.options = parts.options.size();
  h.texts = parts.texts.size();
  h.allowed = parts.allowed.size();
  h.nodes = parts.nodes.size();
  h.nodeBytes = nodes.size();
  h.indexBytes = parts.byName.Bytes().size();
  auto bytes = [](const auto& list) {
    return std::string_view(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(list[0]));
  };
  const std::string_view body[] = {bytes(parts.options), std::string_view(parts.texts), bytes(parts.allowed),
                                   std::string_view(nodes), parts.byName.Bytes()};
  OptionsDigest own;
  own.Update(BytesOf(h));
  for (std::string_view part : body) own.Update(part);
  h.own = own.Final();
  // By its path, in the data folder the user named; the writer never follows a link at
  // its name.
  WriteFileSafely(table, [&](int fd) {
    if (int e = WriteAll(fd, BytesOf(h))) return e;
    for (std::string_view part : body)
      if (int e = WriteAll(fd, part)) return e;
    return 0;
  });
}

}  // namespace sim
