// A host variable as the host describes it to whoever stores values into it.
#pragma once
#include <cstdint>

#include "host/callbacks.h"
#include "host/status.h"

enum HostVariableType : uint8_t { VariableNumeric = 1, VariableCharacter = 2 };

struct HostVariable {
  uint8_t type;  // HostVariableType
  uint8_t reserved[3];
  int32_t length;            // character: bytes of storage
  void* storage;             // character: the bytes; numeric: a double
  CallbackHandle informat;   // numeric: reads a text into a number; null: the host's own reading
  int32_t width;             // informat width, 0 for the text's length
  int32_t decimals;          // informat decimals
};

// An informat routine: (text, length, width, decimals, &value) -> status.
using HostInformat = Status(const char* text, int32_t length, int32_t width, int32_t decimals, double* value);
