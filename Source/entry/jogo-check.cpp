// The stage checker's process entry. It opens no window: it needs no display
// and leaves SDL's video driver alone.
#include "checkcommand.h"

#include <iostream>

int main(int argc, char* argv[]) {
    return jogoCheckMain(argc, argv, std::cout, std::cerr);
}
