/*
 * Reads groups of icon numbers from a text file and serves them as a flat table of entries
 * pointing at zero-ended icon lists. The constructor parses the file, builds the table and defines
 * the routine; a call to the routine then goes through the current Sim to Answer, which hands out
 * the prepared storage without copying it. SetGroups rebuilds that storage, so a table answered
 * earlier must not be used afterwards.
 */
#include "simhost/siblings/icon_table.h"
#include "simhost/siblings/siblings.h"

#include <cstdlib>
#include <sstream>

#include "simhost/nodes/nodes.h"

namespace sim {

namespace {

Status IconRoutine(const IconGroupEntry** table) {
  if (!table) {
    Sim::Current().Fault("ZOLZGRP called without the address of the table");
    return StatusFailed;
  }
  return Sim::Current().area<IconTable>().Answer(table);
}

// Takes the whole word or nothing: "12x" fails because strtoll stops before its end. Ten
// characters are enough for 2147483647 and too few to overflow a long long. `out` is written only
// on success.
bool ReadNumber(const std::string& word, int64_t low, int64_t high, int64_t* out) {
  if (word.empty() || word.size() > 10) return false;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (end != word.c_str() + word.size() || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

bool ParseIconTable(const std::string& text, std::vector<IconTable::Group>* out, int* line, std::string* reason) {
  std::istringstream in(text);
  std::string row;
  *line = 0;
  out->clear();
  while (std::getline(in, row)) {
    ++*line;
    if (!row.empty() && row.back() == '\r') row.pop_back();
    const size_t first = row.find_first_not_of(" \t");
    if (first == std::string::npos || row[first] == '#') continue;
    const size_t colon = row.find(':');
    int64_t id = 0;
    if (colon == std::string::npos ||
        !ReadNumber(row.substr(first, row.find_last_not_of(" \t", colon - 1) + 1 - first), 1, INT32_MAX, &id)) {
      *reason = "a group needs its number and a colon";
      return false;
    }
    if (out->size() == static_cast<size_t>(IconTableMaxGroups)) {
      *reason = "more than " + std::to_string(IconTableMaxGroups) + " groups";
      return false;
    }
    // Neither a group id nor an icon number can be 0, since 0 ends the entries and each icon list.
    IconTable::Group g{static_cast<uint32_t>(id), {}};
    std::istringstream icons(row.substr(colon + 1));
    std::string word;
    while (icons >> word) {
      int64_t icon = 0;
      if (!ReadNumber(word, 1, CustomIconFirst - 1, &icon)) {
        *reason = "an icon number from 1 to " + std::to_string(CustomIconFirst - 1) + " was expected: " + word;
        return false;
      }
      g.icons.push_back(static_cast<int32_t>(icon));
    }
    out->push_back(std::move(g));
  }
  return true;
}

IconTable::IconTable(Sim& sim) : sim_(sim) {
  std::string text;
  if (sim.ReadDataFile("icons.txt", &text)) {
    int line = 0;
    std::string reason;
    std::vector<Group> groups;
    // A table that cannot be read is left out: the selector then has no icons to offer.
    if (ParseIconTable(text, &groups, &line, &reason))
      groups_ = std::move(groups);
    else
      sim.ReportDataProblem({sim.DataFilePath("icons.txt"), line, reason, false});
  }
  Build();
  sim.area<Nodes>().DefineRoutine("ZOLZGRP", reinterpret_cast<RoutineEntry>(&IconRoutine));
}

void IconTable::SetGroups(std::vector<Group> groups, bool ended) {
  groups_ = std::move(groups);
  ended_ = ended;
  Build();
}

void IconTable::Remove() { sim_.area<Nodes>().RemoveRoutine("ZOLZGRP"); }

// The entries take their pointers in a second loop, once every list has its closing 0 and will
// grow no more. Groups 5 with icons 7 and 8 give the list 7, 8, 0 and the entries 5 and 0.
void IconTable::Build() {
  lists_.clear();
  entries_.clear();
  for (const Group& g : groups_) {
    lists_.push_back(g.icons);
    lists_.back().push_back(0);
  }
  for (size_t i = 0; i < groups_.size(); ++i) entries_.push_back(IconGroupEntry{groups_[i].id, 0, lists_[i].data()});
  if (ended_) entries_.push_back(IconGroupEntry{0, 0, nullptr});
}

Status IconTable::Answer(const IconGroupEntry** table) {
  *table = noTable_ || entries_.empty() ? nullptr : entries_.data();
  sim_.Record("routine", "ZOLZGRP answers " + (*table ? "a table of " + std::to_string(groups_.size()) + " groups"
                                                       : std::string("no table")));
  return 0;
}

void standins::InstallZOLZGRP(Sim& sim) { sim.area<IconTable>(); }

}  // namespace sim
