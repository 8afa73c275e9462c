#include "support/headless_browser.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace browser_test {

namespace fs = std::filesystem;

std::string chromium() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"}) {
    if (access(name, X_OK) == 0) return name;
  }
  return "";
}

int runProgram(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
  const pid_t child = fork();
  if (child == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nullFd = open("/dev/null", O_RDONLY);
    if (outFd < 0 || errFd < 0 || nullFd < 0) _exit(126);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string fileUrl(const std::string& path) {
  std::string url = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

HeadlessBrowser::HeadlessBrowser(fs::path scratch, fs::path screenshots)
    : HeadlessBrowser(std::move(scratch), std::move(screenshots), Window()) {}

HeadlessBrowser::HeadlessBrowser(fs::path scratch, fs::path screenshots, Window window)
    : scratch_(std::move(scratch)), screenshots_(std::move(screenshots)), window_(window) {}

std::vector<std::string> HeadlessBrowser::command(const std::string& name, const char* language) const {
  std::vector<std::string> argv;
  if (language != nullptr) {
    const std::string short_ = std::string(language).substr(0, 2);
    argv = {"env", "LANGUAGE=" + short_, "LANG=" + short_ + "_" + std::string(language).substr(3) + ".UTF-8"};
  }
  argv.insert(argv.end(),
              {"timeout", "120", chromium(), "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run"});
  if (window_.hideScrollbars) argv.push_back("--hide-scrollbars");
  argv.insert(argv.end(), {"--user-data-dir=" + (scratch_ / ("profile-" + name)).string(),
                           "--virtual-time-budget=10000", std::string("--window-size=") + window_.size});
  if (language != nullptr) {
    argv.push_back(std::string("--lang=") + language);
    argv.push_back(std::string("--accept-lang=") + language);
  }
  return argv;
}

std::string HeadlessBrowser::quietDom(const std::string& url, const std::string& name, const char* language) const {
  std::vector<std::string> dump = command(name, language);
  dump.insert(dump.end(), {"--dump-dom", url});
  const fs::path out = scratch_ / (name + ".dom");
  const fs::path err = scratch_ / (name + ".err");
  EXPECT_EQ(runProgram(dump, out, err), 0) << textOf(err);
  const std::string messages = textOf(err);
  EXPECT_EQ(messages.find("Uncaught"), std::string::npos) << messages;
  EXPECT_EQ(messages.find(":CONSOLE("), std::string::npos) << messages;
  return textOf(out);
}

std::string HeadlessBrowser::dom(const std::string& url, const std::string& name, const char* language) const {
  std::vector<std::string> dump = command(name, language);
  dump.insert(dump.end(), {"--dump-dom", url});
  const fs::path out = scratch_ / (name + ".dom");
  EXPECT_EQ(runProgram(dump, out, scratch_ / (name + ".err")), 0);
  return textOf(out);
}

void HeadlessBrowser::screenshot(const std::string& page, const std::string& name, const char* language) const {
  fs::create_directories(screenshots_);
  std::vector<std::string> shot = command(name + "-shot", language);
  shot.insert(shot.end(), {"--screenshot=" + (screenshots_ / (name + ".png")).string(), fileUrl(page)});
  EXPECT_EQ(runProgram(shot, scratch_ / (name + ".shot.out"), scratch_ / (name + ".shot.err")), 0);
}

std::string HeadlessBrowser::printed(const std::string& page, const std::string& name) const {
  std::vector<std::string> print = command(name, nullptr);
  const fs::path pdf = screenshots_ / (name + ".pdf");
  fs::create_directories(screenshots_);
  print.insert(print.end(), {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string(), fileUrl(page)});
  EXPECT_EQ(runProgram(print, scratch_ / (name + ".out"), scratch_ / (name + ".err")), 0);
  return textOf(pdf);
}

std::string unescapedHtml(std::string text) {
  const std::pair<const char*, const char*> references[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& reference : references) {
    for (std::size_t at = text.find(reference.first); at != std::string::npos;
         at = text.find(reference.first, at + 1)) {
      text.replace(at, std::strlen(reference.first), reference.second);
    }
  }
  return text;
}

std::string preText(const std::string& dom, const std::string& id) {
  const std::size_t at = dom.find("<pre id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const std::size_t open = dom.find('>', at) + 1;
  return unescapedHtml(dom.substr(open, dom.find("</pre>", open) - open));
}

std::string arrayAfter(const std::string& json, const std::string& key, std::size_t from) {
  const std::size_t at = json.find("\"" + key + "\":[", from);
  if (at == std::string::npos) return "";
  const std::size_t open = at + key.size() + 4;
  int depth = 1;
  std::size_t end = open;
  for (; end < json.size() && depth > 0; ++end) depth += json[end] == '[' ? 1 : json[end] == ']' ? -1 : 0;
  return json.substr(open, end - open - 1);
}

std::vector<double> numbersIn(const std::string& list) {
  std::vector<double> numbers;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (item.empty()) continue;
    try {
      numbers.push_back(std::stod(item));
    } catch (const std::exception&) {
      // null, or nothing a number
      numbers.push_back(std::nan(""));
    }
  }
  return numbers;
}

}  // namespace browser_test
