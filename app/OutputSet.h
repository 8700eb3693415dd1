// The files one command writes into an output folder, replaced all together.
//
// A command stages every file it means to write: it writes each to a
// temporary file in the same folder (so that the final rename never crosses
// a file system), and only when all of them are written does Commit rename
// them over their final names.  A command that fails before Commit leaves
// the folder as it was: the temporary files are removed, files of an
// earlier run stay untouched, and a folder the set created is removed again
// when nothing else was put in it.  SIGINT (Ctrl-C) and SIGTERM cancel the
// same way.  A kill -9 leaves at most hidden temporary files beside the old
// outputs, never a truncated or mixed output; the next set that writes the
// same file removes them (their name carries the process id).  Whatever
// stands at an output path must be a regular file: a folder, device, pipe or
// symbolic link there is refused, never replaced.
//
//   OutputSet out(dir);
//   SaveDesign(designer, out.Stage("tank.tkd"));
//   out.WriteText("checks.txt", text);
//   out.Commit();   // every file appears, or none does
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tank::app {

class OutputSet {
 public:
  // Creates the folder (and its parents) when it is missing.  Throws
  // std::runtime_error naming the folder and the reason when it cannot be
  // made or is not a folder.
  explicit OutputSet(const std::string& dir);
  // A set of files named by their own paths (StagePath), in any folders.
  OutputSet();
  // Without Commit: removes the temporary files and any folder it created.
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // The path to write the file `name` (a plain file name in the folder) to;
  // the file appears under `name` at Commit.  Staging a name twice answers
  // the same temporary path.
  std::string Stage(const std::string& name);
  // The same for a file given by its path (its folder must exist).
  std::string StagePath(const std::string& path);
  // Stages `name` with the given content.
  void WriteText(const std::string& name, const std::string& text);
  // Makes room in the cancel handler's list for `count` more staged files
  // at once (staging makes room as it goes otherwise).
  void Reserve(std::size_t count);

  // Runs write(0) ... write(count - 1) on the machine's cores, each on its
  // own, and returns when all are done; progress(n) is called (one call at a
  // time) as the n-th is done.  The writers must write only staged files.
  // The exception of the first task that failed (in task order) is thrown
  // once all are done.  A cancel waits for the files in hand and stops the
  // rest.
  static void WriteInParallel(std::size_t count, const std::function<void(std::size_t)>& write,
                              const std::function<void(std::size_t)>& progress = {});
  // The same for work that writes no file (the drawings of a set placed
  // side by side): tasks taken in order as the cores come free, the first
  // failure (in task order) thrown once all are done, a cancel waiting for
  // the workers' tasks in hand.  With `firstHere` the calling thread takes
  // the first task itself, beside the workers: its blocks then come from
  // the heap the command has used all along, where the room the earlier
  // work left free serves them, not from a heap that grows by all of them.
  // It then takes the next tasks as the workers do.
  static void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& task,
                            const std::function<void(std::size_t)>& progress = {}, bool firstHere = false);

  // The files of a drawing set: the manifest `manifest` (a plain file name
  // in the folder) is staged to list `files`, and the drawing files the
  // earlier manifest of the folder lists that are not among `files` are
  // removed at Commit, in the same step (put back when the commit fails).
  // Only names that `isDrawingFile` accepts are ever removed.  Without an
  // earlier manifest, answers the folder's files that `isDrawingFile`
  // accepts and the set does not write (none is removed).
  std::vector<std::string> ReplaceDrawingSet(const std::string& manifest, const std::vector<std::string>& files,
                                             const std::function<bool(const std::string&)>& isDrawingFile);

  // Renames every staged file over its final name.  When one rename fails,
  // the files already renamed are put back as they were (an earlier file of
  // the same name restored, a new one removed) and std::runtime_error names
  // the file and the reason.  Throws also when a staged file was never
  // written.
  void Commit();

  // The final paths of the staged files, in staging order.
  std::vector<std::string> Files() const;
  // The final paths of the files Commit removed (an earlier drawing set's).
  const std::vector<std::filesystem::path>& Removed() const { return m_removals; }
  const std::filesystem::path& Folder() const { return m_dir; }

 private:
  struct Entry {
    std::filesystem::path target;
    std::filesystem::path temp;
    int slot = -1;  // in the list of staged files a cancel removes
  };
  std::string StageTarget(const std::filesystem::path& target);
  void Discard() noexcept;

  std::filesystem::path m_dir;
  // The outermost folder this set created, removed again on failure.
  std::filesystem::path m_created;
  std::vector<Entry> m_entries;
  // The index in m_entries of each staged target.
  std::unordered_map<std::string, std::size_t> m_staged;
  // Per folder staged into, its hidden names that may be a killed run's
  // leftovers, read when the first file is staged there.
  std::unordered_map<std::string, std::vector<std::string>> m_leftovers;
  // The files Commit removes.
  std::vector<std::filesystem::path> m_removals;
  // The folders this set made, in the list a cancel removes.
  std::vector<int> m_slots;
  bool m_committed = false;
};

// The reason an operation on a file failed, from errno: "not found",
// "permission denied", "is a directory", ...
std::string FileErrorReason(int error);

// A message with the hidden names of staged files (".NAME.part-PID-N.EXT",
// with a writer's own ".part" or ".tmp" after it) given back as the files
// the user asked for ("NAME.EXT"): a write that failed names the user's file.
std::string WithUserFileNames(const std::string& message);

}  // namespace tank::app
