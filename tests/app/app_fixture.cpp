/*
 * Sets up one shared application window for the app tests and gives each test helpers to drive it
 * and read it back. A global gtest environment starts the framework once and moves into a fresh
 * temporary directory, so the relative record file tl.txt is created there. It then creates Form1,
 * clears OnActivate, shows the window at 0,0 and waits until the first paint has switched Timer3
 * off. AppTest::SetUp resets the simulation state, the controls and the random seed, then reruns
 * FormCreate and Aufbau, so every test starts from the same picture. At the end of the run the
 * environment finalizes the framework and removes the file and the directory.
 */
#include "tests/app/app_fixture.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/internal/native.h"
#include "tests/gui.h"
#include "framework/random.h"

namespace apptest {
namespace {

std::string g_workdir;

class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // These are static so the argument vector outlives SetUp, because InitFramework is given
    // pointers to argc and argv.
    static int argc = 1;
    static char name[] = "apptest";
    static char* args[] = {name, nullptr};
    static char** argv = args;
    fw::InitFramework(&argc, &argv);

    // mkdtemp rewrites the XXXXXX in place, so this has to be a writable array and not a string
    // literal.
    char dir[] = "/tmp/pyro-app-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    g_workdir = dir;
    // From here on every relative path, tl.txt included, resolves inside the temporary directory.
    ASSERT_EQ(chdir(dir), 0);

    farbe_ach16::InitializeUnit();
    fw::Application->Initialize();
    fw::Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    // Focus comes and goes with the X server's pointer; the tests run
    // FormCreate themselves where they mean it.
    Form1->OnActivate = nullptr;

    Form1->native().Show();
    // The stored place (461, 137) reaches past the right edge of the test
    // display, where nothing can be read back.
    gtk_window_move(GTK_WINDOW(fw::WindowOf(*Form1)), 0, 0);
    // Wait for the first paint: it switches Timer3 off.
    ASSERT_TRUE(guitest::PumpUntil([] { return !Form1->Timer3->Enabled(); }, 20000))
        << "the window was never painted";
  }

  void TearDown() override {
    room::SetFileSystem(nullptr);
    room::CloseRecordFileAtExit();
    fw::FinalizeFramework();  // destroys the window: FormCreate runs once more
    std::remove("tl.txt");
    // The directory is removed only after leaving it, and only once SetUp has stored its name;
    // rmdir does nothing if a test left files behind.
    if (chdir("/") == 0 && !g_workdir.empty()) rmdir(g_workdir.c_str());
  }
};

// Registration runs during static initialisation, before main, and gtest takes ownership of the
// environment object.
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

// Detaches OnClick and OnChange from all four grouped controls, not only b, because checking one
// radio button can change its siblings and fire their handlers too. The handlers are moved back
// afterwards, so b's new state is set without any handler running.
void AppTest::SetCheckedQuietly(fw::TButtonControl* b, bool v) {
  TForm1& f = *Form1;
  fw::TButtonControl* group[] = {f.RadioButton1, f.RadioButton2, f.RadioButton3, f.CheckBox1};
  fw::TNotifyEvent clicks[4], changes[4];
  for (int i = 0; i < 4; ++i) {
    clicks[i] = std::move(group[i]->OnClick);
    changes[i] = std::move(group[i]->OnChange);
    group[i]->OnClick = nullptr;
    group[i]->OnChange = nullptr;
  }
  b->SetChecked(v);
  for (int i = 0; i < 4; ++i) {
    group[i]->OnClick = std::move(clicks[i]);
    group[i]->OnChange = std::move(changes[i]);
  }
}

void AppTest::PressKey(fw::TWinControl* focus, const std::string& keysym,
                       const std::function<bool()>& done) {
  guitest::Settle();
  gtk_window_present(GTK_WINDOW(fw::WindowOf(F())));
  // The focused widget is the GtkBin's child, which is the inner widget of the control.
  gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(fw::WidgetOf(*focus))));
  EXPECT_TRUE(guitest::PumpUntil(
      [&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(fw::WindowOf(F()))); }, 20000))
      << "the window never had the keyboard focus";
  // The key goes through the X server, so it only arrives once the window really has the focus;
  // that is why the wait above comes first.
  guitest::Xdo("key " + keysym);
  EXPECT_TRUE(guitest::PumpUntil(done, 20000)) << "what " << keysym << " should do never came";
  guitest::Settle();
}

void AppTest::ClickOn(fw::TControl* c) { guitest::ClickOn(F(), *c); }

// With every timer off, time only moves when a test calls Ticks.
void AppTest::StopTimers() {
  for (fw::TTimer* t : {F().Timer1, F().Timer2, F().Timer3, F().Timer4, F().Timer5}) {
    t->SetEnabled(false);
  }
}

void AppTest::SetUp() {
  using namespace farbe_ach16;
  room::SetFileSystem(nullptr);
  room::CloseRecordFileAtExit();
  // Both changes are made quietly so that no checkbox or radio handler opens the record file or
  // changes the run state while the fixture resets.
  SetCheckedQuietly(F().CheckBox1, false);
  SetCheckedQuietly(F().RadioButton1, true);
  room::ResetToLoadValues();

  LossStep = HeatStep = 0;
  LossSquareX = LossSquareY = HeatSquareX = HeatSquareY = SquareWidth = SquareHeight = 0;
  PuffTurn = false;
  PuffPhase = true;
  PuffX = PuffY = PuffWidth = PuffHeight = NewPuffX = NewPuffY = 0;
  HeatSrcRect1 = HeatDstRect1 = HeatSrcRect2 = HeatDstRect2 = HeatSrcRect3 = HeatDstRect3 =
      fw::TRect{0, 0, 0, 0};

  // Controls as the description stores them.
  for (fw::TUpDown* u : {F().UpDown1, F().UpDown2, F().UpDown3}) {
    u->SetMin(0);
    u->SetMax(100);
    u->SetPosition(0);
  }
  F().Image8->SetVisible(true);
  F().Image9->SetVisible(true);
  F().Label3->SetVisible(true);
  F().Label21->SetVisible(false);
  F().Memo2->SetVisible(false);
  F().Label1->SetColor(fw::clGray);
  F().Button3->SetFontColor(fw::clBlack);

  // As at the window's creation and first paint.
  F().FormCreate(nullptr);
  F().Aufbau(nullptr);
  // Runs after FormCreate and Aufbau so that whatever timers they leave running are stopped again.
  StopTimers();
  // Seed 1 matches the ExpectedRandom(1) that tests build to confirm no random number was taken.
  fw::SeedRandomWith(1);
  RemoveRecordFile();
}

void AppTest::TearDown() {
  room::SetFileSystem(nullptr);
  room::CloseRecordFileAtExit();
  StopTimers();
}

fw::TColor AppTest::Pixel(int x, int y) {
  // Pending drawing requests must reach the X server before the pixel is read back.
  gdk_flush();
  return C().GetPixel(x, y);
}

// Checks the 3x3 block around the point and returns on the first match; for (114,90) that is x
// 113..115 and y 89..91.
bool AppTest::Near(int x, int y, fw::TColor colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Pixel(x + dx, y + dy) == colour) return true;
  return false;
}

void AppTest::Ticks(int n) {
  // Calls the Timer2 handler directly, once per step; n of 0 or below does nothing.
  for (int i = 0; i < n; ++i) F().Timer2Timer(F().Timer2);
}

std::string AppTest::ReadRecordFile() {
  std::ifstream in("tl.txt", std::ios::binary);
  // A missing or unreadable file reads as an empty string.
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void AppTest::RemoveRecordFile() {
  if (std::remove("tl.txt") != 0) {
    // If neither remove nor rmdir succeeds, for example because nothing exists, the failure is
    // ignored.
    rmdir("tl.txt");  // a test may have left a directory of that name
  }
}

}  // namespace apptest
