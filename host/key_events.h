// Keys pressed on the Explorer's node-list control: what the host hands the key handlers,
// the content-view item they read, and where the user's key actions live in the registry.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/records.h"
#include "host/windows.h"

// The key event is an attribute list: entry 0's value is the key character (a view handler
// reads its low byte, a folder handler its low 16 bits), entry 1's value the item's 1-based
// row in the content view (view handlers) or the node's NodeRecord* (tree handlers).
inline constexpr int32_t KeyEventEntries = 2;
inline constexpr size_t KeyEventCharacterAt = 0 * sizeof(ControlAttribute) + offsetof(ControlAttribute, value);
inline constexpr size_t KeyEventItemAt = 1 * sizeof(ControlAttribute) + offsetof(ControlAttribute, value);
static_assert(KeyEventCharacterAt == 16 && KeyEventItemAt == 48);

// The row the content view answers to message 44: its cells in column order.  Kinds 1 to 3
// and the host-folder list all have the name first, the type third and the path fourth.
struct ContentViewItem {
  TextItem name;
  TextItem second;  // the size, or what the list shows there
  TextItem type;    // an 8-byte blank-padded type
  TextItem path;
};
static_assert(offsetof(ContentViewItem, name) + offsetof(TextItem, length) == 0);
static_assert(offsetof(ContentViewItem, name) + offsetof(TextItem, text) == 8);
static_assert(offsetof(ContentViewItem, type) + offsetof(TextItem, length) == 32);
static_assert(offsetof(ContentViewItem, type) + offsetof(TextItem, text) == 40);
static_assert(offsetof(ContentViewItem, path) + offsetof(TextItem, length) == 48);
static_assert(offsetof(ContentViewItem, path) + offsetof(TextItem, text) == 56);
inline constexpr int32_t ContentViewItemCells = 4;

// CORE\EXPLORER\KEYEVENTS\<kind>\<type>, value <KEY>: the action, a format of at most this size.
inline constexpr char KeyEventsMembersKey[] = "CORE\\EXPLORER\\KEYEVENTS\\MEMBERS";
inline constexpr char KeyEventsEntriesKey[] = "CORE\\EXPLORER\\KEYEVENTS\\ENTRIES";
inline constexpr char KeyEventsFilesKey[] = "CORE\\EXPLORER\\KEYEVENTS\\FILES";
inline constexpr int32_t KeyActionCapacity = 300;
