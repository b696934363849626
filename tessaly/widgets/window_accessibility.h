#pragma once

class QWidget;

// A top-level window built on a plain QWidget is shown to screen readers as a nameless part of
// the program ("filler") instead of a window: they cannot list it among the program's windows
// nor announce its title. Each class named here is shown as a window (a frame on the desktop's
// accessibility bus) named by its title.
namespace WindowAccessibility {

// Call in the window's constructor; the window's class name is registered once.
void showAsWindow(QWidget *window);

} // namespace WindowAccessibility
