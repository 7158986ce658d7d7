// The toolkit's calls into the framework: one trampoline per kind, each
// through Dispatch (see toolkit.h).
#include "framework/internal/toolkit.h"

#include <glib-unix.h>

#include <memory>
#include <utility>

#include "framework/internal/dispatch.h"

namespace fw::toolkit {

namespace {

// The one way a handler the toolkit held is freed: when its source goes, or
// (with the thing it went with: a closure, an object) its signal or window.
template <class F>
void Delete(gpointer data) {
  // Frees the heap copy of a handler that a helper below made with new, cast back to the exact
  // type it was made as.
  delete static_cast<F*>(data);
}
// Destroy notifiers that also get the thing they went with (a GClosure, or a GObject in a weak
// reference) ignore it and free the handler alone.
template <class F, class Owner>
void Delete(gpointer data, Owner*) {
  Delete<F>(data);
}

// Moves the handler onto the heap as its decayed type and hands it to the signal as user data; the
// closure's notifier frees it when the handler is disconnected or the instance finalized. The
// returned id is what a holder disconnects with.
template <class F>
gulong Connect(gpointer instance, const char* signal, GCallback trampoline, F&& handler,
               Order order) {
  using Fn = std::decay_t<F>;
  return g_signal_connect_data(instance, signal, trampoline, new Fn(std::forward<F>(handler)),
                               &Delete<Fn, GClosure>, order == Order::kAfter ? G_CONNECT_AFTER
                                                                             : GConnectFlags(0));
}

using EventFn = std::function<bool(GdkEvent*)>;
using PlainFn = std::function<void()>;
using FocusFn = std::function<FocusMove(GtkDirectionType)>;
using TooltipFn = std::function<bool(int, int, GtkTooltip*)>;
using RepeatFn = std::function<bool()>;
using FilterFn = std::function<bool(void*)>;
using SnoopFn = std::function<bool(GdkEventKey*)>;

// Each trampoline casts data back to the function type its helper stored, and starts its result at
// the answer the toolkit gets when Dispatch catches an exception: here false, not handled.
gboolean EventTrampoline(GtkWidget*, GdkEvent* e, gpointer data) {
  bool handled = false;
  Dispatch([&] { handled = (*static_cast<EventFn*>(data))(e); });
  return handled;
}

void PlainTrampoline(gpointer, gpointer data) {
  Dispatch([&] { (*static_cast<PlainFn*>(data))(); });
}

// Starting at kToolkit means a throwing handler leaves the move to the toolkit; only kTaken
// returns TRUE.
gboolean FocusTrampoline(GtkWidget* widget, GtkDirectionType dir, gpointer data) {
  FocusMove move = FocusMove::kToolkit;
  Dispatch([&] { move = (*static_cast<FocusFn*>(data))(dir); });
  // A handler's "not taken" lets the toolkit's own run after it; a refusal
  // must keep that from taking the focus.
  if (move == FocusMove::kRefused) g_signal_stop_emission_by_name(widget, "focus");
  return move == FocusMove::kTaken;
}

gboolean TooltipTrampoline(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tip,
                           gpointer data) {
  bool shown = false;
  Dispatch([&] { shown = (*static_cast<TooltipFn*>(data))(x, y, tip); });
  return shown;
}

// Starts at true, so a handler that throws keeps its timeout running.
gboolean RepeatTrampoline(gpointer data) {
  bool again = true;
  Dispatch([&] { again = (*static_cast<RepeatFn*>(data))(); });
  return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Removed after its one run, which frees the handler through Delete.
gboolean OnceTrampoline(gpointer data) {
  Dispatch([&] { (*static_cast<PlainFn*>(data))(); });
  return G_SOURCE_REMOVE;
}

// The source stays for the rest of the run, whatever the handler does.
gboolean UnixSignalTrampoline(gpointer data) {
  Dispatch([&] { (*static_cast<PlainFn*>(data))(); });
  return G_SOURCE_CONTINUE;
}

// A nonzero answer drops the key event; a throwing snooper lets it through.
gint SnoopTrampoline(GtkWidget*, GdkEventKey* e, gpointer data) {
  bool drop = false;
  Dispatch([&] { drop = (*static_cast<SnoopFn*>(data))(e); });
  return drop;
}

// Starts at keep, so a throwing filter passes the event on to the toolkit.
GdkFilterReturn FilterTrampoline(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  bool keep = true;
  Dispatch([&] { keep = (*static_cast<FilterFn*>(data))(xevent); });
  return keep ? GDK_FILTER_CONTINUE : GDK_FILTER_REMOVE;
}

}  // namespace

gulong OnEvent(GtkWidget* widget, const char* signal, std::function<bool(GdkEvent*)> handler,
               Order order) {
  return Connect(widget, signal, G_CALLBACK(EventTrampoline), std::move(handler), order);
}

gulong OnSignal(gpointer instance, const char* signal, std::function<void()> handler,
                Order order) {
  return Connect(instance, signal, G_CALLBACK(PlainTrampoline), std::move(handler), order);
}

gulong OnFocus(GtkWidget* widget, std::function<FocusMove(GtkDirectionType)> handler) {
  return Connect(widget, "focus", G_CALLBACK(FocusTrampoline), std::move(handler), Order::kBefore);
}

gulong OnTooltip(GtkWidget* widget, std::function<bool(int, int, GtkTooltip*)> handler) {
  return Connect(widget, "query-tooltip", G_CALLBACK(TooltipTrampoline), std::move(handler),
                 Order::kBefore);
}

unsigned AddTimeout(unsigned interval_ms, std::function<bool()> handler) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT, interval_ms, RepeatTrampoline,
                            new RepeatFn(std::move(handler)), &Delete<RepeatFn>);
}

void RemoveTimeout(unsigned id) {
  // An id of 0 is skipped, so a holder may pass a timeout it never started; removing a source
  // frees its handler.
  if (id) g_source_remove(id);
}

void Later(std::function<void()> handler) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, OnceTrampoline, new PlainFn(std::move(handler)),
                  &Delete<PlainFn>);
}

void OnUnixSignal(int signum, std::function<void()> handler) {
  g_unix_signal_add_full(G_PRIORITY_DEFAULT, signum, UnixSignalTrampoline,
                         new PlainFn(std::move(handler)), &Delete<PlainFn>);
}

void SnoopKeys(std::function<bool(GdkEventKey*)> snooper) {
  // The snooper's id is not kept, so it can never be removed and its handler is never freed.
  gtk_key_snooper_install(SnoopTrampoline, new SnoopFn(std::move(snooper)));  // for the run
}

void FilterX(GdkWindow* window, std::function<bool(void*)> handler) {
  // Lives as long as the window: the window's filters go with it.
  auto* fn = new FilterFn(std::move(handler));
  gdk_window_add_filter(window, FilterTrampoline, fn);
  // The weak reference frees the handler when the window object is finalized.
  g_object_weak_ref(G_OBJECT(window), &Delete<FilterFn, GObject>, fn);
}

void FilterAllX(std::function<bool(void*)> handler) {
  // A null window filters the events of every window; the handler is never freed.
  gdk_window_add_filter(nullptr, FilterTrampoline, new FilterFn(std::move(handler)));
}

}  // namespace fw::toolkit
