#include "scratch.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

ScratchDir::ScratchDir() {
    mPrevious = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "jogo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    mPath = pattern;
    std::filesystem::create_directory(mPath + "/data");
    std::filesystem::current_path(mPath);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::current_path(mPrevious, ignored);
    std::filesystem::remove_all(mPath, ignored);
}
