// The host's own files are input.  A step note, a description, a catalog's seed and
// journal, a library's settings and the data folder's filerefs, each in a form the host
// never writes (a note naming another member or kind, a file outside, no identity; a
// huge sparse file; a folder, link or fifo at its name; a note from a copied folder), is
// refused and named, and no other member's file changes.  A change cut off is finished
// or undone in a folder that comes back under another device number, and left as it is,
// named, in a copy; a catalog's database copied with its log beside it takes the log
// along; and a full disk neither refuses a delete or a rename nor leaves a catalog the
// host wrote unreadable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "tests/support/catalog_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zolhost_session.h"

namespace {

namespace fs = std::filesystem;
using zoltest::ZolhostSession;

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string Described(const std::string& label) { return R"({"table": {"label": ")" + label + R"("}})"; }

std::string Seed(const std::string& entry) {
  return R"({"entries": [{"name": ")" + entry + R"(", "type": "SOURCE", "lines": ["x"]}]})";
}

// A file's identity as a note of the second version names it ("device inode"), and as
// one of the third ("device inode size seconds nanoseconds").
std::string Id2(const fs::path& file) {
  struct stat st{};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}
std::string Id3(const fs::path& file) {
  struct stat st{};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return Id2(file) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
         std::to_string(st.st_mtim.tv_nsec);
}
std::string Note2(const std::string& body) { return "zolstep 2\n" + body; }

// What a folder holds, below it: each file's bytes (a large one's size), or what it is.
// A database's log and index, and the writer's temporaries, come and go with the sessions
// that use them: only what is no file at their names counts.
using Held = std::map<std::string, std::string>;
Held HeldIn(const fs::path& folder) {
  Held out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::file_status s = it->symlink_status();
    const std::string name = fs::relative(it->path(), folder).string();
    if (fs::is_regular_file(s) &&
        (sim::db::IsDatabaseCompanion(name) || sim::IsWriterTemporary(it->path().filename().string())))
      continue;
    if (fs::is_symlink(s)) out[name] = "link to " + fs::read_symlink(it->path()).string();
    else if (fs::is_fifo(s)) out[name] = "fifo";
    else if (fs::is_directory(s)) out[name] = "folder";
    // A catalog's database changes as it is opened (its log turned on): its name counts.
    else if (it->path().extension() == std::string(".") + sim::kCatalogStoreExtension) out[name] = "database";
    else if (fs::file_size(it->path()) > (1u << 20)) out[name] = "size " + std::to_string(fs::file_size(it->path()));
    else out[name] = zoltest::ReadFile(it->path());
  }
  return out;
}

// A session of the host in this process: the problems it names, as "file: reason".
std::string Problems(const sim::Sim& host) {
  std::string out;
  for (const sim::DataProblem& p : host.DataProblems()) out += p.file + ": " + p.reason + "\n";
  return out;
}

class OwnFiles : public ::testing::Test {
 protected:
  fs::path root() const { return fs::path(dir_.Path()); }
  // A data folder of two libraries: SALES with tables P, Q (and a VIEW Q), R (without a
  // description), Y, a catalog SHAPES and a file of the user's; ARCHIVE with a table A.
  fs::path MakeData(const std::string& name) {
    const fs::path data = root() / name, sales = data / "libraries/sales";
    for (const char* t : {"p", "q", "y"}) {
      Write(sales / (std::string(t) + ".zoldat"), std::string(t) + " rows");
      Write(sales / (std::string(t) + ".zoldat.json"), Described(sim::Upper(t)));
    }
    Write(sales / "q.zolview", "view");
    Write(sales / "r.zoldat", "r rows");
    Write(sales / "q.txt", "mine");
    Write(sales / "shapes.zolcat", Seed("OLD"));
    Write(data / "libraries/archive/a.zoldat", "a rows");
    Write(data / "libraries/archive/a.zoldat.json", Described("A"));
    // A first session makes the catalog's database, and whatever else a start makes.
    sim::Sim first(sim::SimOptions{data.string()});
    first.area<sim::Libraries>().Find("SALES")->Members();
    return data;
  }
  zoltest::TempFolder dir_;
};

// Each of the host's own files in a form the host never writes is refused and named (on
// standard error, and in the refusal of a change of the member a note is named after),
// and nothing in the data folder changes: the file itself is left as it is.
TEST_F(OwnFiles, EveryFileOfTheHostsOwnInABadFormIsRefusedNamedAndChangesNothing) {
  using Put = std::function<void(const fs::path& data, const fs::path& sales)>;
  struct Form {
    const char* name;
    std::string file;  // below the data folder
    Put put;
    const char* member = nullptr;  // SALES's DATA member whose delete is refused, naming the file
  };
  const std::string p = ".p.zoldat.zolstep";
  auto note = [](const std::string& text) {
    return [text](const fs::path&, const fs::path& sales) {
      std::string placed = text;
      // "@name" stands for the identity of that file of SALES, "@@name" for a third
      // version's.
      for (size_t at; (at = placed.find('@')) != std::string::npos;) {
        const bool third = placed.compare(at, 2, "@@") == 0;
        const size_t from = at + (third ? 2 : 1), end = placed.find_first_of(" \n", from);
        const fs::path file = sales / placed.substr(from, end - from);
        placed.replace(at, end - at, third ? Id3(file) : Id2(file));
      }
      return placed;
    };
  };
  auto noteAt = [&](const std::string& name, const std::string& text) -> Put {
    return [name, made = note(text)](const fs::path& data, const fs::path& sales) {
      Write(sales / name, made(data, sales));
    };
  };
  auto sparse = [](const fs::path& data, const std::string& file) {
    const int fd = ::open((data / file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{100} << 30), 0);  // 100 GB, none of it on disk
    ::close(fd);
  };
  auto huge = [&](const std::string& file) -> Put {
    return [file, sparse](const fs::path& data, const fs::path&) { sparse(data, file); };
  };
  auto fifo = [](const std::string& file) -> Put {
    return [file](const fs::path& data, const fs::path&) { ASSERT_EQ(::mkfifo((data / file).c_str(), 0644), 0); };
  };
  auto folder = [](const std::string& file) -> Put {
    return [file](const fs::path& data, const fs::path&) { fs::create_directories(data / file); };
  };
  // A link to a note that would remove P's description, were it followed.
  auto link = [&](const std::string& file) -> Put {
    return [file, made = note(Note2("delete p.zoldat 1 1\nother p.zoldat.json - @p.zoldat.json\n.\n"))](
               const fs::path& data, const fs::path& sales) {
      Write(data / "elsewhere.zolstep", made(data, sales));
      fs::create_symlink(data / "elsewhere.zolstep", data / file);
    };
  };
  // The same files in another folder: a data folder copied after a kill has the note of
  // the original's files.
  auto copied = [](const std::string& name, const std::string& body,
                   const std::function<void(const fs::path&)>& cut = nullptr) -> Put {
    return [=](const fs::path& data, const fs::path& sales) {
      const fs::path original = data.parent_path() / (data.filename().string() + ".original");
      fs::copy(sales, original, fs::copy_options::recursive);
      std::string text = body;
      for (size_t at; (at = text.find('@')) != std::string::npos;) {
        const size_t end = text.find_first_of(" \n", at);
        text.replace(at, end - at, Id2(original / text.substr(at + 1, end - at - 1)));
      }
      if (cut) cut(sales);
      Write(sales / name, text);
    };
  };
  const std::string in = "libraries/sales/";
  const Form forms[] = {
      // Step notes.
      {"a note at a name no member has, naming member Y", in + ".x.zoldat.zolstep",
       noteAt(".x.zoldat.zolstep",
              Note2("copy y.zoldat @y.zoldat undescribed\nother y.zoldat.json - @y.zoldat.json\n.\n"))},
      {"a note of DATA Q naming the VIEW Q", in + ".q.zoldat.zolstep",
       noteAt(".q.zoldat.zolstep", Note2("delete q.zoldat 1 1\nother q.zolview - @q.zolview\n.\n")), "Q"},
      {"a note of P writing Y's description", in + p,
       noteAt(p, Note2("copy y.zoldat @y.zoldat described\n.\n" + Described("Forged"))), "P"},
      {"a rename of P onto the member R", in + p,
       noteAt(p, Note2("rename p.zoldat r.zoldat @r.zoldat\nother p.zoldat.json r.zoldat.json @p.zoldat.json\n.\n")),
       "P"},
      {"a note moving the user's own file", in + ".q.zoldat.zolstep",
       noteAt(".q.zoldat.zolstep",
              Note2("rename q.zoldat r.zoldat @r.zoldat\nother q.txt r.zoldat.json @q.txt\n.\n")),
       "Q"},
      {"a note naming a file outside its folder", in + p,
       noteAt(p, Note2("delete p.zoldat 1 1\nother ../archive/a.zoldat.json - 1 1\n.\n")), "P"},
      {"a note of identity zero", in + p, noteAt(p, Note2("copy p.zoldat 0 0 described\n.\n" + Described("Forged"))),
       "P"},
      {"a third version's note of another length than its head says", in + p,
       noteAt(p, "zolstep 3 20\ndelete p.zoldat @@p.zoldat\n.\n"), "P"},
      {"a note of P naming a description of another case, which is no member's", in + p,
       [&](const fs::path& data, const fs::path& sales) {
         Write(sales / "P.zoldat.json", Described("Not P's"));
         noteAt(p, Note2("copy p.zoldat @p.zoldat described\nother P.zoldat.json - @P.zoldat.json\n.\n" +
                         Described("P")))(data, sales);
       },
       "P"},
      {"a note naming more files than a member has", in + p,
       [&](const fs::path& data, const fs::path& sales) {
         std::string others;
         for (int i = 0; i < 17; ++i) {
           std::string name = "p.zoldat.json";
           for (int bit = 0; bit < 6; ++bit)
             if (i & (1 << bit)) name[2 + bit] = static_cast<char>(std::toupper(name[2 + bit]));
           others += "other " + name + " - 1 1\n";
         }
         noteAt(p, Note2("delete p.zoldat 1 1\n" + others + ".\n"))(data, sales);
       },
       "P"},
      {"a huge sparse note", in + p, huge(in + p), "P"},
      {"a folder at a note's name", in + p, folder(in + p), "P"},
      {"a link at a note's name", in + p, link(in + p), "P"},
      {"a fifo at a note's name", in + p, fifo(in + p), "P"},
      {"a rename cut off whose file's place was taken since", in + ".s.zoldat.zolstep",
       [&](const fs::path& data, const fs::path& sales) {
         const std::string text = note(Note2(
             "rename p.zoldat s.zoldat @p.zoldat\nother p.zoldat.json s.zoldat.json @p.zoldat.json\n.\n"))(data, sales);
         fs::rename(sales / "p.zoldat", sales / "s.zoldat");
         Write(sales / "s.zoldat.json", Described("Someone else's"));
         Write(sales / p, text);
         Write(sales / ".s.zoldat.zolstep", text);
       },
       "S"},
      {"a first version's delete from a copied folder, cut before its first step", in + p,
       copied(p, "zolstep 1\ndelete p.zoldat @p.zoldat\n"), "P"},
      {"a rename from a copied folder, cut between its steps", in + p,
       copied(p, Note2("rename p.zoldat s.zoldat @p.zoldat\nother p.zoldat.json s.zoldat.json @p.zoldat.json\n.\n"),
              [](const fs::path& sales) { fs::rename(sales / "p.zoldat.json", sales / "s.zoldat.json"); }),
       "P"},
      {"a note of P in another case than the library writes its notes", in + ".P.zoldat.zolstep",
       noteAt(".P.zoldat.zolstep", Note2("delete p.zoldat 1 1\nother p.zoldat.json - @p.zoldat.json\n.\n"))},
      {"another member's description linked hard at a note's name", in + p,
       [p](const fs::path&, const fs::path& sales) { fs::create_hard_link(sales / "y.zoldat.json", sales / p); },
       "P"},
      {"a note naming a file whose name holds a NUL byte", in + p,
       noteAt(p, Note2("delete p.zoldat 1 1\nother y.zoldat.json" + std::string(1, '\0') + "p.zoldat.json - 1 1\n.\n")),
       "P"},
      // The other files of a library's folder.
      {"a huge sparse description", in + "p.zoldat.json", huge(in + "p.zoldat.json")},
      {"a huge sparse seed", in + "big.zolcat", huge(in + "big.zolcat")},
      {"a link at a catalog's database, to another library's", in + "shapes.zolcatdb",
       [](const fs::path& data, const fs::path& sales) {
         fs::rename(sales / "shapes.zolcatdb", data / "libraries/archive/other.zolcatdb");
         fs::create_symlink(data / "libraries/archive/other.zolcatdb", sales / "shapes.zolcatdb");
       }},
      {"a fifo at a catalog's log", in + "shapes.zolcatdb-wal", fifo(in + "shapes.zolcatdb-wal")},
      {"a folder at a catalog's journal", in + "shapes.zolcatdb-journal", folder(in + "shapes.zolcatdb-journal")},
      {"a huge sparse library settings file", in + ".library.json", huge(in + ".library.json")},
      {"a fifo at a library settings file", in + ".library.json", fifo(in + ".library.json")},
      {"a link at a library settings file", in + ".library.json",
       [in](const fs::path& data, const fs::path&) {
         Write(data / "settings.json", R"({"readOnly": false})");
         fs::create_symlink(data / "settings.json", data / in / ".library.json");
       }},
      // The data folder's own.
      {"a huge sparse filerefs file", "filerefs.json", huge("filerefs.json")},
      {"a folder at the filerefs file", "filerefs.json", folder("filerefs.json")},
      {"a huge sparse message catalog", "messages.txt", huge("messages.txt")},
  };
  int round = 0;
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    const fs::path data = MakeData("data" + std::to_string(++round)), sales = data / "libraries/sales";
    f.put(data, sales);
    const Held before = HeldIn(data / "libraries");
    const std::string file = (data / f.file).string();
    std::string problems;
    {
      sim::Sim host(sim::SimOptions{data.string()});
      sim::Libraries& libraries = host.area<sim::Libraries>();
      for (const char* libref : {"SALES", "ARCHIVE"})
        if (sim::Library* library = libraries.Find(libref)) library->Members();
      if (f.member) {
        sim::Library* library = libraries.Find("SALES");
        sim::Member* member = libraries.FindMember(*library, "DATA", f.member);
        ASSERT_NE(member, nullptr);
        EXPECT_TRUE(StatusIs(libraries.DeleteMember(*library, *member), StatusMemberStepLeft));
        const std::vector<std::string> named = host.TakeStatusNames(StatusMemberStepLeft);
        EXPECT_EQ(named.size() == 3 ? named[1] : "", file);
      }
      problems = Problems(host);
    }
    EXPECT_NE(problems.find(file), std::string::npos) << problems;
    EXPECT_EQ(HeldIn(data / "libraries"), before);
  }
}

// The note a kill left as it would be after the folder came back under another device
// number: each identity's device one more, the head's length counted again.
std::string Remounted(const std::string& note) {
  std::istringstream in(note);
  std::string line, body;
  std::getline(in, line);  // the head
  while (std::getline(in, line)) {
    std::vector<std::string> words;
    std::istringstream split(line);
    for (std::string w; split >> w;) words.push_back(w);
    const size_t device = words.empty()                                        ? 0
                          : words[0] == "rename" || words[0] == "other"        ? 3
                          : words[0] == "copy" || words[0] == "delete"         ? 2
                          : words[0] == "replaces"                             ? 1
                                                                               : 0;
    if (device && device < words.size()) {
      words[device] = std::to_string(std::stoull(words[device]) + 1);
      line.clear();
      for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    }
    body += line + "\n";
    if (line == ".") break;
  }
  body += std::string(std::istreambuf_iterator<char>(in), {});
  std::string head;
  for (size_t length = 0; head.size() + body.size() != length;) {
    length = head.size() + body.size();
    head = "zolstep 3 " + std::to_string(length) + "\n";
  }
  return head + body;
}

// A change cut off by a kill, in a data folder that then comes back under another device
// number (a disk mounted again), is finished or undone as in the folder it was cut in; in
// a copy of the folder, whose files are all others, its note is left as it is and named,
// and nothing changes: no member left without its description, no catalog made again of
// the seed the change had moved.
TEST_F(OwnFiles, AChangeCutOffIsMadeWholeInAFolderMountedAgainAndLeftInACopy) {
  auto explorer = [](const char* library, const char* member, std::vector<std::string> then) {
    std::vector<std::string> steps = {"submit \"EXPROOT LIB=" + std::string(library) + "\"",
                                      "select \"" + std::string(member) + "\" in list#1"};
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
  };
  auto rename = [&](const char* member) {
    return explorer("SALES", member,
                    {"command \"RENAME\"", "type \"MOVED\" in entry#1", "press \"OK\"", "close"});
  };
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    const char* stop;
    const char* library;                 // whose folder is looked at
    std::vector<std::string> notes;      // the notes the kill leaves
    Held mounted;                        // what the folder mounted again holds after the next use
  };
  const std::string data = "q rows", sales = Described("Q"), old = "old rows", archive = Described("Old");
  const Case cases[] = {
      {"a table's rename, its description moved", rename("Q"), "renameat2 q.zoldat", "sales",
       {".q.zoldat.zolstep", ".moved.zoldat.zolstep"},
       {{"q.zoldat", data}, {"q.zoldat.json", sales}, {"shapes.zolcat", Seed("OLD")}, {"shapes.zolcatdb", "database"}}},
      {"a catalog's rename, its seed moved", rename("SHAPES"), "renameat2 shapes.zolcatdb", "sales",
       {".shapes.zolcat.zolstep", ".moved.zolcat.zolstep"},
       {{"q.zoldat", data}, {"q.zoldat.json", sales}, {"shapes.zolcat", Seed("OLD")}, {"shapes.zolcatdb", "database"}}},
      {"a table's copy over another, its data in place", 
       explorer("SALES", "Q", {"command \"COPYSELS\"", "close", "submit \"EXPROOT LIB=ARCHIVE\"",
                               "command \"PASTESELS\"", "answer ok", "close"}),
       "renameat q.zoldat.json", "archive", {".q.zoldat.zolstep"}, {{"q.zoldat", data}, {"q.zoldat.json", sales}}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path cut = root() / ("cut" + std::to_string(++round)), folder = cut / "libraries" / c.library;
    Write(cut / "libraries/sales/q.zoldat", data);
    Write(cut / "libraries/sales/q.zoldat.json", sales);
    Write(cut / "libraries/sales/shapes.zolcat", Seed("OLD"));
    Write(cut / "libraries/archive/q.zoldat", old);
    Write(cut / "libraries/archive/q.zoldat.json", archive);
    {
      // The catalog's database made first: its making is no step of the change.
      sim::Sim first(sim::SimOptions{cut.string()});
      first.area<sim::Libraries>().Find("SALES")->Members();
    }
    {
      ZolhostSession session(cut.string(), c.stop);
      session.Feed(c.steps);
      ASSERT_TRUE(session.WaitStopped()) << c.stop;
      session.Kill();
    }
    for (const std::string& note : c.notes) ASSERT_TRUE(fs::exists(folder / note)) << note;
    // A copy: every file another, none of them the note's.
    const fs::path copy = root() / ("copy" + std::to_string(round)), copied = copy / "libraries" / c.library;
    fs::copy(cut, copy, fs::copy_options::recursive);
    const Held before = HeldIn(copied);
    {
      sim::Sim host(sim::SimOptions{copy.string()});
      host.area<sim::Libraries>().Find(sim::Upper(c.library))->Members();
      const std::string problems = Problems(host);
      for (const std::string& note : c.notes)
        EXPECT_NE(problems.find((copied / note).string()), std::string::npos) << problems;
    }
    EXPECT_EQ(HeldIn(copied), before);
    // Mounted again: the same files under another device number.
    for (const std::string& note : c.notes) Write(folder / note, Remounted(zoltest::ReadFile(folder / note)));
    {
      sim::Sim host(sim::SimOptions{cut.string()});
      host.area<sim::Libraries>().Find(sim::Upper(c.library))->Members();
      EXPECT_EQ(Problems(host), "");
    }
    EXPECT_EQ(HeldIn(folder), c.mounted);
  }
}

// A catalog's database dragged as a host file while entries are still in its log (a
// live session's, or the log a killed one left) is copied with them; one whose log
// cannot be taken in is refused, saying why.
TEST_F(OwnFiles, ACatalogCopiedWithItsLogBesideItTakesTheLogAlong) {
  const fs::path data = root() / "data", files = root() / "files";
  Write(root() / "made/libraries/made/shapes.zolcat", Seed("OLD"));
  { sim::Sim(sim::SimOptions{(root() / "made").string()}).area<sim::Libraries>().Find("MADE")->Members(); }
  const fs::path db = root() / "made/libraries/made/shapes.zolcatdb";
  fs::create_directories(data / "libraries/dst");
  fs::create_directories(files / "live");
  fs::copy_file(db, files / "live/shapes.zolcatdb");
  // A live session: its change is in the log, not yet in the database's file.
  std::string problem;
  std::unique_ptr<sim::CatalogStore> live =
      sim::CatalogStore::Open(files / "live/shapes.zolcatdb", false, 1000, &problem);
  ASSERT_NE(live, nullptr) << problem;
  sim::StoredEntry entry;
  entry.name = "NEW";
  entry.type = "SOURCE";
  entry.lines.push_back("y");
  ASSERT_EQ(live->Insert(entry), 0);
  ASSERT_GT(fs::file_size(files / "live/shapes.zolcatdb-wal"), 0u);
  // A killed one's: the files as it left them.
  fs::create_directories(files / "killed");
  for (const char* f : {"shapes.zolcatdb", "shapes.zolcatdb-wal", "shapes.zolcatdb-shm"})
    fs::copy_file(files / "live" / f, files / "killed" / f);
  fs::create_directories(files / "bad/shapes.zolcatdb-wal");
  fs::copy_file(db, files / "bad/shapes.zolcatdb");
  ZolhostSession session(data.string());
  auto drop = [&](const char* from, bool replace) {
    std::vector<std::string> steps = {
        "command \"EXPROOT DIR=" + (files / from).string() + "\"",
        "\"My Favorite Folders\": row drag \"shapes.zolcatdb\" in list#1 onto \"DST\" in \"Libraries\": list#1"};
    if (replace) steps.push_back("answer ok");
    steps.insert(steps.end(), {"\"My Favorite Folders\": close", "catalog DST.SHAPES"});
    return zoltest::JoinedBoxes(session.Steps(steps));
  };
  session.Steps({"submit \"EXPROOT\""});
  // As a new member, then over it.
  for (const char* from : {"live", "killed"}) {
    SCOPED_TRACE(from);
    const std::string out = drop(from, std::string(from) == "killed");
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_NE(out.find("catalog: DST.SHAPES, 2 entries"), std::string::npos) << out;
    EXPECT_NE(out.find("NEW.SOURCE"), std::string::npos) << out;
  }
  const std::string out = drop("bad", true);
  EXPECT_NE(out.find("[return-code] 0x8001c031"), std::string::npos) << out;
  session.Steps({"close"});
  EXPECT_EQ(session.Wait(), 0);
  // The live session's files are as it keeps them: nothing was written back into them.
  EXPECT_GT(fs::file_size(files / "live/shapes.zolcatdb-wal"), 0u);
}

// A full disk (here a file size limit below what a log's index takes, 32 KB, and then no
// room for a byte): a catalog the host writes is whole, said to be written, and read by
// the next session; a delete of a member with a description, and a rename, are made
// without a note, whole.
TEST_F(OwnFiles, AFullDiskNeitherRefusesADeleteOrARenameNorLeavesACatalogUnreadable) {
  const fs::path data = MakeData("data"), sales = data / "libraries/sales";
  struct rlimit kept{};
  ::getrlimit(RLIMIT_FSIZE, &kept);
  auto limit = [&](rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = kept;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  };
  auto heal = [&] {
    ::setrlimit(RLIMIT_FSIZE, &kept);
    ::signal(SIGXFSZ, SIG_DFL);
  };
  ASSERT_LT(fs::file_size(sales / "shapes.zolcatdb"), 32767u);
  {
    sim::Sim host(sim::SimOptions{data.string()});
    sim::Libraries& libraries = host.area<sim::Libraries>();
    sim::Library* from = libraries.Find("SALES");
    sim::Library* to = libraries.Find("ARCHIVE");
    limit(32767);
    const Status copied = libraries.CopyMember(*from, *libraries.FindMember(*from, "CATALOG", "SHAPES"), *to, "SHAPES");
    heal();
    EXPECT_EQ(copied, 0);
    limit(0);
    const Status deleted = libraries.DeleteMember(*from, *libraries.FindMember(*from, "DATA", "P"));
    const Status renamed = libraries.RenameMember(*from, *libraries.FindMember(*from, "DATA", "Q"), "MOVED");
    heal();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(renamed, 0);
  }
  // Read while the disk is still full.
  limit(32767);
  std::vector<std::string> copy;
  {
    sim::Sim host(sim::SimOptions{data.string()});
    sim::Libraries& libraries = host.area<sim::Libraries>();
    sim::Library* archive = libraries.Find("ARCHIVE");
    sim::Member* shapes = libraries.FindMember(*archive, "CATALOG", "SHAPES");
    if (auto entries = shapes ? libraries.Entries(*shapes) : std::nullopt)
      for (const sim::CatalogEntry& e : *entries) copy.push_back(e.name);
  }
  heal();
  EXPECT_EQ(copy, std::vector<std::string>{"OLD"});
  std::vector<std::string> listed;
  {
    sim::Sim host(sim::SimOptions{data.string()});
    sim::Libraries& libraries = host.area<sim::Libraries>();
    for (const char* libref : {"SALES", "ARCHIVE"})
      for (sim::Member& m : libraries.Find(libref)->Members()) {
        std::string text = std::string(libref) + " " + m.type.str() + " " + m.name.str();
        if (!m.Unreadable().empty()) text += " unreadable: " + m.Unreadable();
        if (auto entries = libraries.Entries(m))
          for (const sim::CatalogEntry& e : *entries) text += " " + e.name;
        if (m.Description()) text += " label " + m.Description()->label;
        listed.push_back(text);
      }
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"SALES CATALOG SHAPES OLD", "SALES DATA MOVED label Q",
                                              "SALES DATA R", "SALES DATA Y label Y", "SALES VIEW Q",
                                              "ARCHIVE CATALOG SHAPES OLD", "ARCHIVE DATA A label A"}));
  for (const std::string& name : zoltest::NamesIn(sales)) EXPECT_EQ(name.find("zolstep"), std::string::npos) << name;
}

}  // namespace
