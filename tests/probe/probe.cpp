// Reading the X server and the processes from outside (see probe.h).
#include "tests/probe/probe.h"

#include <X11/Xatom.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace probe {

namespace {

// Reads X server state and process data from outside the programs under test. Dpy opens one
// connection on first use and installs this handler, which returns 0 so that a request on a
// vanished window is dropped rather than ending the process. FindWindow walks the window tree
// through FirstTopLevel, reading TitleOf and WindowPid for each candidate. Pixels copies an XImage
// and rebuilds each pixel as 0xRRGGBB through Channel. CpuSeconds adds up each thread's schedstat
// and falls back to the clock ticks in stat.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;  // a window that went away between query and use
}

}  // namespace

void IgnoreXErrors() { XSetErrorHandler(IgnoreXError); }

std::string TitleOf(Window w) {
  char* name = nullptr;
  std::string s;
  if (XFetchName(Dpy(), w, &name) && name) {
    s = name;
    XFree(name);
  }
  return s;
}

pid_t WindowPid(Window w) {
  Atom pid_atom = XInternAtom(Dpy(), "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(Dpy(), w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                         &after, &data) == Success &&
      data) {
    // Xlib hands back format-32 properties as an array of long, so the value is read as unsigned
    // long; a property of another type or length leaves pid at 0.
    if (n == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

Display* Dpy() {
  // A function-local static, so the display is opened and the handler installed once, on the first
  // call; without a display the process aborts.
  static Display* d = [] {
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
      std::fprintf(stderr, "cannot open display\n");
      std::abort();
    }
    IgnoreXErrors();
    return x;
  }();
  return d;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Sleep(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

std::optional<Window> FirstTopLevel(const std::function<bool(Window, const XWindowAttributes&)>& take) {
  Display* d = Dpy();
  std::optional<Window> found;
  // The lambda passes itself as self to recurse. The root's children are examined at depth 0 and
  // the walk goes down at most to depth 4, so windows up to five levels below the root are seen.
  // Windows that are not viewable are skipped together with everything under them.
  const auto search = [&](auto&& self, Window parent, int depth) -> void {
    Window root_ret, up;
    Window* kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, parent, &root_ret, &up, &kids, &n)) return;
    // The !found test also stops every outer loop once a deeper call has accepted a window, so the
    // first match in depth-first order wins.
    for (unsigned i = 0; i < n && !found; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
      if (take(kids[i], a))
        found = kids[i];
      else if (depth < 4)
        self(self, kids[i], depth + 1);
    }
    if (kids) XFree(kids);
  };
  search(search, DefaultRootWindow(d), 0);
  return found;
}

std::optional<Window> FindWindow(const std::string& title, bool prefix, pid_t pid) {
  return FirstTopLevel([&](Window w, const XWindowAttributes&) {
    const std::string t = TitleOf(w);
    // rfind at position 0 is a prefix test; an empty title with prefix set matches every window.
    const bool match = prefix ? t.rfind(title, 0) == 0 : t == title;
    return match && (pid == 0 || WindowPid(w) == pid);
  });
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WindowOrigin(Window w, int* x, int* y, int* wd, int* ht) {
  Window child;
  // Translating the point (0,0) to the root gives the window's corner in screen coordinates.
  XTranslateCoordinates(Dpy(), w, DefaultRootWindow(Dpy()), 0, 0, x, y, &child);
  if (wd || ht) {
    XWindowAttributes a{};
    XGetWindowAttributes(Dpy(), w, &a);
    if (wd) *wd = a.width;
    if (ht) *ht = a.height;
  }
}

std::vector<uint32_t> Pixels(Window w, int x, int y, int wd, int ht) {
  return Pixels(Dpy(), w, x, y, wd, ht);
}

namespace {

// One channel of a pixel, by the visual's mask, scaled to 8 bits (rounded):
// 5, 6 or 10 bits a channel come back as the nearest 8-bit value, 8 bits
// unchanged.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long max = mask >> shift;
  const unsigned long v = (pixel & mask) >> shift;
  // Rounds to the nearest 8-bit value. For a 5-bit mask such as 0xF800: shift is 11 and max is 31;
  // v=16 gives (4080+15)/31 = 132 and v=31 gives 255.
  return max == 0xFF ? static_cast<uint32_t>(v) : static_cast<uint32_t>((v * 255 + max / 2) / max);
}

}  // namespace

std::vector<uint32_t> Pixels(Display* d, Window w, int x, int y, int wd, int ht) {
  std::vector<uint32_t> v;
  XImage* img = XGetImage(d, w, x, y, static_cast<unsigned>(wd), static_cast<unsigned>(ht),
                          AllPlanes, ZPixmap);
  if (!img) return v;
  // The image carries the masks of the window's visual; without them (no
  // visual) the pixel is taken as 0xRRGGBB.
  const bool masks = img->red_mask && img->green_mask && img->blue_mask;
  v.reserve(static_cast<size_t>(wd) * static_cast<size_t>(ht));
  for (int j = 0; j < ht; ++j)
    for (int i = 0; i < wd; ++i) {
      const unsigned long p = XGetPixel(img, i, j);
      // Without masks, only the low 24 bits of the raw pixel are kept.
      v.push_back(masks ? Channel(p, img->red_mask) << 16 | Channel(p, img->green_mask) << 8 |
                              Channel(p, img->blue_mask)
                        : static_cast<uint32_t>(p) & 0xFFFFFFu);
    }
  XDestroyImage(img);
  return v;
}

// The scheduler's nanoseconds where the kernel has them: clock ticks (10 ms)
// are coarse for a program idle at 0.1 %.
double CpuSeconds(pid_t pid) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  bool any = false;
  if (DIR* d = opendir(task.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream f(task + "/" + e->d_name + "/schedstat");
      double t = 0;
      // The first number in schedstat is the thread's time on the CPU in nanoseconds; a thread
      // without a readable file adds nothing.
      if (f >> t) {
        ns += t;
        any = true;
      }
    }
    closedir(d);
  }
  if (any) return ns * 1e-9;
  const std::string s = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name in parentheses may itself contain spaces or ')', so the last ')' marks where
  // the numbered fields begin. An unreadable file reads as empty and gives -1.
  const size_t p = s.rfind(')');
  if (p == std::string::npos) return -1;
  // Skipping ") " puts the stream at field 3, the state, which is why the field counter starts at
  // 3.
  std::istringstream in(s.substr(p + 2));
  std::string field;
  unsigned long long ut = 0, st = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {  // utime is field 14, stime 15
    if (i == 14) ut = std::stoull(field);
    if (i == 15) st = std::stoull(field);
  }
  return static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace probe
