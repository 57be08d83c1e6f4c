#pragma once

#include "render/file_render.h"
#include "render/render_command.h"

#include <string>
#include <vector>

namespace norvikrender {

// One file of a batch, once it is done.
struct BatchRow {
    std::string name; // the input as given
    FileOutcome outcome;
    std::string page; // the file name of its report page (with --report-dir), once written
};

// `render [options] INPUT... --out-dir DIR`: every input rendered into DIR under its own
// file name, --jobs of them at once (default: one per core), each job with its own plug-in
// instance from the one loaded module. Before anything is rendered the whole batch is
// refused (exit 2) when DIR cannot be made, when two inputs would write the same output
// file, or when an output would be an input or the --load-preset file. Each file then
// renders as a single render would (its own loudness search with --target-lufs); a file
// that fails leaves no output and the others go on. A stop request stops every job; files
// not yet started are not started. Prints one progress line per running file (on a
// terminal), then a table of every file; exits with the largest exit code of its files.
// With --report-dir each file's report page goes there as its input's file name plus
// ".html" (the folder is made if missing), and at the end index.html, the batch table
// with each name linking to its page; those files are held apart from the inputs, the
// outputs and the --load-preset file like the outputs are.
int runBatch(const CommandSetup& setup, const CommandEnvironment& env);

// The table printed after a batch.
std::string batchTable(const std::vector<BatchRow>& rows, bool withTarget);

// The same as cells: the head first, then a row per file.
std::vector<std::vector<std::string>> batchCells(const std::vector<BatchRow>& rows, bool withTarget);

// The name of a batch's index page in the --report-dir folder.
inline const char* batchIndexName = "index.html";

} // namespace norvikrender
