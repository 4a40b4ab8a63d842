// The keys are listed once, in the board window's table (watchingKeys), and five places tell
// them to the user: --help, the README's table, quillo(6)'s KEYS, the Windows release's
// README.txt and the page's tooltips. Each is read back here and must name exactly the table's
// keys, so that a key added, dropped or renamed in one place alone fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/watch_keys.h"
#include "driver/command_line.h"
#include "kit/events.h"
#include "support/files.h"

namespace {

using KeyNames = std::multiset<std::string>;

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One key's name as a document writes it, in the table's words: no markup, "Right" for
// "Right arrow", "Escape" for "Esc".
std::string tableName(std::string name) {
  name.erase(std::remove(name.begin(), name.end(), '`'), name.end());
  name = trimmed(name);
  if (name == "\\-")
    return "-";
  const std::string arrow = " arrow";
  if (name.size() > arrow.size() && name.ends_with(arrow))
    name.resize(name.size() - arrow.size());
  return name == "Esc" ? "Escape" : name;
}

// "Right or .", "Page Up / Page Down", "Page Up and Page Down": the keys named.
std::vector<std::string> splitNames(const std::string& text) {
  std::vector<std::string> names;
  std::string rest = text;
  const std::regex separator(" (or|and|/) ");
  std::smatch found;
  while (std::regex_search(rest, found, separator)) {
    names.push_back(tableName(found.prefix().str()));
    rest = found.suffix().str();
  }
  names.push_back(tableName(rest));
  return names;
}

KeyNames tableKeys() {
  KeyNames names;
  for (const KeyBinding& binding : watchingKeys())
    names.insert(binding.names.begin(), binding.names.end());
  return names;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string source(const std::string& file) {
  const std::string text = readFile(std::string(QUILLO_SOURCE_DIR) + "/" + file);
  if (text.empty())
    ADD_FAILURE() << "cannot read " << file;
  return text;
}

// The help text's keys paragraph ("Keys in the window: Enter starts the search as a click
// does, Space ..."): the keys of each of the table's rows that it names before what they do.
KeyNames helpKeys(const std::string& help) {
  const std::size_t begin = help.find("Keys in the window:");
  if (begin == std::string::npos)
    return {};
  std::string paragraph = help.substr(begin, help.find("\n\n", begin) - begin);
  std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
  KeyNames names;
  for (const KeyBinding& binding : watchingKeys()) {
    // The words before what the row's keys do, back to the comma or colon that ends the row
    // before (a comma standing as a key is its own word).
    const std::size_t does = paragraph.find(" " + binding.does);
    if (does == std::string::npos)
      continue;
    std::size_t from = paragraph.rfind(": ", does);
    for (std::size_t comma = paragraph.rfind(", ", does);
         comma != std::string::npos && comma >= 1 && comma > from;
         comma = paragraph.rfind(", ", comma - 1)) {
      if (paragraph[comma - 1] != ' ') {
        from = comma;
        break;
      }
    }
    for (const std::string& name : splitNames(paragraph.substr(from + 2, does - from - 2)))
      names.insert(name);
  }
  return names;
}

// README.md: the first column of the table under "## Keys".
KeyNames readmeKeys(const std::string& readme) {
  KeyNames names;
  bool inKeys = false;
  for (const std::string& line : linesOf(readme)) {
    if (line.starts_with("## "))
      inKeys = line == "## Keys";
    if (!inKeys || !line.starts_with("| ") || line.starts_with("| key ") ||
        line.starts_with("| ---"))
      continue;
    for (const std::string& name : splitNames(line.substr(2, line.find(" |", 1) - 2)))
      names.insert(name);
  }
  return names;
}

// quillo(6): the tag after each .TP of the KEYS section, up to its first paragraph end.
KeyNames manualKeys(const std::string& page) {
  KeyNames names;
  const std::vector<std::string> lines = linesOf(page);
  const auto section = std::find(lines.begin(), lines.end(), ".SH KEYS");
  for (auto line = section; line != lines.end() && line + 1 != lines.end(); ++line) {
    if (*line == ".PP" || (line != section && line->starts_with(".SH")))
      break;
    if (*line != ".TP")
      continue;
    // ".B Enter", ".BR \"Right arrow\" \" or \" .": the words, with quotes holding blanks.
    const std::string tag = line[1].substr(line[1].find(' ') + 1);
    std::string words;
    const std::regex word("\"([^\"]*)\"|(\\S+)");
    for (auto found = std::sregex_iterator(tag.begin(), tag.end(), word);
         found != std::sregex_iterator(); ++found)
      words += (*found)[1].matched ? (*found)[1].str() : (*found)[2].str();
    for (const std::string& name : splitNames(words))
      names.insert(name);
  }
  return names;
}

// README.txt: the key column of the lines under "Keys in the board's window" (two blanks in,
// then the keys, then two blanks or more), up to the next heading's text.
KeyNames releaseReadmeKeys(const std::string& readme) {
  KeyNames names;
  const std::vector<std::string> lines = linesOf(readme);
  auto line = std::find(lines.begin(), lines.end(), "Keys in the board's window");
  if (line == lines.end())
    return names;
  const std::regex entry("^  (\\S.*?)\\s{2,}\\S.*$");
  for (line += 2; line != lines.end() && (line->empty() || line->front() == ' '); ++line) {
    std::smatch found;
    if (std::regex_match(*line, found, entry)) {
      for (const std::string& name : splitNames(found[1].str()))
        names.insert(name);
    }
  }
  return names;
}

// web/index.html: each button's tooltip "What it does (keys)", by the button's id.
std::vector<std::pair<std::string, KeyNames>> pageTooltips(const std::string& page) {
  std::vector<std::pair<std::string, KeyNames>> tooltips;
  const std::regex button("<button\\s+id=\"([\\w-]+)\"[^>]*?\\stitle=\"[^\"]*\\(([^\"]*)\\)\"");
  for (auto found = std::sregex_iterator(page.begin(), page.end(), button);
       found != std::sregex_iterator(); ++found) {
    const std::vector<std::string> split = splitNames((*found)[2].str());
    tooltips.emplace_back((*found)[1].str(), KeyNames(split.begin(), split.end()));
  }
  return tooltips;
}

TEST(KeysLists, TheTableHoldsEveryKeyTheKitDeliversOnce) {
  std::vector<kit::Key> listed;
  for (const KeyBinding& binding : watchingKeys()) {
    EXPECT_EQ(binding.keys.size(), binding.names.size()) << binding.does;
    EXPECT_EQ(binding.joiner.empty(), binding.keys.size() == 1) << binding.does;
    listed.insert(listed.end(), binding.keys.begin(), binding.keys.end());
  }
  // Every key of kit::Key up to OTHER, which stands for all the keys without a meaning.
  for (int key = 0; key < static_cast<int>(kit::Key::OTHER); key++) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), static_cast<kit::Key>(key)), 1)
        << "kit::Key " << key;
  }
  EXPECT_EQ(std::count(listed.begin(), listed.end(), kit::Key::OTHER), 0);
}

TEST(KeysLists, EveryListNamesExactlyTheTablesKeys) {
  const KeyNames keys = tableKeys();
  const struct {
    const char* list;
    KeyNames names;
  } lists[] = {
      {"--help", helpKeys(helpText())},
      {"README.md", readmeKeys(source("README.md"))},
      {"quillo(6)", manualKeys(source("data/man/quillo.6.in"))},
      {"README.txt", releaseReadmeKeys(source("data/windows/README.txt"))},
  };
  for (const auto& [list, names] : lists)
    EXPECT_EQ(names, keys) << list << " does not name the table's keys";
}

TEST(KeysLists, EachTooltipNamesTheKeysOfItsButton) {
  const auto tooltips = pageTooltips(source("web/index.html"));
  std::vector<std::string> buttons;
  for (const KeyBinding& binding : watchingKeys()) {
    if (binding.pageButton.empty())
      continue;
    buttons.push_back(binding.pageButton);
    const auto tooltip = std::find_if(tooltips.begin(), tooltips.end(), [&](const auto& entry) {
      return entry.first == binding.pageButton;
    });
    ASSERT_NE(tooltip, tooltips.end()) << "no tooltip with keys on #" << binding.pageButton;
    EXPECT_EQ(tooltip->second, KeyNames(binding.names.begin(), binding.names.end()))
        << "#" << binding.pageButton;
  }
  // And no tooltip names keys for a button the table does not know.
  for (const auto& [id, names] : tooltips)
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), id), buttons.end()) << "#" << id;
}

}  // namespace
