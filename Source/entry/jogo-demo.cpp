// The collision demo's process entry.
#include "sprite.h"

int main(int argc, char* argv[]) {
    return xmain(argc, argv);
}
