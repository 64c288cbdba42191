// The whole run of zkreset, from its command line to its exit status: the
// program's main, and the web page's module, call it.
#pragma once

int run_zkreset(int argc, char *argv[]);
