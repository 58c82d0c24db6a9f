/* What the end-to-end tests need from the X server and xdotool cannot do:
 *
 *   xhelper focus-none           give the keyboard focus to no window
 *   xhelper close WIN            send WIN the window manager's close request
 *                                (WM_PROTOCOLS / WM_DELETE_WINDOW)
 *   xhelper geometry WIN         "x y w h": WIN's size and where it sits on the root
 *   xhelper names WIN            two lines: WIN's caption (WM_NAME) and the
 *                                shorter name a task bar shows (WM_ICON_NAME)
 *   xhelper shot WIN FILE        WIN's pixels as a binary PPM (P6)
 *   xhelper find WIN TOL SPEC..  one line per SPEC, "count x0 y0 x1 y1" (the
 *                                bounding box, or -1s when the count is 0)
 *   xhelper underlay             map a screen-sized window with no background
 *                                under every later window, print "ready" and
 *                                keep it until standard input ends. The X
 *                                server never paints such a window, so what a
 *                                window above it showed last stays on the
 *                                screen after that window is gone.
 *
 * A SPEC is a colour RRGGBB: pixels whose channels are each within TOL of it;
 * or !RRGGBB: pixels that are not. WIN is a window id in any base strtoul
 * reads; "root" is the root window. The display comes from $DISPLAY.
 * Exit status 0 on success, 2 on bad arguments, 1 when X says no.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int xerror_seen = 0;

static int onXError(Display* dpy, XErrorEvent* e) {
    char text[256];
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    fprintf(stderr, "xhelper: X error: %s (request %d)\n", text, e->request_code);
    xerror_seen = 1;
    return 0;
}

static int usage(void) {
    fprintf(stderr, "usage: xhelper focus-none | close WIN | geometry WIN | names WIN |"
                    " shot WIN FILE | find WIN TOL [!]RRGGBB... | underlay\n");
    return 2;
}

static Window windowArg(Display* dpy, const char* text) {
    if (strcmp(text, "root") == 0) {
        return DefaultRootWindow(dpy);
    }
    return (Window)strtoul(text, NULL, 0);
}

/* Channel value of a pixel under one of the visual's masks, scaled to 0..255. */
static unsigned channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    unsigned long max = mask >> shift;
    unsigned long v = (pixel & mask) >> shift;
    return (unsigned)(v * 255UL / max);
}

/* The window's pixels as packed RGB, w * h * 3 bytes; null on failure. */
static unsigned char* grab(Display* dpy, Window win, int* w, int* h) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, win, &attr)) {
        return NULL;
    }
    XImage* img = XGetImage(dpy, win, 0, 0, (unsigned)attr.width, (unsigned)attr.height,
                            AllPlanes, ZPixmap);
    if (img == NULL) {
        return NULL;
    }
    unsigned char* rgb = malloc((size_t)attr.width * (size_t)attr.height * 3);
    if (rgb == NULL) {
        XDestroyImage(img);
        return NULL;
    }
    unsigned char* out = rgb;
    for (int y = 0; y < attr.height; ++y) {
        for (int x = 0; x < attr.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            *out++ = (unsigned char)channel(p, img->red_mask);
            *out++ = (unsigned char)channel(p, img->green_mask);
            *out++ = (unsigned char)channel(p, img->blue_mask);
        }
    }
    *w = attr.width;
    *h = attr.height;
    XDestroyImage(img);
    return rgb;
}

static int cmdShot(Display* dpy, Window win, const char* file) {
    int w = 0, h = 0;
    unsigned char* rgb = grab(dpy, win, &w, &h);
    if (rgb == NULL) {
        return 1;
    }
    FILE* f = fopen(file, "wb");
    if (f == NULL) {
        perror(file);
        free(rgb);
        return 1;
    }
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    size_t n = fwrite(rgb, 3, (size_t)w * (size_t)h, f);
    int bad = fclose(f) != 0 || n != (size_t)w * (size_t)h;
    free(rgb);
    return bad;
}

static int near(int a, int b, int tol) {
    return a - b <= tol && b - a <= tol;
}

static int cmdFind(Display* dpy, Window win, int tol, int nspec, char** specs) {
    for (int i = 0; i < nspec; ++i) {
        const char* s = specs[i][0] == '!' ? specs[i] + 1 : specs[i];
        char* end = NULL;
        strtoul(s, &end, 16);
        if (strlen(s) != 6 || *end != '\0') {
            return usage();
        }
    }
    int w = 0, h = 0;
    unsigned char* rgb = grab(dpy, win, &w, &h);
    if (rgb == NULL) {
        return 1;
    }
    for (int i = 0; i < nspec; ++i) {
        const int negate = specs[i][0] == '!';
        const unsigned long c = strtoul(negate ? specs[i] + 1 : specs[i], NULL, 16);
        const int r = (int)((c >> 16) & 0xFF), g = (int)((c >> 8) & 0xFF), b = (int)(c & 0xFF);
        long count = 0;
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        const unsigned char* p = rgb;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x, p += 3) {
                int match = near(p[0], r, tol) && near(p[1], g, tol) && near(p[2], b, tol);
                if (match == negate) {
                    continue;
                }
                if (count++ == 0) {
                    x0 = x1 = x;
                    y0 = y1 = y;
                }
                if (x < x0) x0 = x;
                if (x > x1) x1 = x;
                if (y < y0) y0 = y;
                if (y > y1) y1 = y;
            }
        }
        printf("%ld %d %d %d %d\n", count, x0, y0, x1, y1);
    }
    free(rgb);
    return 0;
}

static int cmdClose(Display* dpy, Window win) {
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    return XSendEvent(dpy, win, False, NoEventMask, &ev) ? 0 : 1;
}

static int cmdUnderlay(Display* dpy) {
    const int screen = DefaultScreen(dpy);
    XSetWindowAttributes attr;
    attr.background_pixmap = None;
    attr.override_redirect = True;
    Window win = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0,
                               (unsigned)DisplayWidth(dpy, screen),
                               (unsigned)DisplayHeight(dpy, screen), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixmap | CWOverrideRedirect,
                               &attr);
    XMapWindow(dpy, win);
    XLowerWindow(dpy, win);
    XSync(dpy, False);
    if (xerror_seen) {
        return 1;
    }
    printf("ready %lu\n", (unsigned long)win);
    fflush(stdout);
    char buf[64];
    while (fread(buf, 1, sizeof buf, stdin) > 0) {
    }
    XDestroyWindow(dpy, win);
    return 0;
}

static int cmdGeometry(Display* dpy, Window win) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, win, &attr)) {
        return 1;
    }
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, win, attr.root, 0, 0, &x, &y, &child);
    printf("%d %d %d %d\n", x, y, attr.width, attr.height);
    return 0;
}

static int cmdNames(Display* dpy, Window win) {
    char* caption = NULL;
    char* shortName = NULL;
    if (!XFetchName(dpy, win, &caption) || !XGetIconName(dpy, win, &shortName)) {
        XFree(caption);
        return 1;
    }
    printf("%s\n%s\n", caption, shortName);
    XFree(caption);
    XFree(shortName);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    Display* dpy = XOpenDisplay(NULL);
    if (dpy == NULL) {
        fprintf(stderr, "xhelper: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(onXError);
    int rc;
    const char* cmd = argv[1];
    if (strcmp(cmd, "focus-none") == 0 && argc == 2) {
        XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
        rc = 0;
    } else if (strcmp(cmd, "close") == 0 && argc == 3) {
        rc = cmdClose(dpy, windowArg(dpy, argv[2]));
    } else if (strcmp(cmd, "underlay") == 0 && argc == 2) {
        rc = cmdUnderlay(dpy);
    } else if (strcmp(cmd, "geometry") == 0 && argc == 3) {
        rc = cmdGeometry(dpy, windowArg(dpy, argv[2]));
    } else if (strcmp(cmd, "names") == 0 && argc == 3) {
        rc = cmdNames(dpy, windowArg(dpy, argv[2]));
    } else if (strcmp(cmd, "shot") == 0 && argc == 4) {
        rc = cmdShot(dpy, windowArg(dpy, argv[2]), argv[3]);
    } else if (strcmp(cmd, "find") == 0 && argc >= 5) {
        rc = cmdFind(dpy, windowArg(dpy, argv[2]), atoi(argv[3]), argc - 4, argv + 4);
    } else {
        rc = usage();
    }
    XSync(dpy, False);
    if (xerror_seen && rc == 0) {
        rc = 1;
    }
    XCloseDisplay(dpy);
    fflush(stdout);
    return rc;
}
