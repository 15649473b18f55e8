#include "simhost/alpha/alpha.h"
