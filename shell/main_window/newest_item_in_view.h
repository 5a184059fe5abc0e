// Keeps the newest (last) line of a list in view as lines are appended, while the list shows its end.
#pragma once

class QAbstractScrollArea;

namespace quenbrix {

// From now on `view` follows its end: whenever its scroll range grows while it shows its last line, it
// scrolls to the new end. Once the user scrolls up to read, it stays where it was put until it is
// scrolled back to the end. It acts when the view lays its items out again (once per pass of the event
// loop, however many were appended), so appending a line costs no layout or repaint of its own.
void KeepNewestItemInView(QAbstractScrollArea& view);

}  // namespace quenbrix
