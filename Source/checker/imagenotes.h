#ifndef JOGO_IMAGENOTES_H
#define JOGO_IMAGENOTES_H

// What jogo-check says of an image file beside the game's own line: why one
// that did not load could not (its format as its first bytes tell, cut short
// or damaged, a format the browser build does not decode, a name that says
// another format), and what one that loaded will do wrong elsewhere. Only
// the image's own bytes are looked at.

#include <string>
#include <vector>

// Why the plain file `name` did not load as an image, one note a line; the
// first says what the file is.
std::vector<std::string> imageFaultNotes(const std::string& name);

// For an image that loaded: its content is of another format than its name
// says (a JPEG named `.png`), or, natively, of a format the browser build
// does not decode. Looks at its first bytes only.
std::vector<std::string> imageWarnings(const std::string& name);

#endif
