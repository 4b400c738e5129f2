// Painting the shown windows before the user-interface thread waits without taking events.
#pragma once

// Hands the window system the whole picture of every shown top-level window at once, painting first what is out of
// date: what a menu, box or dialog closed just before covered is drawn again, so the closed window is gone from the
// screen while the thread waits. Takes no input and runs no other work. Paints once between two passes of an event
// loop: a wait begun inside another, with no event taken since, paints nothing again. User-interface thread only; does
// nothing without a QApplication.
void PaintShownWindows();
