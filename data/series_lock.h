#pragma once

#include <filesystem>
#include <functional>

namespace korvane {

// Keeps the readers of a data directory and an import's commit apart, so that a reader sees the
// files of one import whole, never half of the next: readers hold the lock shared for as long as
// they read the calendars and series files, and an import holds it exclusive while it puts its
// files into place (from writing its journal to removing it, and while it finishes a journal a
// killed import left). It is an advisory lock (flock) on the daily series folder "d", which
// every data directory already has: nothing is added to the directory, a read-only directory is
// locked like any other, and it is a different object from the whole folder an import holds
// for its whole run (importer/import_lock.h), so a reader waits for a commit, never for a whole
// import. An import takes its folder lock first and this one second, and no reader takes the
// folder lock, so the two never wait on each other in a circle.
class SeriesLock {
 public:
  enum class Mode { kRead, kCommit };

  SeriesLock() = default;
  SeriesLock(SeriesLock&& other) noexcept;
  SeriesLock& operator=(SeriesLock&& other) noexcept;
  SeriesLock(const SeriesLock&) = delete;
  SeriesLock& operator=(const SeriesLock&) = delete;
  ~SeriesLock();

  // Takes the lock of the data directory `root` (its folder "d", matched without regard to letter
  // case) shared for kRead, exclusive for kCommit, waiting while the other form is held.
  // `waiting`, when given, is called once when the wait lasts more than a moment (before the
  // rest of it). A directory without that folder, or on a file system that cannot lock, is not
  // locked (locked() false): a reader reads it as before, and an import that made its series
  // folders always has one.
  static SeriesLock Take(const std::filesystem::path& root, Mode mode,
                         const std::function<void()>& waiting = {});

  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace korvane
