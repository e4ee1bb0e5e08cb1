// The page's files (HTML, CSS, JavaScript from host/ui/page/), built into
// the program by embed_page.cmake so that the screen needs nothing beside it.
#pragma once

#include <cstddef>
#include <string>

namespace prncfg::ui {

struct PageFile {
  const char* path;         // "/", "/app.js"
  const char* contentType;  // "text/html; charset=utf-8"
  const unsigned char* data;
  size_t size;
};

// The file served at `path`, or null.
const PageFile* FindPageFile(const std::string& path);

}  // namespace prncfg::ui
