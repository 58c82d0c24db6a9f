#include "checks.h"

#include "cursor.h"

bool webpIsWhole(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
    // "RIFF", the file's size, "WEBP", the first chunk's name, then its size.
    uint32_t chunk = 0;
    return in.skip(16) && in.le32(chunk) && chunk <= in.left();
}
