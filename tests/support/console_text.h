// What the program writes to its console, for the tests that hold a run's output to the
// letter: the greeting, the prompt, the two outcomes, the playback's echo of a solution, and
// the title that the final wait sets.
#pragma once

#include <string>

inline const std::string GREETING = "Welcome to the Quillo puzzle solver.\n";
// Its line is ended by whatever comes next: the outcome, or the window closed at the click.
inline const std::string PROMPT = "Click the mouse anywhere to begin!";
// Followed by the playback's echo of the numerals, on a line of its own.
inline const std::string FOUND = "A solution was found.  Watch!\n\n";
// The playback's echo of a whole solution, spelled out here as a reader of the console sees it.
inline const std::string SOLUTION_ECHO =
    " I II III IV V VI VII VIII IX X XI XII XIII XIV XV XVI XVII XVIII XIX XX XXI XXII XXIII "
    "XXIV XXV XXVI XXVII XXVIII XXIX XXX XXXI XXXII XXXIII XXXIV XXXV XXXVI XXXVII XXXVIII "
    "XXXIX XL ";
// The whole console of a solved run, from the greeting to the echo's end.
inline const std::string SOLVED_RUN = GREETING + PROMPT + "\n" + FOUND + SOLUTION_ECHO + "\n";
inline const std::string NO_SOLUTION = "No solution could be found.\n";
// Written to a terminal only, as the final wait begins: the console window's title.
inline const std::string WAIT_TITLE = "\033]0;Press [Enter] to exit\007";
