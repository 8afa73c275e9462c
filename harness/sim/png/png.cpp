#include "sim/png/png.h"

#include <cstdio>
#include <cstring>

#include "sim/os/gnuplot_process.h"
#include "sim/os/path_kind.h"

namespace sim {

namespace {

// The text of a gnuplot single-quoted string: nothing is special inside but the quote, which is
// doubled.
std::string gnuplotQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

bool hasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// Every PNG ends with its empty IEND chunk: its length, its type and its CRC.
const char kPngEnd[] = "\0\0\0\0IEND\xae\x42\x60\x82";

// The first `size` bytes of the file at `path`, fewer when it is shorter, none when it cannot be read.
std::string opening(const std::string& path, std::size_t size) {
  std::string text(size, '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "";
  text.resize(std::fread(&text[0], 1, size, file));
  std::fclose(file);
  return text;
}

// gnuplot's words on one line.
std::string oneLine(std::string said) {
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
  for (char& c : said) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return said;
}

// A new file beside `pngPath` for gnuplot to draw into, or empty with `error` set. A name that is
// taken, say by a drawing that an earlier run never finished, is left to its owner.
std::string newDrawingFile(const std::string& pngPath, std::string& error) {
  constexpr unsigned kNames = 100;
  for (unsigned n = 0; n < kNames; ++n) {
    const std::string name = pngPath + ".part" + (n == 0 ? std::string() : std::to_string(n));
    bool taken = false;
    if (createNewFile(name, taken, error)) return name;
    if (!taken) {
      error = "cannot draw " + pngPath + ": cannot make the file " + name + " beside it to draw into: " + error +
              "; check that its folder exists and is writable";
      return "";
    }
  }
  error = "cannot draw " + pngPath + ": the names " + pngPath + ".part to " + pngPath + ".part" +
          std::to_string(kNames - 1) + " beside it, to draw into, are all taken; remove those that earlier runs left";
  return "";
}

// Why the drawing at `path` is no whole PNG, which a gnuplot that ended well can still leave when
// a write of its failed unseen (a full disk): it must open as a PNG does and end as a PNG ends;
// empty when it is whole.
std::string notWholePng(const std::string& path) {
  std::string text;
  constexpr std::size_t kLargestPng = std::size_t{256} << 20;
  if (!readRegularFile(path, kLargestPng, text)) return "cannot be read back";
  const std::string signature(kPngSignature, sizeof kPngSignature - 1);
  const std::string end(kPngEnd, sizeof kPngEnd - 1);
  if (text.empty()) return "";  // said as a drawing of nothing
  if (text.compare(0, signature.size(), signature) != 0 || text.size() < signature.size() + end.size() ||
      text.compare(text.size() - end.size(), end.size(), end) != 0) {
    return "holds " + std::to_string(text.size()) + " bytes that end before a PNG ends (cut short by a full disk?)";
  }
  return "";
}

}  // namespace

std::vector<std::string> pngRenderArguments(const std::string& plotPath, const std::string& pngPath,
                                            std::string& error) {
  // A line break would end gnuplot's command early; no ordinary file name has one.
  if (hasControlCharacter(pngPath)) {
    error = "the PNG path holds a control character (a line break, say); give --png a plain file name";
    return {};
  }
  // gnuplot takes a leading "-" as an option or as standard input.
  const std::string plotArgument = !plotPath.empty() && plotPath[0] == '-' ? "./" + plotPath : plotPath;
  return {"gnuplot", "-e", "set terminal png size 1000,640; set output " + gnuplotQuoted(pngPath), plotArgument};
}

// Only a regular file, or a new name, takes a drawing: a device, a FIFO or a folder at the PNG's
// name is never replaced.
std::string notReplaceable(const std::string& pngPath) {
  const PathKind kind = pathKind(pngPath);
  if (kind == PathKind::Missing || kind == PathKind::Regular) return "";
  return "cannot draw " + pngPath + ": it is " + pathKindName(kind) +
         ", not a file, and is left as it is; give --png "
         "a file name";
}

std::string renderPng(const std::string& plotPath, const std::string& requestedPng) {
  std::string error;
  // Through a symbolic link to the file it names, which the drawing replaces; the link stays.
  const std::string pngPath = throughLinks(requestedPng);
  if (pngRenderArguments(plotPath, pngPath, error).empty()) return error;
  if (std::string refused = notReplaceable(pngPath); !refused.empty()) return refused;
  // Nothing is made before gnuplot is found.
  const std::string program = findGnuplot(pngPath, error);
  if (program.empty()) return error;
  const std::string drawing = newDrawingFile(pngPath, error);
  if (drawing.empty()) return error;
  const GnuplotRun run = runGnuplot(program, pngRenderArguments(plotPath, drawing, error), pngPath);
  std::string problem = run.failure;
  // The drawing is whole once gnuplot has ended well, as it closes its output when it ends.
  if (problem.empty() && (!run.endedWell || opening(drawing, 1).empty())) {
    const std::string said = oneLine(run.said);
    problem = "gnuplot did not draw " + pngPath + " from " + plotPath + ": " +
              (said.empty() ? "it said nothing (" + run.ending + ")" : said);
  }
  if (problem.empty()) {
    std::string cut = notWholePng(drawing);
    if (const std::string unflushed = cut.empty() ? flushToDisk(drawing) : ""; !unflushed.empty()) {
      cut = "could not be put on the disk: " + unflushed;
    }
    if (!cut.empty()) {
      problem = "gnuplot did not draw " + pngPath + " from " + plotPath + ": it ended well, but its drawing " +
                drawing + " " + cut + "; check that the folder's file system has space";
    }
  }
  if (problem.empty()) problem = notReplaceable(pngPath);  // made so while gnuplot drew
  if (problem.empty()) {
    if (const std::string failed = replaceFile(drawing, pngPath); !failed.empty()) {
      problem = "cannot put the drawing " + drawing + " in the place of " + pngPath + ": " + failed + "; check that " +
                pngPath + " is a file that may be replaced";
    }
  }
  if (!problem.empty()) std::remove(drawing.c_str());
  return problem;
}

bool removeEarlierPng(const std::string& path) {
  const std::string signature(kPngSignature, sizeof kPngSignature - 1);
  // Read only when a regular file: a FIFO would hold the open, a device is no earlier PNG.
  return pathKind(path) == PathKind::Regular && opening(path, signature.size()) == signature &&
         std::remove(path.c_str()) == 0;
}

}  // namespace sim
