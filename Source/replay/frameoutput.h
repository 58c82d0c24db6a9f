#ifndef JOGO_FRAMEOUTPUT_H
#define JOGO_FRAMEOUTPUT_H

// What a frame of the game puts out, as a recording keeps it and a replay
// checks it: the lines it printed, and where the ship is.

#include <iosfwd>
#include <streambuf>
#include <string>
#include <vector>

class Control;

// Copies everything written to a stream on to where it went before, and
// keeps the lines written meanwhile (the game's lines of a frame). The
// stream writes as before when it ends. A stream without a buffer, which
// drops what it is given, keeps dropping it.
class LineTap : public std::streambuf {
  public:
    explicit LineTap(std::ostream& stream);
    ~LineTap() override;
    LineTap(const LineTap&) = delete;
    LineTap& operator=(const LineTap&) = delete;

    // The whole lines written since the last call, without their ends.
    std::vector<std::string> take();

  protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    void keep(char c);

    std::ostream& mStream;
    std::streambuf* mOut;
    std::string mLine;
    std::vector<std::string> mLines;
};

// Where the first ship is, in whole pixels, as the collision test sees it.
void shipPixel(Control& control, int& x, int& y);

#endif
