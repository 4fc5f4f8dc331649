/* Starts a program and tells how long it took until a top-level window with
 * the given title was mapped on the X display (the time the user sees it
 * come up), in milliseconds on standard output; then ends the program.
 *
 *   window-shown-after TITLE TIMEOUT_MS PROGRAM [ARGUMENTS...]
 *
 * The watcher connects to the display before it starts the program, so the
 * figure leaves out what the X server does once for its first client. Exit
 * status 1 when the window did not show within TIMEOUT_MS. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <poll.h>
#include <xcb/xcb.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int titled(xcb_connection_t* c, xcb_window_t w, const char* title) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), NULL);
    int found = 0;
    if (r) {
        int n = xcb_get_property_value_length(r);
        found = n == (int)strlen(title) && memcmp(xcb_get_property_value(r), title, n) == 0;
        free(r);
    }
    if (!found) {
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_NET_WM_NAME"), NULL);
        if (a) {
            r = xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, a->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), NULL);
            if (r) {
                int n = xcb_get_property_value_length(r);
                found = n == (int)strlen(title) && memcmp(xcb_get_property_value(r), title, n) == 0;
                free(r);
            }
            free(a);
        }
    }
    return found;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s TITLE TIMEOUT_MS PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const char* title = argv[1];
    const double timeout = atof(argv[2]);
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL)); /* the mask is in place */

    const double start = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    double shown = -1;
    struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
    while (shown < 0 && now_ms() - start < timeout) {
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c)) != NULL) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const double at = now_ms();
                if (titled(c, ((xcb_map_notify_event_t*)e)->window, title) && shown < 0) shown = at - start;
            }
            free(e);
        }
        if (shown >= 0 || xcb_connection_has_error(c)) break;
        poll(&p, 1, 20);
    }
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    xcb_disconnect(c);
    if (shown < 0) return 1;
    printf("%.1f\n", shown);
    return 0;
}
