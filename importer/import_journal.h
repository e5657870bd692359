#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"

namespace korvane {

// How an import puts its files into place so that a kill at any moment leaves a data directory
// that is either as it was or can be finished. The new files are first written and flushed beside
// the old ones; then the journal (formats::kImportJournalFile) lists every step that remains, and
// only then are the steps taken. A journal that is still there when the next import starts is
// taken again from the top (each step can be taken twice), so the folder is finished as the
// interrupted import would have left it. Until then readers refuse the folder (data/market.h).

// One step of putting an import's files into place; paths are "/"-separated inside the folder.
struct JournalStep {
  enum class Kind {
    kRename,  // `from` (a temporary file) becomes `to`; a `from` no longer there was renamed
    kCopy,    // `size` bytes at `offset` of the journal's staging file are written over `to`
    kRemove,  // `to`, a file of the earlier import the new one does not hold, goes
  };
  Kind kind = Kind::kRename;
  std::string from, to;
  uint64_t offset = 0, size = 0;
};

struct ImportJournal {
  std::string staging;  // the file holding the bytes of the copies, inside the folder
  std::vector<JournalStep> steps;
};

// Whether `relative` is a path inside a folder: not empty, not absolute, no "." or ".." part.
bool IsPlainRelative(const std::string& relative);

// Whether `relative` names a regular file in `dir` reached through folders alone, no link on the
// way (a manifest or a journal is text anyone can edit). The file is the path's own: a link there
// is no regular file.
bool IsFileBelow(const std::filesystem::path& dir, const std::string& relative);

// The journal's text, and the journal of a text (failing, naming `path`, on a line it does not
// know or a path that leaves the folder).
std::string JournalText(const ImportJournal& journal);
StatusOr<ImportJournal> ParseJournal(const std::string& text, const std::filesystem::path& path);

// Writes the journal of `dir` whole and flushed to the disk; from then on the import counts as
// done and what remains of it is taken by TakeJournal, now or by the next import.
Status WriteJournal(const std::filesystem::path& dir, const ImportJournal& journal);

// Takes the steps of `journal` in `dir` in order, flushes the file system, then removes the
// journal and its staging file. `stop_after` (tests only) ends it after that many steps, as a
// kill would. `removed` (when given) counts the files removed. A step that fails stops it with a
// message naming the file, the journal left for the next import to take again.
Status TakeJournal(const std::filesystem::path& dir, const ImportJournal& journal,
                   int* removed = nullptr, int stop_after = -1);

// What a dead import left in `dir`, put right by the import that now holds the folder's lock: a
// journal is taken again to its end, holding the directory's series lock exclusive (readers
// finish first; `waiting` as for ImportCommit::SetWaiting); then the temporary files of imports no
// longer running are removed from the folder and its series folders. Fails, naming the file, when
// the journal cannot be read or a step fails; the folder then stays refused.
Status FinishInterruptedImport(const std::filesystem::path& dir,
                               const std::function<void()>& waiting = {});

}  // namespace korvane
