/*
 * Program entry point that passes the arguments to vesk::runVesk and returns its exit code.
 */
#include "app/startup.h"

int main(int argc, char **argv) {
    return vesk::runVesk(argc, argv);
}
