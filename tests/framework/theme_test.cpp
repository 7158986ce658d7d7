// System colours from the desktop's theme: labels in the button face, the
// 3D light and the window text follow the theme in force, also when it
// changes while the program runs; colours the description fixes do not.
#include <glib/gstdio.h>

#include <fstream>
#include <set>
#include <string>

#include "tests/framework/fw_fixture.h"

namespace fwtest {
namespace {

// A theme the test writes, parsed as the toolkit parses a user's rc file,
// and empty again at the end.
class Theme : public ::testing::Test {
 protected:
  void SetUp() override {
    Init();
    char tmpl[] = "/tmp/pyro-theme-XXXXXX";
    ASSERT_TRUE(g_mkdtemp(tmpl));
    dir_ = tmpl;
    rc_ = dir_ + "/gtkrc";
    Write("");
    gtk_rc_parse(rc_.c_str());
  }
  void TearDown() override {
    if (rc_.empty()) return;
    Apply("");
    g_remove(rc_.c_str());
    g_rmdir(dir_.c_str());
  }
  void Write(const std::string& text) { std::ofstream(rc_) << text; }
  // The rc file's new text, read again by the toolkit as after a change of
  // theme; what the toolkit restyles then is run.
  void Apply(const std::string& text) {
    Write(text);
    gtk_rc_reparse_all_for_settings(gtk_settings_get_default(), TRUE);
    Settle();
  }

  std::string dir_, rc_;
};

const char* kLabels =
    "[L1]\nClass=TLabel\nLeft=10\nTop=10\nWidth=60\nHeight=24\nAutoSize=false\nCaption=WWW\n"
    "Color=clBtnFace\nTransparent=false\nFont.Color=clWindowText\nFont.Height=-13\n"
    "Font.Name=MS Sans Serif\nAlignment=taCenter\nLayout=tlCenter\n"
    "[L2]\nClass=TLabel\nLeft=80\nTop=10\nWidth=60\nHeight=24\nAutoSize=false\nCaption=\n"
    "Color=cl3DLight\nTransparent=false\n"
    "[L3]\nClass=TLabel\nLeft=10\nTop=40\nWidth=60\nHeight=24\nAutoSize=false\nCaption=WWW\n"
    "Color=clRed\nTransparent=false\nFont.Color=clBlack\nFont.Height=-13\n"
    "Font.Name=MS Sans Serif\nAlignment=taCenter\nLayout=tlCenter\n"
    "[B1]\nClass=TButton\nLeft=80\nTop=40\nWidth=60\nHeight=30\nCaption=\n";

// A dark theme whose buttons have a face of their own, and whose text for
// entries (text[], on base[]) would be unreadable on it.
const char* kDark =
    "style \"dark\" { bg[NORMAL] = \"#303438\" fg[NORMAL] = \"#E8E4E0\"\n"
    "  text[NORMAL] = \"#101010\" base[NORMAL] = \"#FFFFFF\" }\n"
    "class \"GtkWidget\" style \"dark\"\n"
    "style \"face\" { bg[NORMAL] = \"#485058\" }\n"
    "class \"GtkButton\" style \"face\"\n";
// A light one, as a user might switch to.
const char* kLight =
    "style \"s\" { bg[NORMAL] = \"#C0A080\" fg[NORMAL] = \"#402010\" text[NORMAL] = \"#0000FF\" }\n"
    "class \"GtkWidget\" style \"s\"\n";

// $BBGGRR of a #RRGGBB.
constexpr TColor Bgr(unsigned rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

struct Look {
  const char* name;
  const char* rc;  // null: no theme
  TColor face, light, text;
};

const Look kLooks[] = {
    {"none", nullptr, Bgr(0xDCDAD5), Bgr(0xEDECEA), clBlack},
    {"dark", kDark, Bgr(0x485058), Bgr(0xA3A7AB), Bgr(0xE8E4E0)},
    {"light", kLight, Bgr(0xC0A080), Bgr(0xDFCFBF), Bgr(0x402010)},
    {"none again", "", Bgr(0xDCDAD5), Bgr(0xEDECEA), clBlack},
};

// The colours of a label's pixels.
std::set<TColor> ColoursOf(TForm& f, const TControl& c) {
  std::set<TColor> seen;
  for (int x = c.Left(); x < c.Left() + c.Width(); ++x)
    for (int y = c.Top(); y < c.Top() + c.Height(); ++y) seen.insert(Pixel(f, x, y));
  return seen;
}

TEST_F(Theme, LabelsFollowTheThemeAtTheNextPaint) {
  auto f = Build(kLabels);
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name);
    if (look.rc) Apply(look.rc);
    // The toolkit restyles the window; nothing of the form's asks for a paint.
    EXPECT_TRUE(PumpUntil([&] { return Pixel(*f, 12, 12) == look.face; }, 20000))
        << "button face: " << std::hex << Pixel(*f, 12, 12);
    EXPECT_EQ(ColoursOf(*f, *f->L1), (std::set<TColor>{look.face, look.text}));
    EXPECT_EQ(ColoursOf(*f, *f->L2), std::set<TColor>{look.light});
    // Beside a button of the theme: its face inside the border.
    EXPECT_EQ(Pixel(*f, 110, 55), look.face) << "the button's own face";
    // Fixed colours stay as stored, under every theme.
    EXPECT_EQ(ColoursOf(*f, *f->L3), (std::set<TColor>{clRed, clBlack}));
  }
}

}  // namespace
}  // namespace fwtest
