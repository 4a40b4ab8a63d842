// Every key the board window takes, with what it does: the one list the help text is made
// from and the documents that name the keys (the README, the manual page, the Windows
// release's README.txt and the page's tooltips) are checked against. WatchControls gives the
// keys their meaning; a test holds the two to the same keys.
#pragma once

#include <string>
#include <vector>

#include "kit/events.h"

struct KeyBinding {
  std::vector<kit::Key> keys;      // as the kit delivers them
  std::vector<std::string> names;  // as the documents write them, in the same order
  // " or " where the keys do the same, " and " where each does its part of what follows.
  std::string joiner;
  std::string does;        // what they do, as the help text says it after their names
  std::string pageButton;  // the id of the page's button that does the same, or ""
};

// In the order the help text names them.
const std::vector<KeyBinding>& watchingKeys();

// "Keys in the window: Enter starts the search as a click does, ...", in lines of at most
// width characters, each ending in a line end.
std::string keysHelp(std::size_t width);
