// Pages opened in a real browser, for the tests of every page the project writes: headless
// Chromium loads a page from its file (nothing is fetched), and the test reads the page's DOM once
// loaded, its console and script errors, its screenshot or its print; and the primitives that
// read what a page opened with #check says it drew (its hidden <pre> elements of JSON).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace browser_test {

// The browser on this machine, or empty.
std::string chromium();

// Runs `argv` (its first the program, found on PATH) with standard input from /dev/null, standard
// output to `out` and standard error to `err`; its exit status, or -1 when it did not exit.
int runProgram(const std::vector<std::string>& argv, const std::filesystem::path& out,
               const std::filesystem::path& err);

// The file:// URL of a path, every byte but the unreserved ones and "/" percent-encoded.
std::string fileUrl(const std::string& path);

// Whole file's bytes; empty when it cannot be read.
std::string textOf(const std::filesystem::path& path);

// Headless Chromium opening pages from their files. Each opening `name` has files of its own in
// the scratch folder: its profile (profile-NAME), its DOM (NAME.dom) and what the browser said
// (NAME.err); screenshots and prints go to the screenshots folder.
class HeadlessBrowser {
 public:
  struct Window {
    const char* size = "1200,3000";
    bool hideScrollbars = true;
  };
  HeadlessBrowser(std::filesystem::path scratch, std::filesystem::path screenshots);
  HeadlessBrowser(std::filesystem::path scratch, std::filesystem::path screenshots, Window window);

  // The command line that opens a page, in `language` (as "de-DE") or the machine's (null).
  std::vector<std::string> command(const std::string& name, const char* language = nullptr) const;

  // The DOM of the page at `url` once loaded (--dump-dom); expects the browser to exit 0 and to
  // have said no uncaught script error and no console message.
  std::string quietDom(const std::string& url, const std::string& name, const char* language = nullptr) const;
  // The DOM of the page at `url` once loaded; expects the browser to exit 0, and no more.
  std::string dom(const std::string& url, const std::string& name, const char* language = nullptr) const;
  // The page's screenshot, NAME.png in the screenshots folder.
  void screenshot(const std::string& page, const std::string& name, const char* language = nullptr) const;
  // The page printed to PDF on A4 (NAME.pdf in the screenshots folder); the PDF's bytes.
  std::string printed(const std::string& page, const std::string& name) const;

  const std::filesystem::path& scratch() const { return scratch_; }

 private:
  std::filesystem::path scratch_;
  std::filesystem::path screenshots_;
  Window window_;
};

// `text` with the five references a DOM dump writes (&lt; &gt; &quot; &#39; &amp;) as their characters.
std::string unescapedHtml(std::string text);
// The text of the element `<pre id="id"...>` of a dumped page, unescaped; empty when it has none.
std::string preText(const std::string& dom, const std::string& id);
// The text of the array after `"key":[` in `json` from `from`, its brackets' insides; empty when
// there is none.
std::string arrayAfter(const std::string& json, const std::string& key, std::size_t from);
// The numbers of a JSON array's text, flat ("null", or anything not a number, as NaN).
std::vector<double> numbersIn(const std::string& list);

}  // namespace browser_test
