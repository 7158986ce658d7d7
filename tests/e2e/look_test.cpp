// How the real program looks on other desktops than the suite's: under a
// theme of the user's, and on screens of other depths, read through the
// visual's masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// A 0xRRGGBB colour as a screen with `bits` bits a channel shows it, read
// back as the probe reads it: each channel cut to its top bits, scaled back
// to 8 bits. 8 bits and more show it as it is.
uint32_t Quantized(uint32_t rgb, const int (&bits)[3]) {
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    const int shift = 16 - 8 * i;
    const uint32_t c = (rgb >> shift) & 0xFF;
    const int n = bits[i];
    const uint32_t max = (1u << n) - 1;
    const uint32_t q = n >= 8 ? c : ((c >> (8 - n)) * 255 + max / 2) / max;
    out |= q << shift;
  }
  return out;
}

std::string Hex(uint32_t rgb) {
  char s[8];
  std::snprintf(s, sizeof s, "#%06X", rgb & 0xFFFFFFu);
  return s;
}

// The colours of a rectangle of a Snapshot().
std::set<uint32_t> ColoursIn(const std::vector<uint32_t>& snap, int x, int y, int w, int h) {
  const auto crop = Crop(snap, x, y, w, h);
  return {crop.begin(), crop.end()};
}

struct Themed {
  const char* name;
  const char* rc;  // the user's rc file; null: none of the test's
  uint32_t face, light, text;
};

const Themed kThemes[] = {
    {"NoTheme", nullptr, 0xDCDAD5, 0xEDECEA, 0x000000},
    {"Light",
     "style \"s\" { bg[NORMAL] = \"#C0A080\" fg[NORMAL] = \"#402010\" text[NORMAL] = \"#402010\" }\n"
     "class \"GtkWidget\" style \"s\"\n",
     0xC0A080, 0xDFCFBF, 0x402010},
};

void PrintTo(const Themed& t, std::ostream* os) { *os << t.name; }

class Themes : public ::testing::TestWithParam<Themed> {};

// The readouts and captions in the button face, the 3D light and the window
// text take the theme's colours, beside its buttons; those in fixed colours
// keep them.
TEST_P(Themes, SystemColoursComeFromTheTheme) {
  const Themed& t = GetParam();
  // The rc file in a directory of the test's, which goes after the program.
  struct Dir {
    std::string path = std::filesystem::temp_directory_path() / "pyro-theme-XXXXXX";
    ~Dir() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  } dir;
  ASSERT_TRUE(mkdtemp(dir.path.data()));
  Options o;
  if (t.rc) {
    std::ofstream(dir.path + "/gtkrc") << t.rc;
    o.env = {"GTK2_RC_FILES=" + dir.path + "/gtkrc"};
  }
  Program p(o);
  ASSERT_NE(p.window(), 0u) << p.Stderr();
  const struct {
    const char* what;
    int x, y, w, h;
    std::set<uint32_t> colours;
  } labels[] = {
      {"\"Innen\", a fixed black on the face", 132, 288, 65, 24, {t.face, 0x000000}},
      {"\"Außen\" in the window text on the face", 132, 320, 65, 24, {t.face, t.text}},
      {"\"Simulationszeit\", black on the 3D light", 416, 192, 105, 25, {t.light, 0x000000}},
      {"heater power, red on the 3D light", 80, 216, 57, 17, {t.light, 0xFF0000}},
  };
  // Waited for until painted; a label caught half painted is read again.
  std::vector<uint32_t> snap;
  const auto all_shown = [&] {
    snap = p.Snapshot();
    for (const auto& l : labels)
      if (ColoursIn(snap, l.x, l.y, l.w, l.h) != l.colours) return false;
    return true;
  };
  WaitFor([&] { return all_shown() || !p.Running(); }, 60);
  for (const auto& l : labels) EXPECT_EQ(ColoursIn(snap, l.x, l.y, l.w, l.h), l.colours) << l.what;
  EXPECT_EQ(Complaints(p.Stderr()), "");
}

INSTANTIATE_TEST_SUITE_P(Look, Themes, ::testing::ValuesIn(kThemes),
                         [](const auto& info) { return std::string(info.param.name); });

struct Depth {
  int depth;
  int bits[3];  // red, green, blue
};

void PrintTo(const Depth& d, std::ostream* os) { *os << d.depth; }

class Depths : public ::testing::TestWithParam<Depth> {};

// The pictures (trees, shrubs, trend arrows) in their colours on every
// TrueColor depth, beside what the canvas draws.
TEST_P(Depths, PicturesShowTheirColours) {
  const Depth& c = GetParam();
  OwnXServer server(c.depth);
  ASSERT_NE(server.display(), "") << server.error();
  Options o;
  o.env = {"DISPLAY=" + server.display()};
  o.find_window = false;  // it is on the other server
  Program p(o);
  const Window win = server.WaitWindow("^PYROVANTIKA 3", 60);
  ASSERT_NE(win, 0u) << p.Stderr();
  Display* d = server.Connection();
  ASSERT_TRUE(d);
  ASSERT_EQ(DefaultDepth(d, DefaultScreen(d)), c.depth);
  const struct {
    const char* what;
    int x, y;
    uint32_t rgb;  // as on 24 bits
  } points[] = {
      {"tree's crown", 76, 387, 0x004000},
      {"tree's ground", 25, 361, 0x209800},
      {"shrub's crown", 600, 270, 0x004000},
      {"shrub's ground", 578, 258, 0x209800},
      {"trend arrow's ground", 160, 226, 0xD4D0C8},
      {"trend arrow's groove", 160, 234, 0x404040},
      {"meadow, drawn by the canvas", 350, 275, kMeadow},
  };
  // The window is painted once the pictures are.
  const auto shown = [&] {
    const auto px = Pixels(d, win, points[0].x, points[0].y, 1, 1);
    return !px.empty() && px[0] == Quantized(points[0].rgb, c.bits);
  };
  EXPECT_TRUE(WaitFor([&] { return shown() || !p.Running(); }, 60)) << "no tree's crown";
  const auto snap = Pixels(d, win, 0, 0, 682, 451);
  ASSERT_EQ(snap.size(), 682u * 451u);
  for (const auto& pt : points)
    EXPECT_EQ(Hex(Crop(snap, pt.x, pt.y, 1, 1)[0]), Hex(Quantized(pt.rgb, c.bits)))
        << pt.what << " at " << pt.x << "," << pt.y;
  EXPECT_EQ(Complaints(p.Stderr()), "");
}

INSTANTIATE_TEST_SUITE_P(Look, Depths,
                         ::testing::Values(Depth{15, {5, 5, 5}}, Depth{16, {5, 6, 5}},
                                           Depth{24, {8, 8, 8}}, Depth{30, {10, 10, 10}}),
                         [](const auto& info) { return std::to_string(info.param.depth) + "Bits"; });

}  // namespace
}  // namespace e2e
