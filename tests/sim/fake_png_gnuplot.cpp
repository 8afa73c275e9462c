// A stand-in for gnuplot.exe that draws nothing: it takes the PNG path out of "set output '...'"
// as gnuplot reads a single-quoted string, writes a PNG's signature and closing chunk there, and writes down its
// arguments, one a line, in <plot file>.args. A plot file it cannot open it names as gnuplot does.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "-e") return 2;
  const std::string command = argv[2];
  const std::string mark = "set output '";
  const std::size_t at = command.find(mark);
  if (at == std::string::npos) return 3;
  std::string path;
  for (std::size_t i = at + mark.size(); i < command.size(); ++i) {
    if (command[i] == '\'') {
      if (i + 1 < command.size() && command[i + 1] == '\'') {
        path += '\'';
        ++i;
        continue;
      }
      break;
    }
    path += command[i];
  }
  if (std::FILE* plot = std::fopen(argv[3], "rb")) {
    std::fclose(plot);
  } else {
    std::fprintf(stderr, "Cannot load input from '%s'\n", argv[3]);
    return 1;
  }
  std::FILE* png = std::fopen(path.c_str(), "wb");
  if (png == nullptr) return 4;
  // A whole PNG's opening and end, with nothing drawn between.
  std::fwrite("\x89PNG\r\n\x1a\n\0\0\0\0IEND\xae\x42\x60\x82", 1, 20, png);
  std::fclose(png);
  std::FILE* arguments = std::fopen((std::string(argv[3]) + ".args").c_str(), "wb");
  if (arguments == nullptr) return 5;
  for (int i = 1; i < argc; ++i) std::fprintf(arguments, "%s\n", argv[i]);
  return std::fclose(arguments) == 0 ? 0 : 6;
}
