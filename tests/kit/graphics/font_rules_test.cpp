// The kit's font rules, which every rasterizer is asked through: which families may stand for
// Courier New, and the message when none of them was found.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kit/system_font.h"
#include "kit/text.h"
#include "support/expect_error.h"

namespace {

// A Courier request looks for "Courier New" while asked keeps the caller's own spelling, so the
// two names may differ.
kit::NativeFontRequest requestFor(const std::string& family, bool courier) {
  kit::NativeFontRequest request;
  request.asked = {family, true, false, 12};
  request.family = courier ? "Courier New" : family;
  request.courier = courier;
  return request;
}

TEST(FontRulesTest, CourierNewOrLiberationMonoMayStandForCourier) {
  struct Case {
    std::vector<std::string> chosen;  // the families the system chose, as it names them
    bool accepted;
  };
  // One acceptable family anywhere in the list is enough, as with "LIBERATION MONO" in second
  // place. The whole name has to match: "Courier" alone is refused.
  const Case cases[] = {
      {{"Courier New"}, true},       {{"courier new"}, true},
      {{"Liberation Mono"}, true},   {{"DejaVu Sans Mono", "LIBERATION MONO"}, true},
      {{"DejaVu Sans Mono"}, false}, {{"Courier"}, false},
      {{"Liberation Sans"}, false},  {{}, false},
  };
  for (const Case& c : cases) {
    // front() may not be called on an empty vector, so that case gets its own label.
    SCOPED_TRACE(c.chosen.empty() ? "nothing" : c.chosen.front());
    const auto chose = [&](std::string_view standIn) {
      for (const std::string& family : c.chosen) {
        if (kit::equalsIgnoringCase(family, standIn))
          return true;
      }
      return false;
    };
    if (c.accepted) {
      EXPECT_NO_THROW(kit::requireCourierStandIn(requestFor("Courier", true), chose));
    } else {
      // With no remedy passed, the message ends without brackets.
      expectError([&] { kit::requireCourierStandIn(requestFor("Courier", true), chose); },
                  "No Courier New font is installed");
    }
  }
}

// The callback refuses every name, so a check made by mistake would raise an error here; the count
// also shows that it is never even consulted.
TEST(FontRulesTest, OnlyACourierRequestIsChecked) {
  int asked = 0;
  kit::requireCourierStandIn(requestFor("Liberation Serif", false), [&](std::string_view) {
    asked++;
    return false;
  });
  EXPECT_EQ(asked, 0);
}

TEST(FontRulesTest, SaysTheRemedyInBrackets) {
  expectError(
      [] {
        kit::requireCourierStandIn(
            requestFor("courier", true), [](std::string_view) { return false; },
            "install the fonts-liberation2 package");
      },
      "No Courier New font is installed (install the fonts-liberation2 package)");
}

}  // namespace
