/* A player's Ctrl+C in a console, for the Windows tests: wine's console on a
 * terminal takes a typed Ctrl+C as a plain key, so this sends the console's
 * own Ctrl+C, as Windows' console does when the key is pressed.
 *
 *   console_ctrl_c PROGRAM [ARGUMENTS...]
 *
 * Starts PROGRAM in this console, as a prompt does; waits for a line on the
 * console's input (the test's cue: the program is where it wants it); sends
 * Ctrl+C to every program of the console, this one excepted (it ignores it,
 * as a prompt does); waits for PROGRAM to end and prints "status: 0x%08lx"
 * with its exit status. Exit status 0 once that line is printed, 2 when
 * PROGRAM cannot be started, 1 when anything else fails. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

/* The command line after this program's own name. */
static wchar_t* commandAfterOwnName(void) {
    wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"') {
            ++line;
        }
        if (*line == L'"') {
            ++line;
        }
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t') {
            ++line;
        }
    }
    while (*line == L' ' || *line == L'\t') {
        ++line;
    }
    return line;
}

static int waitForALine(void) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t key[64];
    DWORD read = 0;
    while (ReadConsoleW(in, key, 64, &read, NULL) && read > 0) {
        if (key[read - 1] == L'\r' || key[read - 1] == L'\n') {
            return 1;
        }
    }
    return 0;
}

/* This program outlives the Ctrl+C it sends, as a prompt does. A handler,
 * not SetConsoleCtrlHandler(NULL, TRUE): that one the program would inherit. */
static BOOL WINAPI outlive(DWORD event) {
    return event == CTRL_C_EVENT;
}

int main(void) {
    wchar_t* command = commandAfterOwnName();
    if (*command == L'\0') {
        fprintf(stderr, "usage: console_ctrl_c PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    SetConsoleCtrlHandler(outlive, TRUE);
    STARTUPINFOW start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    PROCESS_INFORMATION child;
    if (!CreateProcessW(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &start, &child)) {
        fprintf(stderr, "console_ctrl_c: cannot start the program (error %lu)\n", GetLastError());
        return 2;
    }
    if (!waitForALine()) {
        fprintf(stderr, "console_ctrl_c: no line on the console\n");
        return 1;
    }
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        fprintf(stderr, "console_ctrl_c: no Ctrl+C sent (error %lu)\n", GetLastError());
        return 1;
    }
    DWORD status = 0;
    if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(child.hProcess, &status)) {
        fprintf(stderr, "console_ctrl_c: the program's end not seen (error %lu)\n", GetLastError());
        return 1;
    }
    printf("status: 0x%08lx\n", status);
    fflush(stdout);
    return 0;
}
