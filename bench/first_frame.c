/* Times a program's start to its first frame on the X display: from just
 * before the program is started until a window it mapped shows more than
 * one colour (a window that only shows its background does not count).
 * Prints the milliseconds and the number of shared libraries the program
 * has mapped by then, then ends the program.
 * Usage: first_frame PROGRAM [ARGUMENT...] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int ignore_error(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

/* Whether the window shows more than one colour; false while it cannot be read. */
static int shows_a_picture(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        attributes.map_state != IsViewable)
        return 0;
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                              (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long first = XGetPixel(image, 0, 0);
    int found = 0;
    for (int y = 0; y < attributes.height && !found; y += 2)
        for (int x = 0; x < attributes.width && !found; ++x)
            found = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return found;
}

/* The distinct shared libraries in the process's memory map. */
static int mapped_libraries(pid_t pid) {
    char name[64];
    snprintf(name, sizeof name, "/proc/%d/maps", (int)pid);
    FILE* maps = fopen(name, "r");
    if (!maps) return -1;
    char line[4096], last[4096] = "";
    int count = 0;
    while (fgets(line, sizeof line, maps)) {
        const char* path = strchr(line, '/');
        if (!path || !strstr(path, ".so")) continue;
        if (strcmp(path, last) == 0) continue; /* a library's segments are listed together */
        snprintf(last, sizeof last, "%s", path);
        ++count;
    }
    fclose(maps);
    return count;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: first_frame PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "first_frame: no display\n");
        return 2;
    }
    XSetErrorHandler(ignore_error);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = now_ms();
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    Window mapped[16];
    int count = 0;
    double shown = -1;
    while (shown < 0 && now_ms() - start < 10000) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && count < 16) mapped[count++] = event.xmap.window;
        }
        for (int i = 0; i < count && shown < 0; ++i)
            if (shows_a_picture(display, mapped[i])) shown = now_ms() - start;
        if (shown < 0) usleep(500);
        if (waitpid(child, NULL, WNOHANG) == child) break;
    }
    const int libraries = shown < 0 ? -1 : mapped_libraries(child);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    XCloseDisplay(display);
    if (shown < 0) {
        fprintf(stderr, "first_frame: %s showed no picture\n", argv[1]);
        return 1;
    }
    printf("%.2f %d\n", shown, libraries);
    return 0;
}
