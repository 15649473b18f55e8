#include "simhost/registry/registry_file.h"
