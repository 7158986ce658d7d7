// Beneath the toolkit, at the X level (framework internal): the X error
// handlers, the windows that other clients destroy, keys held down while the
// focus moves between the program's windows, and presenting a window.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "framework/internal/native.h"
#include "framework/internal/x11.h"
#include "framework/internal/toolkit.h"

// Xlib's hook into its reading of events and its view of the connection.
// Last: its min and max macros would break the C++ library.
#include <X11/Xlibint.h>
#undef min
#undef max
#include <X11/extensions/render.h>

namespace fw {

namespace {

// ---- windows that another client destroyed

// Another client may destroy a window of ours at any moment (a kill tool, a
// window manager that breaks). Until the toolkit has seen that and stopped
// using the window, requests on it and on what was made for it (its
// children, GCs, pixmaps, RENDER pictures) fail. Each such destruction opens
// a span of request serials, from the first request the server took after
// it, which closes once the loop has handled it.
struct Span {
  unsigned long from, until;  // the requests from .. until - 1
};
constexpr unsigned long kOpen = ~0UL;
std::vector<Span> g_spans;

// The toolkit's own window inside each toplevel that it keeps no window
// object of: its focus window, where a window manager also reads the user's
// last time. The toolkit never learns that another client destroyed one
// and goes on using it (at a window manager's WM_TAKE_FOCUS, at every
// click) for as long as the toplevel lives: errors on such a window are
// harmless from its destruction on.
struct Hidden {
  Window toplevel;
  bool gone;
};
std::map<Window, Hidden> g_hidden;

bool InAny(const std::vector<Span>& spans, unsigned long serial) {
  return std::any_of(spans.begin(), spans.end(),
                     [serial](const Span& s) { return s.from <= serial && serial < s.until; });
}

// A toolkit tooltip that another client destroyed: the toolkit keeps the
// dead window's parts and uses them at every hover. Dropped once the toolkit
// has destroyed the window, the next hover makes a new tooltip.
void RenewTooltipAfter(GdkWindow* destroyed) {
  gpointer data = nullptr;
  gdk_window_get_user_data(destroyed, &data);
  if (!data || !GTK_IS_WINDOW(data) ||
      std::string_view(gtk_widget_get_name(GTK_WIDGET(data))) != "gtk-tooltip")
    return;
  GdkDisplay* display = gdk_window_get_display(destroyed);
  toolkit::OnSignal(data, "destroy", [display] {
    g_object_set_data(G_OBJECT(display), "gdk-display-current-tooltip", nullptr);
  }, toolkit::Order::kAfter);
}

// Xlib's own conversion of DestroyNotify, which ours runs first.
Bool (*g_convert_destroy)(Display*, XEvent*, xEvent*) = nullptr;

// Runs as Xlib reads the event off the connection, so before any error of
// a later request is handled. A window the toolkit has not destroyed itself
// went by another client's hand.
Bool ConvertDestroy(Display* display, XEvent* event, xEvent* wire) {
  const Bool keep = g_convert_destroy(display, event, wire);
  GdkDisplay* gdk = gdk_x11_lookup_xdisplay(display);
  const Window gone = event->xdestroywindow.window;
  GdkWindow* w = gdk ? gdk_window_lookup_for_display(gdk, gone) : nullptr;
  const bool from_outside = w && !gdk_window_is_destroyed(w);
  if (from_outside) g_spans.push_back({event->xany.serial + 1, kOpen});
  if (auto it = g_hidden.find(gone); it != g_hidden.end()) {
    if (from_outside)
      it->second.gone = true;
    else
      g_hidden.erase(it);  // the toolkit's own doing, with its toplevel
  }
  // A toplevel gone: the toolkit uses its hidden windows no more.
  std::erase_if(g_hidden, [gone](const auto& h) { return h.second.toplevel == gone; });
  return keep;
}

// The toolkit has handled a destruction once the loop is idle after its
// event: the requests that follow are its own again.
bool CloseSpansWhenHandled(void* xevent) {
  const XEvent* x = static_cast<XEvent*>(xevent);
  if (x->type != DestroyNotify) return true;
  if (GdkWindow* w = gdk_window_lookup(x->xdestroywindow.window); w && !gdk_window_is_destroyed(w))
    RenewTooltipAfter(w);
  if (std::none_of(g_spans.begin(), g_spans.end(), [](const Span& s) { return s.until == kOpen; }))
    return true;
  toolkit::Later([] {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const unsigned long next = NextRequest(display);
    // Spans whose requests have all been answered can have no more errors.
    std::erase_if(g_spans, [display](const Span& s) {
      return s.until <= LastKnownRequestProcessed(display);
    });
    for (Span& s : g_spans)
      if (s.until == kOpen) s.until = next;
  });
  return true;
}

// ---- requests whose errors are expected

// Requests on windows that may go at any moment (a window manager's frames,
// asked about while it restacks them): the serials of each such group of
// requests, whose errors are ignored whatever they are.
std::vector<Span> g_traps;

// The requests made while it lives; its end waits for their errors.
class Trap {
 public:
  explicit Trap(Display* display) : display_(display) {
    g_traps.push_back({NextRequest(display), kOpen});
  }
  ~Trap() {
    XSync(display_, False);
    g_traps.pop_back();
  }
  Trap(const Trap&) = delete;
  Trap& operator=(const Trap&) = delete;

 private:
  Display* display_;
};

// The child of the root that holds the window (its window manager's frame,
// or the window itself); 0 when it is gone.
Window FrameOf(Display* display, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

// ---- X errors

// The error code of the RENDER extension's BadPicture, asked at start (an
// error handler must not send requests); -1 without the extension.
int g_bad_picture = -1;

// Made by this connection: the X server gives each client a range of ids.
bool OurId(Display* display, XID id) {
  return (id & ~display->resource_mask) == display->resource_base;
}

// Errors that are no fault of ours:
//  - any error of requests made under a Trap;
//  - a focus given to a window that is not viewable (yet, or any more),
//    which the toolkit asks for with its errors trapped;
//  - on the toolkit's hidden window that another client destroyed, for good;
//  - what follows on our own resources from a window that another client
//    destroyed, until the destruction has been handled.
bool Harmless(Display* display, const XErrorEvent& e) {
  const int code = e.error_code;
  if (InAny(g_traps, e.serial)) return true;
  if (code == BadMatch && e.request_code == X_SetInputFocus) return true;
  if (!OurId(display, e.resourceid)) return false;
  if (auto it = g_hidden.find(e.resourceid); it != g_hidden.end() && it->second.gone)
    return code == BadWindow || code == BadDrawable || code == BadMatch;
  const bool follows = code == BadWindow || code == BadDrawable || code == BadMatch ||
                       code == BadGC || code == BadPixmap || code == g_bad_picture;
  return follows && InAny(g_spans, e.serial);
}

// Any other error is a fault. The toolkit would end the program with exit
// code 1, and so do we, but with the record file written.
int OnXError(Display* display, XErrorEvent* e) {
  if (Harmless(display, *e)) return 0;
  char text[128] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);
  const char* name = g_get_prgname();
  std::fprintf(stderr, "%s: X error %s (code %d, request %d.%d, resource 0x%lx, serial %lu)\n",
               name ? name : "", text, e->error_code, e->request_code, e->minor_code,
               e->resourceid, e->serial);
  ExitNow(1);
}

// The display is gone (the X server ended, the connection was killed): no
// box can be shown any more. The record file is still written; the exit
// code 1 tells that the program did not end as asked.
int OnXIOError(Display* display) {
  const char* name = g_get_prgname();
  std::fprintf(stderr, "%s: lost the connection to the X display %s\n", name ? name : "",
               display ? DisplayString(display) : "");
  ExitNow(1);
}

// ---- keys held across our windows

// Where each key that is down was pressed: the toplevel that had its press.
std::map<unsigned, Window> g_pressed_in;

bool Down(const char (&keys)[32], unsigned code) {
  return code < 256 && (keys[code / 8] & (1 << (code % 8)));
}

// ---- keys held as a box comes

// Keys that were down when a box was shown: they were pressed for what lay
// under them then, so until released their repeats and their release act
// nowhere, whichever window they arrive at (a modal box's grab takes the
// main window's keys before the box has the focus). Decided where the
// toolkit delivers the events, as it delivers them; the release is known
// at the X level, and by its time, since events that came before it may
// still wait in the toolkit's queue.
struct HeldAtBox {
  bool released = false;
  Time at = 0;
};
std::map<unsigned, HeldAtBox> g_held_at_box;

// a at or after b, on the server's clock that wraps every 49 days.
bool NotBefore(Time a, Time b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a - b)) >= 0;
}

void SeenRelease(unsigned code, Time time) {
  if (auto it = g_held_at_box.find(code); it != g_held_at_box.end()) it->second = {true, time};
}

// A key released while another program had the focus is not held any more.
void ForgetReleasedElsewhere(const char (&keys)[32]) {
  std::erase_if(g_held_at_box, [&](const auto& held) {
    return !held.second.released && !Down(keys, held.first);
  });
}

bool DropKeyHeldAtBox(const GdkEventKey* e) {
  const auto it = g_held_at_box.find(e->hardware_keycode);
  if (it == g_held_at_box.end()) return false;
  const HeldAtBox held = it->second;
  if (!held.released || !NotBefore(e->time, held.at)) return true;
  g_held_at_box.erase(it);
  // The release itself is dropped; a press after it acts.
  return e->type == GDK_KEY_RELEASE && e->time == held.at;
}

// ---- presenting a window

// The X server's time, asked by a change of a property of the window; 0
// when the window is gone. The toolkit's own way waits for the change's
// notice alone, which never comes for a window that another client
// destroyed first: then its destruction ends the wait.
guint32 ServerTime(GdkWindow* window) {
  if (gdk_window_is_destroyed(window)) return GDK_CURRENT_TIME;
  struct Awaited {
    Window window;
    Atom property;
  } awaited{GDK_WINDOW_XID(window),
            gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(window),
                                                  "GDK_TIMESTAMP_PROP")};
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const unsigned char value = 'a';
  XChangeProperty(display, awaited.window, awaited.property, awaited.property, 8,
                  PropModeReplace, &value, 1);
  const auto answer = [](Display*, XEvent* e, XPointer arg) -> Bool {
    const auto* a = reinterpret_cast<const Awaited*>(arg);
    return (e->type == PropertyNotify && e->xproperty.window == a->window &&
            e->xproperty.atom == a->property) ||
           (e->type == DestroyNotify && e->xdestroywindow.window == a->window);
  };
  XEvent e;
  // Peeked: the toolkit must still see the destruction.
  XPeekIfEvent(display, &e, answer, reinterpret_cast<XPointer>(&awaited));
  if (e.type != PropertyNotify) return GDK_CURRENT_TIME;
  XCheckIfEvent(display, &e, answer, reinterpret_cast<XPointer>(&awaited));
  return e.xproperty.time;
}

}  // namespace

void Present(GtkWidget* window) {
  guint32 time = gtk_get_current_event_time();
  if (time == GDK_CURRENT_TIME && gtk_widget_get_realized(window))
    time = ServerTime(window->window);
  gtk_window_present_with_time(GTK_WINDOW(window), time);
}

bool AnyAbove(GdkWindow* window, const std::vector<GdkWindow*>& others) {
  if (gdk_window_is_destroyed(window)) return false;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  Trap trap(display);
  Window root = 0, parent = 0, *stack = nullptr;
  unsigned n = 0;
  const Window frame = FrameOf(display, GDK_WINDOW_XID(window));
  GdkWindow* screen_root = gdk_screen_get_root_window(gdk_window_get_screen(window));
  if (!frame || !XQueryTree(display, GDK_WINDOW_XID(screen_root), &root, &parent, &stack, &n))
    return false;
  const auto place = [&](Window w) { return std::find(stack, stack + n, w) - stack; };
  const auto at = place(frame);
  bool above = false;
  for (GdkWindow* other : others)
    if (!gdk_window_is_destroyed(other)) {
      const Window f = FrameOf(display, GDK_WINDOW_XID(other));
      above = above || (f && f != frame && place(f) > at && place(f) < static_cast<long>(n));
    }
  if (stack) XFree(stack);
  return above;
}

void HoldBackKeysDown() {
  char keys[32] = {};
  XQueryKeymap(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), keys);
  for (unsigned code = 0; code < 256; ++code)
    if (Down(keys, code)) g_held_at_box[code] = {};
}

void WatchX() {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  int render_major = 0, render_event = 0, render_error = 0;
  if (XQueryExtension(display, "RENDER", &render_major, &render_event, &render_error))
    g_bad_picture = render_error + BadPicture;  // the extension's errors from its first on
  XSetIOErrorHandler(OnXIOError);
  XSetErrorHandler(OnXError);
  g_convert_destroy = XESetWireToEvent(display, DestroyNotify, ConvertDestroy);
  toolkit::FilterAllX(CloseSpansWhenHandled);
  toolkit::SnoopKeys(DropKeyHeldAtBox);
}

namespace {

// A key held down as the focus comes to this toplevel from another of our
// windows (the Return that answered a box, which has gone) does not act in
// it: its repeats and its release are dropped. Keys pressed here, or in
// another program, are untouched.
void IgnoreKeysHeldFromElsewhere(GdkWindow* toplevel) {
  const Window self = GDK_WINDOW_XID(toplevel);
  Display* display = GDK_WINDOW_XDISPLAY(toplevel);
  toolkit::FilterX(toplevel, [self, display, ignored = std::set<unsigned>()](void* xevent) mutable {
    const XEvent* x = static_cast<const XEvent*>(xevent);
    switch (x->type) {
      case FocusIn: {
        // The keys still down that another of our windows had the press of.
        // One released where we did not see it (another program had the
        // focus by then) is forgotten.
        char keys[32] = {};
        XQueryKeymap(display, keys);
        ignored.clear();
        ForgetReleasedElsewhere(keys);
        for (auto it = g_pressed_in.begin(); it != g_pressed_in.end();) {
          if (!Down(keys, it->first)) {
            it = g_pressed_in.erase(it);
            continue;
          }
          if (it->second != self) ignored.insert(it->first);
          ++it;
        }
        return true;
      }
      case KeyPress:
        if (ignored.count(x->xkey.keycode)) return false;  // a repeat of it
        g_pressed_in[x->xkey.keycode] = self;
        return true;
      case KeyRelease:
        g_pressed_in.erase(x->xkey.keycode);
        SeenRelease(x->xkey.keycode, x->xkey.time);
        return ignored.erase(x->xkey.keycode) == 0;
      default:
        return true;
    }
  });
}

}  // namespace

void FollowToplevel(GdkWindow* toplevel) {
  IgnoreKeysHeldFromElsewhere(toplevel);
  // The toolkit's hidden windows in it: the children it keeps no window
  // object of (their id leads to the toplevel's). Their destruction is
  // reported once asked for, with what the toolkit selects on them.
  Display* display = GDK_WINDOW_XDISPLAY(toplevel);
  GdkDisplay* gdk = gdk_window_get_display(toplevel);
  const Window self = GDK_WINDOW_XID(toplevel);
  Trap trap(display);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(display, self, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (gdk_window_lookup_for_display(gdk, children[i]) != toplevel ||
        !XGetWindowAttributes(display, children[i], &a))
      continue;
    XSelectInput(display, children[i], a.your_event_mask | StructureNotifyMask);
    g_hidden[children[i]] = {self, false};
  }
  if (children) XFree(children);
}

}  // namespace fw
