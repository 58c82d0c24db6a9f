#ifndef JOGO_TEST_SDLFORMAT_H
#define JOGO_TEST_SDLFORMAT_H

#include "imagedecode.h"

#include <SDL_video.h>

#include <optional>
#include <string>

// The format SDL_image's IMG_Load would decode `bytes`, named with
// `extension`, as: its own probes (IMG_isPNG, ...) in its own order, a ".tga"
// name first. Nothing when no probe accepts the file.
//
// A probe reads a header field from a file too short to hold it as far as
// the bytes go, and keeps whatever its variable held for the rest: `00 00 01`
// may be called an icon, `00 00 02` a cursor, although no decoder can make
// anything of three bytes. Such an answer is a guess about the file, not
// what SDL_image does with it: sameOutcomeAsSdlImage judges that.
std::optional<eImageFormat> formatSdlImagePicks(const std::string& bytes,
                                                const std::string& extension);

// Empty when the game's loader and SDL_image's IMG_Load do the same with a
// file holding `bytes` named with `extension`: both refuse it, or both decode
// it to the same picture (size, and every pixel's colour and alpha).
// Otherwise says what differs. `ours` is what the game's LoadImage gave for
// the file (null when it refused), and stays the caller's. SDL_image reads
// the file as from disk, through the platform's decode call: a read past its
// end gets nothing, where SDL's own memory reader would leave the reader's
// buffer as it was and a decoder would make a picture of whatever was there.
//
// It runs SDL_image's own decoders on the bytes, without the format table
// and the structure walks the game puts before them: give it bytes the table
// and SDL_image's probes disagree about (a short header), or sound files.
std::string sameOutcomeAsSdlImage(const std::string& bytes, const std::string& extension,
                                  const SDL_Surface* ours);

#endif
