// The web page's one module holds both programs. Which one runs is the name
// the page starts it by, its argv[0] (the module's thisProgram), as a
// multi-call program is chosen by the name it is called by; each then sees
// its own arguments, input and files, as it does on its own.
#include "zkcfg.h"
#include "zkreset.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
    const char *name = argc > 0 ? argv[0] : "";
    if (std::strcmp(name, "zkreset") == 0) {
        return run_zkreset(argc, argv);
    }
    if (std::strcmp(name, "zkcfg") == 0) {
        return run_zkcfg(argc, argv);
    }
    std::fprintf(stderr, "zktools: started as \"%s\", not as zkreset or zkcfg\n", name);
    return 2;
}
