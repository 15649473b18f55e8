#pragma once
#include "host/context.h"

namespace zolzu2 {
extern RoutineVector g_routineVector;
}
