/*
 * Reads list files on one background thread and hands each result to the GUI thread at most once.
 * The reader walks the paths in order, stores what it read and advances a shared position under
 * the lock; a taker waits until that position has passed its path, then moves the contents out.
 */
#include "library/ListFilePreload.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "library/CQVAbstractList.h"

namespace {

struct Preload {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> paths;  // written before the thread starts
  std::map<std::string, std::unique_ptr<TQVListFileContents>> read;
  std::size_t next = 0;  // the path being read or to read next
  bool stop = false;
  std::thread thread;
  // Stops the thread at the file it is reading; whatever ends the program
  // before EndListFilePreload, no reading thread outlives its preload.
  ~Preload() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = true;
    }
    if (thread.joinable()) thread.join();
  }
};

// GUI thread only.
std::unique_ptr<Preload> g_preload;

void ReadAhead(Preload* preload) {
  for (;;) {
    std::string path;
    {
      std::lock_guard<std::mutex> hold(preload->lock);
      if (preload->stop || preload->next >= preload->paths.size()) break;
      path = preload->paths[preload->next];
    }
    // Read without holding the lock, so that taking an earlier path or setting stop does not wait
    // for the disk.
    std::unique_ptr<TQVListFileContents> contents = ReadListFile(path);
    std::lock_guard<std::mutex> hold(preload->lock);
    preload->read[path] = std::move(contents);
    // Advanced only after the contents are stored: with next at 2, the results of paths 0 and 1
    // are already in the map.
    ++preload->next;
    preload->changed.notify_all();
  }
  std::lock_guard<std::mutex> hold(preload->lock);
  preload->next = preload->paths.size();
  preload->changed.notify_all();
}

}  // namespace

void StartListFilePreload(const std::vector<std::string>& paths) {
  EndListFilePreload();
  auto preload = std::make_unique<Preload>();
  for (const std::string& path : paths)
    if (std::find(preload->paths.begin(), preload->paths.end(), path) == preload->paths.end())
      preload->paths.push_back(path);
  // The paths must be complete by now, as the thread's start is what publishes them. The raw
  // pointer survives the move below, which changes the owner but not the object's address.
  preload->thread = std::thread(ReadAhead, preload.get());
  g_preload = std::move(preload);
}

std::unique_ptr<TQVListFileContents> TakePreloadedListFile(const std::string& path) {
  Preload* preload = g_preload.get();
  if (!preload) return nullptr;
  const auto at = std::find(preload->paths.begin(), preload->paths.end(), path);
  if (at == preload->paths.end()) return nullptr;
  const std::size_t index = static_cast<std::size_t>(at - preload->paths.begin());
  std::unique_lock<std::mutex> hold(preload->lock);
  preload->changed.wait(hold, [&] { return preload->next > index; });
  const auto found = preload->read.find(path);
  if (found == preload->read.end()) return nullptr;
  std::unique_ptr<TQVListFileContents> contents = std::move(found->second);
  preload->read.erase(found);
  return contents;
}

void EndListFilePreload() { g_preload.reset(); }
