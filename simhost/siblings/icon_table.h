// The host's icon routine "ZOLZGRP ": it answers the icon table of the data's icons.txt
// (one group a line, "group-id: icon icon ..."), at most 20 groups ended by a null entry.
// A test may give it groups of its own, leave the end out, answer no table, or take the
// routine away.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/icons.h"
#include "simhost/core/sim.h"

namespace sim {

class IconTable : public Area {
 public:
  explicit IconTable(Sim& sim);

  struct Group {
    uint32_t id = 0;
    std::vector<int32_t> icons;
  };
  // The groups the routine answers from now on; without the end no null entry follows
  // the last group.
  void SetGroups(std::vector<Group> groups, bool ended = true);
  const std::vector<Group>& groups() const { return groups_; }
  // The routine answers a null table.
  void AnswerNoTable(bool none) { noTable_ = none; }
  // The routine can no longer be loaded by its name.
  void Remove();

  Status Answer(const IconGroupEntry** table);

 private:
  void Build();

  Sim& sim_;
  std::vector<Group> groups_;
  bool ended_ = true;
  bool noTable_ = false;
  std::vector<std::vector<int32_t>> lists_;  // each group's icons and its 0
  std::vector<IconGroupEntry> entries_;
};

// Reads an icon table file; false with the line and the reason of the first bad line.
bool ParseIconTable(const std::string& text, std::vector<IconTable::Group>* out, int* line, std::string* reason);

}  // namespace sim
