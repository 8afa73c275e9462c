// What a test of trelvane-sim reads back of the files a run left.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A whole file's bytes, as they lie on disk; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// A text file's text with LF line ends, as the Windows build writes CR LF.
inline std::string withLf(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}
