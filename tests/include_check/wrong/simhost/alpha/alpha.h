#include "simhost/beta/beta.h"
#include "module/text.h"
