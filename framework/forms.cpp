// The form: top-level window with a canvas (a GtkFixed with its own window)
// on which labels and pictures are painted and windowed controls sit.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <exception>
#include <functional>

#include "framework/clicks.h"
#include "framework/internal/native.h"
#include "framework/internal/toolkit.h"

namespace fw {

namespace {

GdkRectangle ToGdkRect(const TRect& r) { return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top}; }

// The form behind a window, for what runs later; null once the form is gone.
constexpr const char* kFormKey = "fw-form";

// Runs fn on the form once the loop is idle, if the form still exists then:
// the window, held until then, leads back to it.
void LaterIfFormExists(TForm& f, std::function<void(TForm&)> fn) {
  GtkWidget* window = GTK_WIDGET(g_object_ref(WindowOf(f)));
  toolkit::Later([window, fn = std::move(fn)] {
    const struct Unref {
      GtkWidget* w;
      ~Unref() { g_object_unref(w); }
    } held{window};
    if (auto* form = static_cast<TForm*>(g_object_get_data(G_OBJECT(window), kFormKey))) fn(*form);
  });
}

}  // namespace

// What the form does with the toolkit's calls, by concern. Each group
// connects its own signals.

// ---- the window's life: closed by the window manager, destroyed from
// outside, realized

struct LifeEvents {
  // The window manager's close button: the window goes when the loop ends.
  static bool Delete(TForm& f) {
    f.Close();
    return true;
  }

  // Only another client destroying the window gets here (the form itself
  // disconnects first): the main window cannot come back. The program ends
  // with 0 and the exit hook run (the record file), instead of ticking on
  // into a dead widget.
  static void Destroyed(TForm& f) {
    if (Application && Application->MainForm() == &f) ExitNow(0);
  }

  static void Realized(TForm& f);  // below: it needs the other groups

  static void Connect(TForm& f) {
    TForm* self = &f;
    GtkWidget* w = WindowOf(f);
    toolkit::OnEvent(w, "delete-event", [self](GdkEvent*) { return Delete(*self); });
    f.native().life.destroyed_id = toolkit::OnSignal(w, "destroy", [self] { Destroyed(*self); });
    toolkit::OnSignal(w, "realize", [self] { Realized(*self); }, toolkit::Order::kAfter);
  }
};

// ---- a fixed size, whatever is asked of the window

struct SizeEvents {
  // A fixed-size window that gets another size anyway (a window manager's
  // maximize or fullscreen, another client's resize request) asks for its
  // own back, decided once the events that came with the size are in:
  // icewm and fluxbox announce the state after the size. A maximized or
  // fullscreen window asks nothing: its state is refused, and the window
  // manager's undoing of it brings back the size and the place. (icewm
  // takes a size asked while the window is fullscreen for the place to put
  // it back at: the screen's corner, the title bar off the screen.) A window
  // manager that refuses answers with the imposed size again; that is not
  // asked a second time.
  static void Configured(TForm& f, const GdkEventConfigure& e) {
    if (f.BorderStyle != TBorderStyle::bsDialog) return;
    if (e.width == f.ClientWidth() && e.height == f.ClientHeight())
      f.native().fixed_size.asked_back = false;
    else
      AskSizeBackLater(f);
  }
  static void StateChanged(TForm& f, const GdkEventWindowState& e) {
    if (f.BorderStyle != TBorderStyle::bsDialog) return;
    GtkWindow* w = GTK_WINDOW(WindowOf(f));
    if (e.new_window_state & GDK_WINDOW_STATE_MAXIMIZED) gtk_window_unmaximize(w);
    if (e.new_window_state & GDK_WINDOW_STATE_FULLSCREEN) gtk_window_unfullscreen(w);
    // A window manager may leave the state's size when the state goes.
    if ((e.changed_mask & kStates) && !(e.new_window_state & kStates)) AskSizeBackLater(f);
  }
  static constexpr int kStates = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
  static void AskSizeBackLater(TForm& f) {
    auto& size = f.native().fixed_size;
    if (size.check_pending) return;
    size.check_pending = true;
    LaterIfFormExists(f, AskSizeBack);
  }
  static void AskSizeBack(TForm& f) {
    auto& size = f.native().fixed_size;
    size.check_pending = false;
    GdkWindow* w = WindowOf(f)->window;
    if (!w || (gdk_window_get_state(w) & kStates)) return;
    int width = 0, height = 0;
    gdk_drawable_get_size(w, &width, &height);
    if (width == f.ClientWidth() && height == f.ClientHeight()) return;
    if (size.asked_back && width == size.imposed_width && height == size.imposed_height) return;
    size.asked_back = true;
    size.imposed_width = width;
    size.imposed_height = height;
    gdk_window_resize(w, f.ClientWidth(), f.ClientHeight());
  }

  // Size hints of min = max are not heeded by every window manager: say in
  // the Motif hints too that there is no resizing or maximizing.
  static void Realized(TForm& f) {
    if (f.BorderStyle != TBorderStyle::bsDialog) return;
    GdkWindow* w = WindowOf(f)->window;
    gdk_window_set_functions(w, GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
    gdk_window_set_decorations(w, GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE |
                                                  GDK_DECOR_MENU | GDK_DECOR_MINIMIZE));
  }

  static void Connect(TForm& f) {
    TForm* self = &f;
    GtkWidget* w = WindowOf(f);
    toolkit::OnEvent(w, "configure-event", [self](GdkEvent* e) {
      Configured(*self, e->configure);
      return false;
    });
    toolkit::OnEvent(w, "window-state-event", [self](GdkEvent* e) {
      StateChanged(*self, e->window_state);
      return false;
    });
  }
};

// ---- activation: one OnActivate per change from inactive to active

struct FocusEvents {
  // The X server may send a second focus-in (pointer focus, then an
  // explicit focus) for one change. Once the application is told to end,
  // the loop only returns: a focus-in still on its way (the window
  // presented as a box went) activates nothing.
  static void Activate(TForm& f) {
    auto& n = f.native();
    if (n.life.destroyed || (Application && Application->Terminated()) || n.activation.active)
      return;
    n.activation.active = true;
    if (f.OnActivate) f.OnActivate(&f);
  }

  // A modal box's loop delivers the box's own events only: a window manager
  // that gives the focus to the window behind the box (a click on it) makes
  // no activation, and the focus goes back to the box. The window is
  // activated when the box has gone (BoxClosed).
  static void GotFocus(TForm& f) {
    if (Application && Application->InModalBox()) {
      FocusBox();
      return;
    }
    Activate(f);
  }

  // A focus-out that a focus-in follows at once (the focus handed back and
  // forth while a box closes) is no change: decide once the pending events
  // are in.
  static void LostFocus(TForm& f) {
    LaterIfFormExists(f, [](TForm& form) {
      if (!gtk_window_has_toplevel_focus(GTK_WINDOW(WindowOf(form))))
        form.native().activation.active = false;
    });
  }

  // A modal box has gone. The focus came to the window while it was open,
  // so no focus-in will come: activate once the loop is back.
  static void BoxClosed(TForm& f) {
    LaterIfFormExists(f, [](TForm& form) {
      GtkWidget* w = WindowOf(form);
      if (!(Application && Application->InModalBox()) && gtk_widget_get_visible(w) &&
          gtk_window_has_toplevel_focus(GTK_WINDOW(w)))
        Activate(form);
    });
  }

  // A window manager's grab (a drag of the title bar, Alt+Tab, its key
  // bindings) takes the keyboard for a while: the X server reports a
  // focus-out of mode Grab and at its end a focus-in of mode Ungrab, though
  // the focus never moved. The toolkit passes both on as focus changes;
  // they are no activation. A real change of the focus during a grab
  // (Alt+Tab to another window) comes with mode WhileGrabbed, which the
  // toolkit ignores: it is one, so it is passed on as an ordinary change.
  static bool FocusFilter(void* xevent) {
    XEvent* x = static_cast<XEvent*>(xevent);
    if (x->type != FocusIn && x->type != FocusOut) return true;
    if (x->xfocus.mode == NotifyGrab || x->xfocus.mode == NotifyUngrab) return false;
    if (x->xfocus.mode == NotifyWhileGrabbed) x->xfocus.mode = NotifyNormal;
    return true;
  }

  static void Connect(TForm& f) {
    TForm* self = &f;
    GtkWidget* w = WindowOf(f);
    toolkit::OnEvent(w, "focus-in-event", [self](GdkEvent*) {
      GotFocus(*self);
      return false;
    });
    toolkit::OnEvent(w, "focus-out-event", [self](GdkEvent*) {
      LostFocus(*self);
      return false;
    });
  }
};

// ---- the boxes above the window

struct StackEvents {
  // What is seen of the window changed while a box is open: a raise of the
  // window may have put it above the box.
  static void VisibilityChanged() {
    if (Application && Application->InModalBox()) RaiseBox();
  }

  static void Connect(TForm& f) {
    toolkit::OnEvent(WindowOf(f), "visibility-notify-event", [](GdkEvent*) {
      VisibilityChanged();
      return false;
    });
  }
};

// ---- painting the canvas

struct PaintEvents {
  static void Realize(TForm& f) {
    auto& n = f.native();
    GdkWindow* w = n.canvas->window;
    f.Canvas()->native().Attach(w);
    if (!n.gc) n.gc = gdk_gc_new(w);
  }
  static void Unrealize(TForm& f) {
    auto& n = f.native();
    f.Canvas()->native().Attach(nullptr);
    if (n.gc) g_object_unref(n.gc);
    n.gc = nullptr;
  }

  static void Paint(TForm& f, GdkEventExpose* e) {
    if (f.native().life.destroyed) return;  // its components are gone
    if (e->window == CanvasOf(f)->window) f.native().PaintRegion(e->region);
  }

  static void Connect(TForm& f) {
    TForm* self = &f;
    GtkWidget* c = CanvasOf(f);
    toolkit::OnSignal(c, "realize", [self] { Realize(*self); }, toolkit::Order::kAfter);
    toolkit::OnSignal(c, "unrealize", [self] { Unrealize(*self); });
    toolkit::OnEvent(c, "expose-event", [self](GdkEvent* e) {
      Paint(*self, &e->expose);
      return false;
    });
  }
};

// ---- the pointer on the canvas: clicks on labels and pictures, the hand,
// the hints

struct PointerEvents {
  static TGraphicControl* TopmostAt(const TForm& f, int x, int y) {
    const auto& cs = f.Components();
    for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
      auto* g = dynamic_cast<TGraphicControl*>(it->get());
      if (g && g->Visible() && g->BoundsRect().Contains(x, y)) return g;
    }
    return nullptr;
  }

  static bool Press(TForm& f, GdkEventButton* e) {
    if (e->window != CanvasOf(f)->window) return false;
    // GDK's extra 2BUTTON/3BUTTON events are ignored: the series is counted
    // from the plain presses.
    if (e->type != GDK_BUTTON_PRESS) return true;
    const int x = static_cast<int>(e->x), y = static_cast<int>(e->y);
    const int place = Presses().Count(e->window, x, y, e->time);
    if (e->button != 1) return true;
    // The second press is a double click: no click at its release.
    f.native().pointer.pressed = place == 2 ? nullptr : TopmostAt(f, x, y);
    return true;
  }
  static bool Release(TForm& f, GdkEventButton* e) {
    if (e->window != CanvasOf(f)->window) return false;
    if (e->button != 1) return true;
    TGraphicControl* p = f.native().pointer.pressed;
    f.native().pointer.pressed = nullptr;
    if (p && p == TopmostAt(f, static_cast<int>(e->x), static_cast<int>(e->y)) && p->OnClick)
      p->OnClick(p);
    return true;
  }
  static void Motion(TForm& f, GdkEventMotion* e) {
    if (e->window != CanvasOf(f)->window) return;
    auto& pointer = f.native().pointer;
    TGraphicControl* t = TopmostAt(f, static_cast<int>(e->x), static_cast<int>(e->y));
    const bool hand = t && t->Cursor == TCursor::crHandPoint;
    if (hand == pointer.hand_shown) return;
    pointer.hand_shown = hand;
    gdk_window_set_cursor(e->window, hand ? HandCursor() : nullptr);
  }
  static bool Tooltip(TForm& f, int x, int y, GtkTooltip* tip) {
    TGraphicControl* t = TopmostAt(f, x, y);
    if (!t || !t->ShowHint || t->Hint.empty()) return false;
    gtk_tooltip_set_text(tip, t->Hint.c_str());
    GdkRectangle area = ToGdkRect(t->BoundsRect());
    gtk_tooltip_set_tip_area(tip, &area);
    return true;
  }

  static void Connect(TForm& f) {
    TForm* self = &f;
    GtkWidget* c = CanvasOf(f);
    toolkit::OnEvent(c, "button-press-event", [self](GdkEvent* e) { return Press(*self, &e->button); });
    toolkit::OnEvent(c, "button-release-event",
                     [self](GdkEvent* e) { return Release(*self, &e->button); });
    toolkit::OnEvent(c, "motion-notify-event", [self](GdkEvent* e) {
      Motion(*self, &e->motion);
      return false;
    });
    toolkit::OnTooltip(c, [self](int x, int y, GtkTooltip* tip) { return Tooltip(*self, x, y, tip); });
  }
};

void LifeEvents::Realized(TForm& f) {
  GdkWindow* w = WindowOf(f)->window;
  FollowToplevel(w);  // first: it must see every focus-in
  toolkit::FilterX(w, FocusEvents::FocusFilter);
  SizeEvents::Realized(f);
}

// The form's whole traffic with the toolkit.
struct FormEvents {
  static void Connect(TForm& f) {
    LifeEvents::Connect(f);
    SizeEvents::Connect(f);
    FocusEvents::Connect(f);
    StackEvents::Connect(f);
    PaintEvents::Connect(f);
    PointerEvents::Connect(f);
  }
};

TForm::Native::Native(TForm& f) : form(f) {
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_add_events(window, GDK_VISIBILITY_NOTIFY_MASK);
  canvas = gtk_fixed_new();
  gtk_fixed_set_has_window(GTK_FIXED(canvas), TRUE);
  gtk_widget_set_app_paintable(canvas, TRUE);
  // Direct drawing must reach the screen; the expose handler clips itself.
  gtk_widget_set_double_buffered(canvas, FALSE);
  gtk_widget_add_events(canvas, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_EXPOSURE_MASK);
  gtk_widget_set_has_tooltip(canvas, TRUE);
  gtk_container_add(GTK_CONTAINER(window), canvas);
  g_object_set_data(G_OBJECT(window), kFormKey, &form);

  text = gdk_pango_context_get();
  cairo_font_options_t* o = cairo_font_options_create();
  // Two-colour text, like the rest of the pixel-exact canvas.
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
  pango_cairo_context_set_font_options(text, o);
  cairo_font_options_destroy(o);
}

void TForm::Native::DestroyWidgets() {
  if (radio_anchor) {
    gtk_widget_destroy(radio_anchor);
    g_object_unref(radio_anchor);
  }
  g_object_set_data(G_OBJECT(window), kFormKey, nullptr);
  g_signal_handler_disconnect(window, life.destroyed_id);  // our own doing
  gtk_widget_destroy(window);
  window = canvas = nullptr;
  if (text) g_object_unref(text);
  text = nullptr;
}

TForm::TForm(TForm* owner) : TComponent(owner), native_(std::make_unique<Native>(*this)) {
  FormEvents::Connect(*this);
}

TForm::~TForm() {
  // The components first: their widgets live in the window. The window's
  // last signals (unrealize) still reach the form's canvas.
  while (!components_.empty()) components_.pop_back();
  native_->DestroyWidgets();
}

GtkWidget* TForm::Native::RadioAnchor() {
  if (!radio_anchor) {
    radio_anchor = gtk_radio_button_new(nullptr);
    g_object_ref_sink(radio_anchor);
  }
  return radio_anchor;
}

void TForm::Native::BoxClosed() { FocusEvents::BoxClosed(form); }

void TForm::SetCaption(const std::string& s) {
  if (s == caption_) return;
  caption_ = s;
  gtk_window_set_title(GTK_WINDOW(native_->window), s.c_str());
}

void TForm::Close() {
  if (Application && Application->MainForm() == this)
    Application->Terminate();
  else
    native_->Hide();
}

void TForm::Native::Show() {
  gtk_widget_show(canvas);
  if (position.given) gtk_window_move(GTK_WINDOW(window), position.left, position.top);
  gtk_widget_show(window);
  // No window manager gives the focus: take it, so OnActivate comes.
  Present(window);
}

void TForm::Native::LoadPosition(int l, int t) { position = {true, l, t}; }

void TForm::Native::Hide() { gtk_widget_hide(window); }

void TForm::Native::InvalidateRect(const TRect& r) {
  if (!gtk_widget_get_realized(canvas)) return;
  GdkRectangle g = ToGdkRect(r);
  if (g.width <= 0 || g.height <= 0) return;
  gdk_window_invalidate_rect(canvas->window, &g, FALSE);
}

namespace {

// The part of a label or picture being painted, on the form's GC and for
// drawing through cairo, for one scope: lifted again however the scope is
// left, also by an exception from the drawing in it. Takes the region.
class PartClip {
 public:
  PartClip(TForm::Native& form, GdkRegion* part) : form_(form) {
    gdk_gc_set_clip_region(form_.gc, part);
    form_.painting = part;
  }
  ~PartClip() {
    gdk_gc_set_clip_region(form_.gc, nullptr);
    gdk_region_destroy(form_.painting);
    form_.painting = nullptr;
  }
  PartClip(const PartClip&) = delete;
  PartClip& operator=(const PartClip&) = delete;

 private:
  TForm::Native& form_;
};

// The same for the canvas's drawing.
class CanvasClip {
 public:
  CanvasClip(TCanvas& canvas, GdkRegion* region) : canvas_(canvas) {
    canvas_.native().SetClip(region);
  }
  ~CanvasClip() { canvas_.native().SetClip(nullptr); }
  CanvasClip(const CanvasClip&) = delete;
  CanvasClip& operator=(const CanvasClip&) = delete;

 private:
  TCanvas& canvas_;
};

}  // namespace

void TForm::Native::PaintRegion(GdkRegion* region) {
  GdkRegion* clip = gdk_region_copy(region);
  for (auto& c : form.components_) {
    auto* g = dynamic_cast<TGraphicControl*>(c.get());
    if (!g || !g->Visible() || !g->IsOpaque()) continue;
    GdkRectangle r = ToGdkRect(g->BoundsRect());
    GdkRegion* rr = gdk_region_rectangle(&r);
    gdk_region_subtract(clip, rr);
    gdk_region_destroy(rr);
  }
  std::exception_ptr failed;
  if (!gdk_region_empty(clip) && form.OnPaint) {
    CanvasClip limited(form.canvas_, clip);
    try {
      form.OnPaint(&form);
    } catch (...) {
      failed = std::current_exception();  // reported once the paint is done
    }
  }
  gdk_region_destroy(clip);
  if (gc) {
    for (auto& c : form.components_) {
      auto* g = dynamic_cast<TGraphicControl*>(c.get());
      if (!g || !g->Visible()) continue;
      GdkRectangle r = ToGdkRect(g->BoundsRect());
      if (r.width <= 0 || r.height <= 0 || gdk_region_rect_in(region, &r) == GDK_OVERLAP_RECTANGLE_OUT)
        continue;
      GdkRegion* part = gdk_region_rectangle(&r);
      gdk_region_intersect(part, region);
      PartClip limited(*this, part);
      g->Paint(form.canvas_);
    }
  }
  if (failed) std::rethrow_exception(failed);
}

void TForm::Native::DestroyWindow() {
  if (life.destroyed) return;
  life.destroyed = true;
  Hide();
  Dispatch([this] {
    if (form.OnDestroy) form.OnDestroy(&form);
  });
  pointer.pressed = nullptr;
  while (!form.components_.empty()) form.components_.pop_back();
}

}  // namespace fw
