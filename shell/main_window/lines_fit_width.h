// Lines of a list view as wide as its viewport: a line too long for it is elided (in the middle, so
// that both ends of a path show) instead of widening every line and bringing a horizontal scroll bar,
// and a wider window shows more of it.
#pragma once

class QListView;

namespace quenbrix {

// Installs a delegate on `view` (which keeps it) and lays the lines out again whenever the view's
// width changes.
void FitLinesToWidth(QListView& view);

}  // namespace quenbrix
