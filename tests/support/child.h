#ifndef JOGO_TEST_CHILD_H
#define JOGO_TEST_CHILD_H

// Runs code that may end the process in a child process and reports how it
// ended and what it wrote on each stream, so a test can check the exact line
// on the exact stream.

#include <functional>
#include <string>

struct ChildResult {
    bool exited = false; // false: killed by a signal
    int status = -1;     // the exit status, or the signal number
    std::string out;     // everything written on standard output
    std::string err;     // everything written on standard error
};

// A body that returns normally ends the child with status 0.
ChildResult runChild(const std::function<void()>& body);

// Runs `command` with the shell and gives what it wrote on standard output;
// `status` gets pclose's answer, 0 for a command that exited with 0 (-1 when
// it could not be started).
std::string commandOutput(const std::string& command, int& status);

// In a child: ends it once it has used `cpuSeconds` of processor time of its
// own (SIGXCPU: a reader that loops), however busy the machine is with other
// work, or after two minutes of the clock (SIGALRM: one that blocks, as an
// open of a FIFO would). A loaded machine slows the child but never ends it.
void limitChildTime(unsigned cpuSeconds);

#endif
