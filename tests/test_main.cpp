// Fills the static tables once for every test, as start-up does.
#include <gtest/gtest.h>

#include "position/position.h"

int main(int argc, char **argv) {
    initTables();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
