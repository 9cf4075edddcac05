#pragma once
// List files read ahead on a thread of their own while the program starts
// (the skin and the engine take about as long as a large library's lists), so
// that the browser, when it loads its lists, finds them read. Only reading
// happens ahead: every list still takes its rows on the GUI thread, in the
// browser's order, at the point where it took them before, and a damaged
// file is set aside and reported only then, so the lists end up exactly as a
// plain load leaves them. A file changed between the read ahead and the load
// is the one exception: the list gets what the file held when it was read.
//
// Every function: GUI thread. The reading thread owns each file's contents
// until it hands them over under the preload's lock.
#include <memory>
#include <string>
#include <vector>

struct TQVListFileContents;

// Starts reading paths (UTF-8, each once, in this order); drops any earlier
// preload first.
void StartListFilePreload(const std::vector<std::string>& paths);
// The contents read ahead for path, waiting for them when the thread has not
// got there yet; null when path is not being read ahead (or was taken).
std::unique_ptr<TQVListFileContents> TakePreloadedListFile(const std::string& path);
// Stops the thread and frees what nobody took.
void EndListFilePreload();
