#include "host/records.h"
