// What the program writes to its console, for the tests that hold a run's output to the
// letter: the greeting, the prompt, the two outcomes, and the title that the final wait sets.
#pragma once

#include <string>

inline const std::string GREETING = "Welcome to the Quillo puzzle solver.\n";
// Its line is ended by whatever comes next: the outcome, or the window closed at the click.
inline const std::string PROMPT = "Click the mouse anywhere to begin!";
// Followed by the playback's echo of the numerals, on a line of its own.
inline const std::string FOUND = "A solution was found.  Watch!\n\n";
inline const std::string NO_SOLUTION = "No solution could be found.\n";
// Written to a terminal only, as the final wait begins: the console window's title.
inline const std::string WAIT_TITLE = "\033]0;Press [Enter] to exit\007";
