// How the real program looks on other desktops than the suite's: on screens
// of other depths, read through the visual's masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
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
