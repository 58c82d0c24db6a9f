// The stage checker: the fuzzed bytes are three data files at once, separated
// by NUL bytes: data/fase1.txt, data/enemy.txt (which the stage may name) and
// data/pc_1.txt; a part left out is a missing file. They sit beside the small
// images and valid enemy file of the scratch data/ folder. The whole command
// runs on the folder, with its report and a map written to data/map.png.
//
// The checker installs its own read watcher: a fault of the game's readers
// must never reach the target as the targets' FatalExit, and nothing else
// may escape the command either.

#include "checkcommand.h"
#include "fuzz_support.h"
#include "stagecheck.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parts, each checked on its own: a name may start right after a NUL.
    std::vector<std::pair<const uint8_t*, size_t>> parts;
    size_t start = 0;
    while (parts.size() < 3 && start <= size) {
        size_t end = start;
        while (end < size && data[end] != 0) {
            ++end;
        }
        if (!namesStayInScratch(data + start, end - start)) {
            return -1;
        }
        parts.push_back({data + start, end - start});
        start = end + 1;
    }
    const char* const files[] = {"data/fase1.txt", "data/enemy.txt", "data/pc_1.txt"};
    for (size_t i = 0; i < 3; ++i) {
        if (i < parts.size()) {
            writeInput(files[i], parts[i].first, parts[i].second);
        } else {
            std::remove(files[i]);
        }
    }
    std::srand(1);
    std::string name = "jogo-check";
    std::string map = "--map=data/map.png";
    std::string folder = ".";
    std::vector<char*> argv = {name.data(), folder.data()};
    if (size % 8 == 0) {
        argv.push_back(map.data());
    }
    std::ostringstream out, err;
    const int status = jogoCheckMain(static_cast<int>(argv.size()), argv.data(), out, err);
    if (status < 0 || status > 2 || out.str().find("jogo-check: ") == std::string::npos) {
        std::fprintf(stderr, "fuzz_check: status %d, report:\n%s%s", status, out.str().c_str(),
                     err.str().c_str());
        std::abort();
    }
    return 0;
}
