/*
 * Hands the command line to run_zkreset, whose result becomes the exit status.
 */
#include "zkreset.h"

int main(int argc, char *argv[]) {
    return run_zkreset(argc, argv);
}
