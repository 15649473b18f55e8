// A module header that reaches a floor above it.
#include "host/records.h"
#include "explorer/explorer_window.h"
