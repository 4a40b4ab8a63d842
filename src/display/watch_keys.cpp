// The board window's keys, and the help text's words for them.
#include "display/watch_keys.h"

#include <sstream>

const std::vector<KeyBinding>& watchingKeys() {
  using kit::Key;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. An entry with a single name leaves its joiner empty, since the joiner is only written
  // between names.
  static const std::vector<KeyBinding> keys = {
      {{Key::ENTER}, {"Enter"}, "", "starts the search as a click does", ""},
      {{Key::SPACE}, {"Space"}, "", "pauses and resumes", "pause"},
      {{Key::RIGHT, Key::PERIOD}, {"Right", "."}, " or ", "steps forward", "step-forward"},
      {{Key::LEFT, Key::COMMA}, {"Left", ","}, " or ", "steps back", "step-back"},
      {{Key::PAGE_UP, Key::PAGE_DOWN},
       {"Page Up", "Page Down"},
       " and ",
       "go to the previous and next dead end",
       ""},
      {{Key::HOME, Key::END}, {"Home", "End"}, " and ", "to the first and furthest step", ""},
      {{Key::PLUS, Key::EQUALS}, {"+", "="}, " or ", "doubles the speed", "faster"},
      {{Key::MINUS}, {"-"}, "", "halves it", "slower"},
      {{Key::ZERO}, {"0"}, "", "resets it", ""},
      {{Key::ESCAPE, Key::Q}, {"Escape", "q"}, " or ", "ends the run", ""},
      {{Key::I}, {"i"}, "", "opens and closes the inspector panel", "explain"},
      {{Key::M}, {"m"}, "", "shades the memo's dead positions", "memo"},
  };
  return keys;
}

std::string keysHelp(std::size_t width) {
  std::string text = "Keys in the window:";
  const std::vector<KeyBinding>& keys = watchingKeys();
  for (std::size_t i = 0; i < keys.size(); i++) {
    text += " ";
    // The joiner goes before each name but the first: "Right" and "." with " or " give "Right or
    // .", and the text after them makes it "Right or . steps forward,".
    for (std::size_t k = 0; k < keys[i].names.size(); k++)
      text += (k == 0 ? "" : keys[i].joiner) + keys[i].names[k];
    text += " " + keys[i].does + (i + 1 < keys.size() ? "," : ".");
  }
  // Filled word by word into lines.
  std::istringstream words(text);
  std::string wrapped;
  std::string line;
  std::string word;
  // Extraction splits at any whitespace, so a name such as "Page Up" may be broken across two
  // lines.
  while (words >> word) {
    // The 1 is the space before the word. At width 20, "Keys in the window:" has 19 characters,
    // and "Enter" would make 25, so it starts a new line. A word longer than width still goes
    // whole onto an empty line, which then exceeds the limit.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      wrapped += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The loop only stores a line when the next word overflows it, so the last one is added here.
  return wrapped + line + "\n";
}
