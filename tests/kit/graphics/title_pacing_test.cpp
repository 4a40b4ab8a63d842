// A title costs the show no time: what sending it takes between two waits is taken off the
// next pause. Measured on a platform whose clock moves only as its waits run out and as its
// titles are sent, each taking a set time, as a slow title bar (Wine's) does.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/backend.h"
#include "kit/graphics_window.h"
#include "kit/platform.h"
#include "support/window_events.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;

struct SlowTitleLog {
  Ms titleCost{0};                      // what each title takes to send
  std::vector<double> waits;            // each timed wait: its deadline less its start, in ms
  std::vector<double> titlesAt;         // when each title was sent, in ms from the start
  std::deque<kit::WindowEvent> script;  // events handed out before any wait runs out
  kit::Clock::time_point start;
};

class SlowTitleWindow : public kit::PlatformWindow {
 public:
  explicit SlowTitleWindow(std::shared_ptr<SlowTitleLog> log) : log_(std::move(log)) {
    log_->start = now_;
  }
  void present(const kit::Image&, const kit::PixelRect&) override {}
  void setTitle(const std::string&) override {
    log_->titlesAt.push_back(Ms(now_ - log_->start).count());
    now_ += std::chrono::duration_cast<kit::Clock::duration>(log_->titleCost);
  }
  void discardPendingInput() override {}
  kit::Clock::time_point now() const override { return now_; }
  kit::WindowEvent nextEvent(std::optional<kit::Clock::time_point> deadline) override {
    if (!log_->script.empty()) {
      const kit::WindowEvent event = log_->script.front();
      log_->script.pop_front();
      return event;
    }
    if (!deadline)
      return {kit::WindowEvent::CLOSE_REQUESTED};  // nothing will ever come
    if (*deadline <= now_)
      return {kit::WindowEvent::TIMED_OUT};  // only a look: nothing to wait for
    log_->waits.push_back(Ms(*deadline - now_).count());
    now_ = std::max(now_, *deadline);
    return {kit::WindowEvent::TIMED_OUT};
  }

 protected:
  kit::WindowEvent waitEvent(int) override { return {kit::WindowEvent::TIMED_OUT}; }

 private:
  std::shared_ptr<SlowTitleLog> log_;
  kit::Clock::time_point now_ = kit::Clock::now();
};

class SlowTitlePlatform : public kit::Platform {
 public:
  explicit SlowTitlePlatform(std::shared_ptr<SlowTitleLog> log) : log_(std::move(log)) {}
  std::unique_ptr<kit::PlatformWindow> openWindow(int, int, const std::string&) override {
    return std::make_unique<SlowTitleWindow>(log_);
  }
  void showErrorBox(const std::string&, const std::string&) override {}

 private:
  std::shared_ptr<SlowTitleLog> log_;
};

class TitlePacingTest : public testing::Test {
 protected:
  void SetUp() override {
    log = std::make_shared<SlowTitleLog>();
    kit::installPlatform(std::make_unique<SlowTitlePlatform>(log));
  }
  void TearDown() override { kit::installPlatform(nullptr); }

  double elapsed(const kit::GraphicsWindow& window) const {
    return Ms(window.now() - log->start).count();
  }

  std::shared_ptr<SlowTitleLog> log;
};

TEST_F(TitlePacingTest, TheTitlesSentBeforeAPauseAreTakenOffIt) {
  struct Case {
    double titleMs;
    int titles;
    double pauseMs;
    double waitMs;  // what is left of the pause for its wait
  };
  const Case cases[] = {
      {0, 1, 20, 20},   // a title that costs nothing
      {1, 1, 20, 19},   // about what one costs under Wine
      {3, 2, 20, 14},   // all the titles since the last wait count
      {2, 1, 100, 98},  // a playback step's pause
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.titles << " titles of " << c.titleMs << " ms before " << c.pauseMs << " ms");
    log->titleCost = Ms(c.titleMs);
    log->waits.clear();
    kit::GraphicsWindow window(6, 4);
    const double before = elapsed(window);
    for (int i = 0; i < c.titles; i++)
      window.setTitle("Quillo - " + std::to_string(i));
    window.pause(c.pauseMs);
    ASSERT_EQ(log->waits.size(), 1u);
    EXPECT_DOUBLE_EQ(log->waits[0], c.waitMs);
    // From the first title to the end of the pause: the pause's length, no more.
    EXPECT_DOUBLE_EQ(elapsed(window) - before, c.pauseMs);
  }
}

TEST_F(TitlePacingTest, ATitleSlowerThanThePauseEndsItAtOnceWithoutAWaitOfItsOwn) {
  log->titleCost = Ms(25);
  kit::GraphicsWindow window(6, 4);
  window.setTitle("Quillo - slow");
  window.pause(20);
  // The deadline had passed: the wait was only the last look for a close request.
  ASSERT_EQ(log->waits.size(), 0u);
  EXPECT_DOUBLE_EQ(elapsed(window), 25);
  // The time is not carried over to the next pause.
  window.pause(20);
  EXPECT_EQ(log->waits, std::vector<double>{20});
}

TEST_F(TitlePacingTest, ATitleSentDuringAWaitOrBeforeTheClickIsTakenOffNoPause) {
  log->titleCost = Ms(4);
  kit::GraphicsWindow window(6, 4);
  // A key's title, sent while a pause holds, is the pause's own time.
  window.setKeyHandler([&](kit::Key) { window.setTitle("Quillo - key"); });
  log->script = {keyPress(kit::Key::SPACE)};
  window.pause(20);
  window.pause(20);
  // A title before the click wait: that wait has no length to take it from, and the pause
  // after it keeps its whole length.
  window.setTitle("Quillo - waiting for a click");
  log->script = {{kit::WindowEvent::MOUSE_PRESSED, 1, 1}, {kit::WindowEvent::MOUSE_RELEASED, 1, 1}};
  window.waitForClick();
  window.pause(20);
  EXPECT_EQ(log->waits, (std::vector<double>{16, 20, 20}));
  EXPECT_EQ(log->titlesAt.size(), 2u);
}

}  // namespace
