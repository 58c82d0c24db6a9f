"""Lays out the Windows build for players: a folder, its zip, and an installer.

    python3 tools/windows/package.py --build build/windows --out build/windows-package

The folder jogo-<version>-windows-x86_64/ holds the three programs, the DLLs
they load (found by reading their imports, from the libraries' prefix and
the cross compiler's own folders), the stage under data/, the icon, a short
read-me and the licences; the zip holds that folder, and jogo-<version>-setup.exe
(NSIS, tools/windows/jogo.nsi) installs the same files for the current user.
Standard library only, besides the cross compiler's objdump and strip, and
makensis.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import zipfile

from ico import write_ico

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
HOST = "x86_64-w64-mingw32"
PROGRAMS = ["jogo.exe", "jogo-demo.exe", "jogo-check.exe"]
# Windows' own DLLs, never shipped.
SYSTEM_DLL = re.compile(
    r"^(kernel32|user32|gdi32|winmm|advapi32|shell32|ole32|oleaut32|msvcrt|ws2_32|comdlg32|"
    r"imm32|version|dxguid|ddraw|dinput|dinput8|dsound|setupapi|shlwapi|bcrypt|"
    r"api-ms-win-.*|ucrtbase)\.dll$",
    re.IGNORECASE,
)


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(jogo VERSION ([0-9.]+)", f.read()).group(1)


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    sys.exit(f"package.py: {name} is not in {build}/CMakeCache.txt: run make windows first")


def imports(path):
    out = subprocess.run([f"{HOST}-objdump", "-p", path], check=True, capture_output=True,
                         text=True).stdout
    return re.findall(r"DLL Name: (\S+)", out)


def gcc_folders():
    """The cross compiler's own runtime folders (libgcc, libstdc++, winpthread)."""
    found = []
    for tool in (f"{HOST}-gcc", f"{HOST}-g++"):
        out = subprocess.run([tool, "-print-search-dirs"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.startswith("libraries: ="):
                found += [os.path.normpath(p) for p in line[len("libraries: ="):].split(":")]
    return found + [f"/usr/{HOST}/lib", f"/usr/{HOST}/bin"]


def needed_dlls(programs, folders):
    """Every DLL the programs load, transitively, that is not Windows' own."""
    seen = {}
    todo = list(programs)
    while todo:
        for name in imports(todo.pop()):
            if SYSTEM_DLL.match(name) or name.lower() in seen:
                continue
            path = next((os.path.join(d, name) for d in folders
                         if os.path.isfile(os.path.join(d, name))), None)
            if path is None:
                sys.exit(f"package.py: {name}, which the programs load, is nowhere in {folders}")
            seen[name.lower()] = path
            todo.append(path)
    return sorted(seen.values())


README = """Jogo {version} for Windows (64-bit)
==================================

A small top-down action game: steer your ship with the arrow keys over
scenery that scrolls down the window; touch an enemy and you both explode.
Escape quits.

Playing
  Double-click jogo.exe. It plays the stage in the data folder beside it.

Your own stage
  A stage is a folder holding data\\fase1.txt and data\\pc_1.txt (and the
  files they name). Drop the stage folder on jogo.exe, or run
      jogo.exe C:\\path\\to\\mystage
  jogo.exe --watch mystage  plays on while you edit the stage, reloading it
  when you save; jogo.exe --start-at 40 mystage starts 40 s into it.
  Check a stage from a command prompt:  jogo-check.exe C:\\path\\to\\mystage

What the game says
  Started from a command prompt, the game writes its lines there, and
  the prompt waits for it. Started otherwise, it writes them into stdout.txt and
  stderr.txt in this folder (each removed when it stays empty), or, where
  this folder cannot be written, in %LOCALAPPDATA%\\Jogo; when it stops on
  an error (a broken stage), a message box says the error and names the file.

Installing and removing
  The installer puts the game into a folder of its own: a folder that
  already holds other files gets a new folder Jogo inside it. The
  uninstaller removes exactly the files the installer wrote; one you changed
  stays, and so does anything you added. Installing a newer version over
  this one keeps a stage file you changed beside the new one, as
  "fase1 (yours).txt".

jogo-demo.exe is a small collision demo: three images bounce about the
window; any key ends it.

The licences of the game and of the libraries it uses are in licences\\.
"""


def build_folder(build, out, name):
    prefix = cache_value(build, "JOGO_WINDOWS_PREFIX")
    folder = os.path.join(out, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    programs = [os.path.join(build, p) for p in PROGRAMS]
    for p in programs:
        if not os.path.isfile(p):
            sys.exit(f"package.py: {p} is missing: run make windows first")
        shutil.copy2(p, folder)
    for dll in needed_dlls(programs, [os.path.join(prefix, "bin")] + gcc_folders()):
        shutil.copy2(dll, folder)
    # Debugging symbols stay in the build: a player's download is a third the size.
    shipped = [os.path.join(folder, f) for f in os.listdir(folder) if f.endswith((".exe", ".dll"))]
    subprocess.run([f"{HOST}-strip", "--strip-unneeded"] + shipped, check=True)
    shutil.copytree(os.path.join(ROOT, "data"), os.path.join(folder, "data"))
    icons = os.path.join(ROOT, "packaging", "icons")
    write_ico([os.path.join(icons, s, "jogo.png") for s in os.listdir(icons)],
              os.path.join(folder, "jogo.ico"))
    with open(os.path.join(folder, "README.txt"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write(README.format(version=version()))
    licences = os.path.join(folder, "licences")
    os.makedirs(licences)
    shutil.copy2(os.path.join(ROOT, "packaging", "copyright"), os.path.join(licences, "jogo.txt"))
    for source, text in licence_files(prefix):
        shutil.copy2(source, os.path.join(licences, text))
    # winpthread, the DLL the C++ runtime uses, from the cross compiler's runtime.
    shutil.copy2("/usr/share/doc/mingw-w64-x86-64-dev/copyright",
                 os.path.join(licences, "mingw-w64-runtime.txt"))
    return folder


def licence_files(prefix):
    """The libraries' licences, as their builds left them in the prefix."""
    kept = os.path.join(prefix, "licences")
    if not os.path.isdir(kept):
        return []
    return [(os.path.join(kept, n), n) for n in sorted(os.listdir(kept))]


def write_zip(folder, out):
    path = folder + ".zip"
    base = os.path.dirname(folder)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for top, dirs, files in os.walk(folder):
            dirs.sort()
            for f in sorted(files):
                full = os.path.join(top, f)
                z.write(full, os.path.relpath(full, base))
    return path


def packaging_value(name):
    """PUBLISHER or HOMEPAGE as packaging/CMakeLists.txt, their one home, sets them."""
    with open(os.path.join(ROOT, "packaging", "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r'set\(JOGO_%s "([^"<]*[^ "<])' % name, f.read()).group(1)


def running_name():
    """The name the programs hold while they run (their entry's kRunningName)."""
    path = os.path.join(ROOT, "Source", "platform", "windows", "entry.cpp")
    with open(path, encoding="utf-8") as f:
        return re.search(r'kRunningName\[\] = L"([^"]+)"', f.read()).group(1)


def shipped_files(folder):
    """Every file of the folder, relative, with `\\` between folders, folders first."""
    found = []
    for top, dirs, files in os.walk(folder):
        dirs.sort()
        rel = os.path.relpath(top, folder)
        for f in sorted(files):
            found.append(f if rel == "." else os.path.join(rel, f).replace("/", "\\"))
    return found


def write_file_list(folder, out):
    """The installer's list (tools/windows/jogo.nsi includes it): each file the
    installer writes and its uninstaller removes, and the folders it makes.
    A file of the stage (under data\\) that the player changed is kept
    beside the new one; the programs and the rest are replaced."""
    files = shipped_files(folder)
    install, uninstall = ["!macro JOGO_INSTALL_FILES"], ["!macro JOGO_UNINSTALL_FILES"]
    outdir = None
    for name in files:
        folder_of = name.rpartition("\\")[0]
        if folder_of != outdir:
            outdir = folder_of
            install.append('  SetOutPath "$INSTDIR%s"' % ("\\" + outdir if outdir else ""))
        install.append('  StrCpy $R5 "%s"' % name)
        if name.startswith("data\\"):
            stem, ext = os.path.splitext(name)
            install += ['  StrCpy $R6 "%s"' % stem, '  StrCpy $R7 "%s"' % ext,
                        "  Call KeepTheirs"]
        install += ['  File "%s"' % os.path.join(folder, name.replace("\\", "/")),
                    "  Call Record"]
        uninstall += ['  StrCpy $R5 "%s"' % name, "  Call un.RemoveShipped"]
    folders = sorted({n.rpartition("\\")[0] for n in files if "\\" in n})
    parents = set()
    for f in folders:
        parts = f.split("\\")
        parents |= {"\\".join(parts[:i]) for i in range(1, len(parts) + 1)}
    removal = ["!macro JOGO_UNINSTALL_FOLDERS"]
    removal += ['  RMDir "$INSTDIR\\%s"' % f for f in sorted(parents, key=lambda f: (-f.count("\\"), f))]
    path = os.path.join(out, "files.nsh")
    with open(path, "w", encoding="utf-8") as f:
        for block in (install, uninstall, removal):
            f.write("\n".join(block + ["!macroend", ""]))
    size_kb = (sum(os.path.getsize(os.path.join(folder, n.replace("\\", "/"))) for n in files)
               + 1023) // 1024
    return path, size_kb


def write_installer(folder, out):
    setup = os.path.join(out, f"jogo-{version()}-setup.exe")
    files, size_kb = write_file_list(folder, out)
    subprocess.run(["makensis", "-V2", "-INPUTCHARSET", "UTF8",
                    f"-DVERSION={version()}", f"-DSOURCE={folder}", f"-DOUTFILE={setup}",
                    f"-DFILES={files}", f"-DSIZE_KB={size_kb}",
                    f"-DPUBLISHER={packaging_value('MAINTAINER')}",
                    f"-DADDRESS={packaging_value('HOMEPAGE')}",
                    f"-DRUNNING={running_name()}",
                    os.path.join(HERE, "jogo.nsi")], check=True)
    return setup


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the Windows build folder")
    parser.add_argument("--out", required=True, help="where the package goes")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    folder = build_folder(os.path.abspath(args.build), out, f"jogo-{version()}-windows-x86_64")
    print(write_zip(folder, out))
    print(write_installer(folder, out))


if __name__ == "__main__":
    main()
