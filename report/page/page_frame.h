// What every report page is around its figures: one self-contained HTML file with the chart
// library, the page's style and script inline, and the figures as JSON in a data element.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "rules/page_frame.h"

namespace histogram {

// Where a page's pieces go, in their order: a file being written, or a text being joined.
using PieceWriter = rules::PieceWriter;
// A page as what hands its pieces, in their order, to the writer it is given.
using PageSource = std::function<void(const PieceWriter& write)>;

// A long text handed to a writer in pieces of about kPiece bytes as it is made, rather than held
// whole: append to text(), call handOnWhenFull() now and then, and handOn() at the end.
class PieceBuffer {
 public:
  static constexpr std::size_t kPiece = 4096;
  explicit PieceBuffer(const PieceWriter& write) : write_(write) { text_.reserve(kPiece + kPiece / 2); }
  std::string& text() { return text_; }
  void handOnWhenFull() {
    if (text_.size() >= kPiece) handOn();
  }
  void handOn() {
    write_(text_.data(), text_.size());
    text_.clear();
  }

 private:
  const PieceWriter& write_;
  std::string text_;
};

// A page's own texts, between which stand the constant assets (the chart library alone is over
// 100 kB) and its figures: a page written piece by piece is never copied whole into one buffer.
struct PageFrame {
  std::string title;          // outside text, escaped where it is written
  std::string withoutScript;  // what the page shows where its script does not run
};

// The frame of a page of `title` (outside text, escaped here). `withoutScript` (HTML, its outside
// text escaped) is what the page shows where its script does not run; the script removes it.
PageFrame pageFrame(const std::string& title, std::string withoutScript);

// Hands the page of `frame` to `write` piece by piece; its figures (JSON already safe inside a
// script element, whose "kind" names the script's drawing: "drive" or "drives") are what
// `writeData` hands to the writer it is given. Its one script is allowed by its SHA-256 hash, no
// other inline script.
void writePage(const PageFrame& frame, const PageSource& writeData, const PieceWriter& write);

// The pieces that `page` hands out, joined.
std::string joinedPage(const PageSource& page);

// The page of `title` around `dataJson`, as writePage() writes it.
std::string pageText(const std::string& title, const std::string& dataJson, const std::string& withoutScript);

}  // namespace histogram
