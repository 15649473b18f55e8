#include "properties/pages.h"
#include "explorer_nodes/host_folders.h"
