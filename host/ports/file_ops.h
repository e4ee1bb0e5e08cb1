// The host side's file-system calls, one implementation per system
// (posix/file_ops.cpp, windows/file_ops.cpp): the sim: state file and the
// utility's backup files are written only through these. A lock on a file, a
// check of what kind of file a target is before it is replaced, and a bound
// on what is read belong here too, beside ReplaceFileContents.
#pragma once

#include <string>

namespace prncfg::host::files {

// What a path names; a symbolic link counts as what it points to.
enum class PathKind { kMissing, kRegular, kDirectory, kOther };
PathKind KindOf(const std::string& path);

// The folder a file lies in: "." for a bare name. On Windows both slashes
// separate, and "C:name" lies in "C:".
std::string DirectoryOf(const std::string& path);

// Whether a new file can be created in `directory`.
enum class FolderState { kWritable, kMissing, kNotWritable };
FolderState CheckFolder(const std::string& directory);

// Replaces the file at `path` with `contents` so that a reader sees the old
// contents or the new, never a mix, also after a crash: a temporary file in
// the same folder is written, flushed to disk and then moved over `path` (on
// POSIX the folder is flushed too). A new file gets the permissions a program
// gives its user's files. Returns "" when done, else why not, as "STEP: REASON"
// ("creating a temporary file: Permission denied"); no temporary file is left.
std::string ReplaceFileContents(const std::string& path, const std::string& contents);

}  // namespace prncfg::host::files
