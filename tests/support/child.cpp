/*
 * Forks a child to run a body and gathers its end and its output in a ChildResult. Both streams go
 * to temporary files opened before the fork, which the parent reads only after waitpid returns. A
 * separate helper runs a shell command through a pipe.
 */
#include "child.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string slurp(FILE* f) {
    std::string text;
    // Parent and child share one file offset, left at the end of what the child wrote.
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(f);
    return text;
}

} // namespace

ChildResult runChild(const std::function<void()>& body) {
    // Text still buffered at the fork would be copied into the child and turn up in its captured
    // output.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        throw std::runtime_error("no temporary file for the child's streams");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        body();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        // Skips the atexit handlers and static destructors inherited from the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ChildResult result;
    result.exited = WIFEXITED(status);
    // exit(3) gives exited true and status 3; SIGKILL gives false and 9.
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
}

void limitChildTime(unsigned cpuSeconds) {
    // The hard limit a second later: past it the kernel kills outright.
    const rlimit cpu = {cpuSeconds, cpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    alarm(120 + cpuSeconds);
}

std::string commandOutput(const std::string& command, int& status) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return "";
    }
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, n);
    }
    status = pclose(pipe);
    return text;
}
