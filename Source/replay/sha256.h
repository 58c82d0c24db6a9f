#ifndef JOGO_SHA256_H
#define JOGO_SHA256_H

// SHA-256 (FIPS 180-4) of a run of bytes, as 64 lowercase hexadecimal digits:
// the identity of a stage's file in a replay. Plain integer arithmetic, so
// every build gives the same digest.

#include <cstddef>
#include <string>

std::string sha256Hex(const void* data, size_t size);

inline std::string sha256Hex(const std::string& bytes) {
    return sha256Hex(bytes.data(), bytes.size());
}

#endif
