// Keys of the user's registry that one change rewrites, kept so that the change is stored
// whole or not at all, whichever host call is refused and from whichever call on, and so
// that a change cut off before its end (its session killed) is found and told.
//
// Keep first holds the stage's path (HostRegistryHold) for as long as this object lives:
// one change at a time, among all sessions, stages keys, and a stage met while it is held
// belongs to no change that still runs: a change cut off left it.  Keep then reads each
// key and, before anything changes, makes the stage, a key of the user's registry that
// nothing else names, with a numbered slot for each key, even one that does not exist: its
// value Key names the key's path, and below it lies the key's copy when it existed, and
// the levels above it that did not are noted.  The change then writes its keys with any
// calls but HostRegistryRenameKey and HostRegistryDeleteKey; Drop removes the stage, the
// change's last call.  Restore, after any refusal (Drop's too), puts the keys back as they
// were with only those two: each copy renamed over what was written, the stage deleted,
// and the keys and levels the change made deleted, the deepest first.  A service the host
// refuses from some call on has thus refused the change, never its undoing.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "module/host_resources.h"

namespace zolzu2 {

class KeptUserKeys {
 public:
  explicit KeptUserKeys(SessionHandle caller);

  // Each a key path below the user's root.  On a refusal, Restore takes back what was made.
  // StatusRegistryBusy when another session's change holds the stage; StatusTargetExists,
  // and StageLeft, when a stage is there already: a change cut off before its end left
  // it, the only copy of the keys as they were before that change, so it stays as it is
  // and this change makes nothing.
  Status Keep(std::span<const std::string> paths);
  bool StageLeft() const { return stageLeft_; }
  // The change is whole, or nothing but the stage was written: the copies go.
  Status Drop();
  // The keys as they were; the host's first refusal, 0 when all went back.
  Status Restore();

 private:
  struct Key {
    std::string path;
    std::string leaf;  // its last name as stored, for the copy; empty when it did not exist
    std::string slot;  // the stage's key made for it
    bool copied = false;
    std::vector<std::string> missing;  // levels above it the user's registry lacked
  };
  SessionHandle caller_;
  RegistryHold hold_;
  std::vector<Key> keys_;
  bool staged_ = false;
  bool stageLeft_ = false;
};

}  // namespace zolzu2
