"""The commands the README and Making stages give for a checkout, run as
written: from a copy of a checkout's layout (the shipped data/ at its root,
the programs under build/release/, a stage of the maker's own in mystage/),
each command must play, or check, the stage the docs say it does.
"""

import os
import re
import shutil
import tempfile
import unittest

from harness import CHECK, GAME, SOURCE_DIR
from test_game import GameTestCase

DOCS = ["README.md", os.path.join("docs", "making-stages.md")]
SHIPPED_ENEMIES = 43
OWN_ENEMIES = [1000, 2000, 3000]  # mystage's, so its enemy count tells it apart
IGNORED = "jogo: ignored 'mystage': "


def checkout_commands():
    """Every command the docs give for a checkout: code lines and `spans`
    that run something under build/release/, their comments left out."""
    found = []
    for doc in DOCS:
        with open(os.path.join(SOURCE_DIR, doc)) as f:
            text = f.read()
        lines = [l.strip() for l in text.splitlines() if l.startswith("    ")]
        spans = re.findall(r"`([^`\n]+)`", text)
        for command in lines + spans:
            command = command.split(" #")[0].strip()
            if re.match(r"(cd \S+ && )?(\.\./)?build/release/jogo", command) and \
                    command not in found:
                found.append(command)
    return found


class DocsCommandsTest(GameTestCase):
    def checkout(self):
        """A folder laid out as a checkout after make run, with mystage/."""
        root = tempfile.mkdtemp(prefix="jogo-checkout-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        os.symlink(os.path.join(SOURCE_DIR, "data"), os.path.join(root, "data"))
        os.makedirs(os.path.join(root, "build", "release"))
        for name, program in [("jogo", GAME), ("jogo-check", CHECK)]:
            os.symlink(program, os.path.join(root, "build", "release", name))
        stage = self.small_game(enemies=OWN_ENEMIES)
        shutil.copytree(stage.root, os.path.join(root, "mystage"))  # `cd mystage && ../` works
        return root

    def run_as_written(self, root, command):
        """The command through the shell, from the checkout's root; the last
        program takes the shell's place (its window is found by its pid)."""
        parts = command.rsplit("&& ", 1)
        script = parts[0] + "&& exec " + parts[1] if len(parts) == 2 else "exec " + command
        return self.start("/bin/sh", root, args=["-c", script])

    def test_the_docs_commands_for_a_checkout_work_as_written(self):
        commands = checkout_commands()
        for expected in ["build/release/jogo --watch --start-at 40 mystage",
                         "build/release/jogo-check mystage",
                         "cd mystage && ../build/release/jogo",
                         "build/release/jogo mystage"]:
            self.assertIn(expected, commands)
        root = self.checkout()
        for command in commands:
            with self.subTest(command):
                program = self.run_as_written(root, command)
                named = "mystage" in command
                if "jogo-check" in command:
                    self.assertExitsCleanly(program, timeout=60)
                    self.assertRegex(program.lines()[-1], r"jogo-check: 0 errors, .* %d enemies, "
                                     % (len(OWN_ENEMIES) if named else SHIPPED_ENEMIES))
                    continue
                # Named beside --watch or --start-at, or entered: mystage plays;
                # named alone, the shipped stage does, and the folder is said
                # to have been ignored; not named, the shipped stage, quietly.
                own = named and ("--watch" in command or "--start-at" in command or
                                 command.startswith("cd mystage"))
                program.wait_line("Loaded NPCS: %d" % (len(OWN_ENEMIES) if own
                                                        else SHIPPED_ENEMIES), timeout=60)
                if "--watch" in command:
                    program.wait_line(r"Playtest:: watching \d+ files")
                if "--start-at 40" in command:
                    program.wait_line(r"Playtest:: starting at 40000 ms, 3 enemies already out")
                program.wait_line("UI:: inicializacao ok")
                program.open_window()
                self.xvfb.key("Escape")
                self.assertExitsCleanly(program)
                if own or not named:
                    self.assertNotIn("ignored", program.stderr())
                else:
                    self.assertEqual(program.stderr().count(IGNORED), 1, program.stderr())
                    self.assertTrue(program.stderr().startswith(IGNORED), program.stderr())


if __name__ == "__main__":
    unittest.main()
