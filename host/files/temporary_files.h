// The OS-free half of replacing a file: how the temporary file a replacement
// writes first is named, and how a leftover one (from a save killed part
// way) is known by its name. Both backends (posix/, windows/) use these, so a
// file left by one system's build is recognised by the other's.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace prncfg::host::files {

// TARGET.tmp.XXXXXX, six characters after the infix.
constexpr const char* kTemporaryInfix = ".tmp.";
constexpr size_t kTemporarySuffixLength = 6;

// "TARGET.tmp.XXXXXX", the template mkstemp fills in.
std::string TemporaryPattern(const std::string& target);

// TARGET.tmp. and six random letters or digits, for a system that makes the
// name itself and then creates the file only if it does not exist.
std::string TemporaryName(const std::string& target, std::mt19937& random);

// Whether `name`, a bare name in the folder of a file whose bare name is
// `targetName`, is one of its temporary files.
bool IsTemporaryOf(const std::string& targetName, const std::string& name);

}  // namespace prncfg::host::files
