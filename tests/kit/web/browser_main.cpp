// main() of the kit's tests in the browser: GoogleTest's run, then the page told the status.
#include <gtest/gtest.h>

#include "kit/web/web_platform.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  kit::reportRunEnded(status);
  return status;
}
