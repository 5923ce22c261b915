#include "driver.h"

EngineState engine = {
    -1, 32, 30000, 1, 0, 5, 0, 0, 0, 0, 0, {0},
};
