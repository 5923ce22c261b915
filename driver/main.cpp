#include "driver.h"

int main(int argc, char **argv) {
    startEngine(argc, argv);
    return runMainLoop();
}
