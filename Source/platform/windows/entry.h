#ifndef JOGO_WINDOWS_ENTRY_H
#define JOGO_WINDOWS_ENTRY_H

/* What each Windows program does before its own main, and as it ends.
 *
 * The arguments: the wide command line, as UTF-8, so that a folder named in
 * any script (фаза, 关卡) is found whatever the system's code page.
 *
 * The output, for the game and the demo (`windowed`):
 * - started from a console (a prompt that shares its console with them):
 *   their lines go to that console and the prompt waits for them;
 * - their output sent into a file or a pipe: it stays there;
 * - otherwise (a double-click, a shortcut): into stdout.txt and stderr.txt
 *   beside the program, or, where that folder cannot take them, in the
 *   player's own folder %LOCALAPPDATA%\Jogo; each is removed at the end when
 *   it stayed empty. A program that then ends with a status other than 0
 *   shows its last line in a message box that names the file holding the
 *   full text.
 * jogo-check's output stays where it was started; when it is alone in its
 * console window (a double-click, a folder dropped on it), it waits for
 * Enter before the window closes.
 * Ctrl+C or Ctrl+Break in the console a program was started from ends it at
 * once with the status Windows gives a program its console stopped
 * (STATUS_CONTROL_C_EXIT), on every system that runs it.
 * Text written to a console is written as wide characters, so every name
 * reads as it is, whatever the console's code page.
 *
 * Every program holds a named object while it runs (kRunningName in
 * entry.cpp), by which the installer knows a game is running.
 *
 * The windowed programs then start SDL (its millisecond counter runs) and
 * end it at exit, as SDL's own main wrapper does, which they no longer use. */

#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs `programMain` with the arguments as UTF-8 and ends the process with
 * its status. */
int windowsEntry(int argc, wchar_t* argv[], int (*programMain)(int, char**), int windowed);

#ifdef __cplusplus
}
#endif

#endif
