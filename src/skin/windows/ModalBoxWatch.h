#pragma once
// Watches every modal box of the toolkit (messages, questions, dialogs, file
// choosers): how many are open, and once a termination signal came
// (DialogsAbandoned) each open box ends as cancelled, innermost first, and a
// later one is not shown at all. Closing the program while a box still runs
// its loop on the stack would delete the windows under it, so the close
// waits until OpenModalBoxCount is 0. GUI thread only.

// Installs the watch once; later calls do nothing.
void WatchModalBoxes();
// Boxes whose modal loop runs now (nested boxes count each).
int OpenModalBoxCount();
