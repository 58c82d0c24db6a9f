/*
 * Makes a randomly named folder, enters it, and on destruction goes back and deletes it. The
 * working directory belongs to the whole process, so nested objects must end in reverse order.
 */
#include "scratch.h"

#include <filesystem>
#include <random>
#include <stdexcept>

ScratchDir::ScratchDir() {
    mPrevious = std::filesystem::current_path().string();
    // A new folder of a random name, made by us alone: create_directory says
    // whether it was there already.
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int tries = 0; mPath.empty() && tries < 100; ++tries) {
        const std::filesystem::path candidate = temp / ("jogo-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            mPath = candidate.string();
        }
    }
    if (mPath.empty()) {
        throw std::runtime_error("cannot make a scratch folder in " + temp.string());
    }
    std::filesystem::create_directory(mPath + "/data");
    std::filesystem::current_path(mPath);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The folder is left before it is removed, as Windows refuses to delete a current directory.
    // The error_code overloads keep filesystem errors from throwing here.
    std::filesystem::current_path(mPrevious, ignored);
    std::filesystem::remove_all(mPath, ignored);
}
