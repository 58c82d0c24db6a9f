"""The collision demo, jogo-demo: run from the checkout (its data/test.png and
data/pr.png), it bounces three sprites over black until a key is pressed."""

import os
import shutil
import struct
import unittest

from harness import SOURCE_DIR, E2ETestCase, hold_for, wait_until

BLACK_TOL = 8


def png_area(name):
    with open(os.path.join(SOURCE_DIR, "data", name), "rb") as f:
        width, height = struct.unpack(">II", f.read(24)[16:24])
    return width * height


# Two copies of test.png and one pr.png: what the demo can cover at once.
SPRITES_AREA = 2 * png_area("test.png") + png_area("pr.png")


class DemoTest(E2ETestCase):
    # The demo never frees its images; LeakSanitizer's verdict on that is
    # test_exits_clean_under_the_sanitizers' alone, so the other tests can say
    # what they check about behaviour.
    def demo(self, cwd=SOURCE_DIR, leaks=False):
        return super().demo(cwd, leaks=leaks)

    def open(self, **kwargs):
        demo = self.demo(**kwargs)
        demo.wait_line("80")
        demo.open_window()
        return demo

    def wait_moving(self, demo, what):
        """Waits until the picture changes: the demo is still running frames."""
        first = demo.shot()
        wait_until(lambda: demo.shot() != first, 10, what)

    def test_prints_colour_key_and_bounces_sprites_on_black(self):
        demo = self.open()
        self.assertEqual(demo.lines(), ["80"])
        self.assertEqual(self.xvfb.helper("names", demo.window).splitlines(),
                         ["Jogo collision demo", "Jogo demo"])  # caption, task bar's name
        wait_until(lambda: demo.find(BLACK_TOL, "!000000")[0][0], 10, "sprites drawn")
        self.wait_moving(demo, "the sprites to move")

        def cleared_each_frame():  # no trails: nothing drawn beyond the sprites
            drawn = demo.find(BLACK_TOL, "!000000")[0][0]
            self.assertGreater(drawn, 0)
            self.assertLessEqual(drawn, SPRITES_AREA)

        hold_for(0.5, cleared_each_frame)
        self.xvfb.key("space")
        self.assertExitsCleanly(demo)

    def test_any_key_press_ends_it_with_0(self):
        for key in ["space", "a", "Shift_L", "Escape"]:
            with self.subTest(key=key):
                demo = self.open()
                self.xvfb.key(key)
                self.assertExitsCleanly(demo)
                self.assertEqual(demo.stderr(), "")

    def test_close_button_mouse_and_lone_key_release_do_not_end_it(self):
        def close(demo):
            self.xvfb.helper("close", demo.window)

        def mouse(demo):
            self.xvfb.xdotool("mousemove", "10", "10", "mousemove", "790", "590",
                              "click", "1", "click", "3")

        def lone_release(demo):
            self.xvfb.focus_none()
            self.xvfb.keydown("a")
            demo.focus()
            self.xvfb.keyup("a")

        for name, action in [("close button", close), ("mouse", mouse),
                             ("key released without its press", lone_release)]:
            with self.subTest(name):
                demo = self.open()
                action(demo)
                self.wait_moving(demo, "frames after the " + name)
                self.assertTrue(demo.alive())
                self.xvfb.key("space")
                self.assertExitsCleanly(demo)

    def test_missing_image_is_named_and_ends_with_1(self):
        for present, missing in [("test.png", "data/pr.png"), ("pr.png", "data/test.png")]:
            with self.subTest(missing=missing):
                data = self.data()
                shutil.copy(os.path.join(SOURCE_DIR, "data", present), data.path("data"))
                demo = self.demo(cwd=data.root)
                self.assertExitsCleanly(demo, status=1)
                self.assertEqual(demo.stderr(), "Demo:: Unable to load image: %s\n" % missing)
                self.assertEqual(demo.lines(), [])

    def test_exits_clean_under_the_sanitizers(self):
        demo = self.open(leaks=True)
        self.xvfb.key("space")
        self.assertExitsCleanly(demo)


if __name__ == "__main__":
    unittest.main()
