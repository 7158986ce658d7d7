// The X level beneath the toolkit (framework internal, framework/x11.cpp):
// Xlib's error handlers and a hook into its reading of events, X event
// filters on our toplevels, and the X server's time and stacking asked for
// directly.
#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace fw {

// Installs the X error handlers and follows our windows that other clients
// destroy: errors that follow from such a destruction on our own resources
// are ignored until the loop has handled it; any other error ends the
// program with 1, the exit hook run. InitFramework calls it.
void WatchX();

// What the X level follows on each toplevel of ours, from its realizing on:
// a key held down as the focus comes to it from another of our windows (the
// Return that answered a box, which has gone) does not act in it until
// released; the toolkit's hidden windows in it, which another client may
// destroy too.
void FollowToplevel(GdkWindow* toplevel);

// The keys down now, as a box is about to show, were pressed for what lay
// under it: until each is released its repeats and its release act neither
// on the box nor behind it, whichever window they arrive at.
void HoldBackKeysDown();

// Whether one of the others lies above the window, each taken with its
// window manager's frame; false when the window is gone.
bool AnyAbove(GdkWindow* window, const std::vector<GdkWindow*>& others);

// Presents the window with the time of the event that caused it, or else
// the X server's: a window manager takes a present without a time for a
// fault (and may refuse it the focus).
void Present(GtkWidget* window);

}  // namespace fw
