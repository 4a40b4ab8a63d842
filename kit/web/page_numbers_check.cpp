// Compiles the page's event and key numbers against the kit's (the header is made from
// web_library.js by the build), in every build, so that whichever build comes first fails
// when one side changes without the other.
#include "kit/web/page_numbers.h"
