// The whole run of zkcfg, from its command line to its exit status: the
// program's main, and the web page's module, call it.
#pragma once

int run_zkcfg(int argc, char *argv[]);
