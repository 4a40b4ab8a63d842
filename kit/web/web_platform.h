// What the browser backend offers beyond the kit's seam: telling the page that the run is
// over. emscripten stays inside the backend's source files.
#pragma once

namespace kit {

// Hands the page the run's exit status; the page then offers to run again.
void reportRunEnded(int status);

}  // namespace kit
