/*
 * Runs a one-shot command, or else the engine's main loop.
 */
#include "driver.h"

int main(int argc, char **argv) {
    const int status = runCommandLine(argc, argv);
    // -1 means no such command: play.
    if (status >= 0) return status;
    startEngine(argc, argv);
    return runMainLoop();
}
