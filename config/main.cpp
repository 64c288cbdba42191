/*
 * Hands the command line to run_zkcfg and returns its status.
 */
#include "zkcfg.h"

int main(int argc, char *argv[]) {
    return run_zkcfg(argc, argv);
}
