// What the X server shows as the pointer now, for the tests: prints
// "shown" when its image has a pixel that is not transparent, else
// "hidden" (a program that hides the pointer over its window gives it an
// empty image there).
//
//   tolv-cursor-shown
//
// Status 0, or 2 without a display or its XFIXES extension.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  int events = 0, errors = 0;
  if (!XFixesQueryExtension(display, &events, &errors)) return 2;
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return 2;
  bool shown = false;
  for (int i = 0; i < int(image->width) * int(image->height); ++i)
    shown = shown || (image->pixels[i] >> 24) != 0;
  std::puts(shown ? "shown" : "hidden");
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
