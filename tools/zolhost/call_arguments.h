// What a call hands a routine: each argument built from its word of a runner line as its
// parameter's kind takes it (host/routines.def), and the call refused, naming both
// parameters, when a length, capacity or count the line gives disagrees with the text,
// buffer or array it is tied to: a routine reads and writes as far as it is told.  What
// is handed over is kept for the session, since the module may keep it.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tools/zolhost/arguments.h"
#include "tools/zolhost/call_table.h"

namespace sim {
class Sim;
}

namespace zolhost {

// A record given by field: where it is, or the cell that points to it.
struct GivenRecord {
  const host::RecordLayout* layout = nullptr;
  void* cell = nullptr;
  bool throughCell = false;
  void* Record() const { return throughCell ? *static_cast<void**>(cell) : cell; }
};

class CallArguments {
 public:
  explicit CallArguments(sim::Sim& host) : host_(host) {}

  // What the routine may have written, to print after the call.
  struct Out {
    size_t argument = 0;
    void* at = nullptr;
    std::string handle;  // the name a handle out is kept under
    GivenRecord record;  // a record given by field
    std::string before;  // and how it printed before the call
  };

  // Builds the routine's arguments from `given`, one word per parameter, into `words`,
  // and lists in `outs` what to print after the call.  Empty, or why the call is refused:
  // "argument 3 (titleLength) ...".
  std::string Build(const calls::Routine& routine, std::span<const Word> given, uint64_t* words,
                    std::vector<Out>& outs);

  // Calls routine `number` with the words Build made, and answers its result.  A control
  // class's create routine called into a window of the host, with a place for the control,
  // is called through the host, which makes the control through it as it makes any of that
  // class: the host knows the control (a later step may name it) and takes it down with
  // its window.
  int64_t Call(int64_t number, const calls::Routine& routine, RoutineEntry entry, const uint64_t* words);

  // What the routine wrote, a line each ("  name: value"); the handles it stored are
  // kept under their names from then on.
  std::string Written(const calls::Routine& routine, const std::vector<Out>& outs);

  // What routines handed over in the records given by field (a loaded folder's items,
  // their texts) is the caller's: given back before the host counts what is left.
  void ReleaseGivenRecords();

  // The most bytes buffer:N gives.
  static constexpr int64_t kLargestBuffer = 1 << 20;

 private:
  // What one argument hands over: the bytes at its pointer, and of those the text's.
  struct Handed {
    bool given = false;
    int64_t bytes = 0;
    int64_t text = 0;
  };
  // A handle a routine stored, with the type it was stored as.
  struct KeptHandle {
    uintptr_t value = 0;
    std::string type;
  };

  static std::string Disagreement(const calls::Routine& r, size_t i, size_t t, const uint64_t* words,
                                  const Handed* handed);
  std::string Argument(const calls::Param& p, const Word& w, uint64_t& word, Handed& handed, std::vector<Out>& outs);
  std::string Field(int width, std::string_view text, uint64_t& word, Handed& handed);
  std::string RecordArgument(const calls::Param& p, std::string_view text, uint64_t& word, Handed& handed,
                             std::vector<Out>& outs);
  void* KeepBlock(const void* from, size_t size);
  uint64_t Keep(const void* from, size_t size) { return reinterpret_cast<uintptr_t>(KeepBlock(from, size)); }

  sim::Sim& host_;
  std::vector<std::unique_ptr<char[]>> kept_;
  std::map<std::string, KeptHandle> handles_;
  std::vector<GivenRecord> given_;
};

}  // namespace zolhost
